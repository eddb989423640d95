// Tests for the menu's sound player and the scene-change cover's sound triggers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/prefs.h"
#include "scenes/sound_scene.h"
#include "sound/sound_probe.h"
#include "sound/sound_scene_begin.h"
#include "sound/sound_well_come.h"

namespace bm {
namespace {

// Checks the sounds of the menu and of the scene-change cover. In the menu the cover's clip goes
// to the SoundSceneBegin player's single source, while SoundWellComeScenePlay sends its clips
// through the battle's SoundManager. The sound object must exist and have been stepped once before
// the cover is asked to play. The stored switches must be set before the player is built, and each
// case has its own engine so that nothing stored carries over.
TEST(SoundSceneBegin, PlaysTheMenuTrackAndObeysTheStoredSwitches) {
  struct Case {
    int normal, track;  // -1: nothing stored
  };
  // The last two cases switch off one side each, so a mix-up of the two keys would show.
  for (const Case& c : {Case{-1, -1}, Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(testing::Message() << "SoundNormal " << c.normal << ", SoundTrack " << c.track);
    Engine engine;
    HeadlessDriver driver(engine);
    if (c.normal >= 0) engine.prefs().SetInt("SoundNormal", c.normal);
    if (c.track >= 0) engine.prefs().SetInt("SoundTrack", c.track);
    engine.audio().LoadClip("music_menu_1", std::vector<float>(44100, 0.1f));
    engine.audio().LoadClip("wellcome_close", std::vector<float>(4410, 0.3f));
    auto* player = BuildSoundSceneBegin(engine)->GetComponent<SoundSceneBegin>();
    auto* cover = engine.CreateObject("Cover")->AddComponent<SoundWellCome>();
    driver.Step();
    ASSERT_EQ(SoundSceneBegin::instan, player);
    EXPECT_EQ(player->sourceMusic->clip.name, "music_menu_1");
    EXPECT_EQ(player->sourceMusic->isPlaying(), c.track != 0);

    cover->SoundCloseWellCome();
    EXPECT_EQ(player->sourceSingle->clip.name, "wellcome_close") << "the clip is set even when silent";
    EXPECT_EQ(player->sourceSingle->isPlaying(), c.normal != 0);
    EXPECT_FALSE(engine.prefs().HasKey("SoundNormal") && c.normal < 0) << "the menu only reads the switches";
  }
  // Each case's engine was destroyed at the end of its round, and the static instance must be
  // cleared with it.
  EXPECT_EQ(SoundSceneBegin::instan, nullptr) << "the player goes with its scene";
}

TEST(SoundWellComeScenePlay, PlaysThroughTheBattleSoundManager) {
  Engine engine;
  HeadlessDriver driver(engine);
  SoundManager* sound = test::MakeSoundManager(engine);
  auto* cover = engine.CreateObject("Cover")->AddComponent<SoundWellComeScenePlay>();
  driver.Step();
  cover->SoundOpenWellCome();
  // No clip data is loaded here: the pool source keeps the clip's name, which is what LastSingle
  // reads.
  EXPECT_EQ(test::LastSingle(*sound).name, "wellcome_open");
  cover->SoundCloseWellCome();
  EXPECT_EQ(test::LastSingle(*sound).name, "wellcome_close");
  EXPECT_EQ(sound->countSound, 2);
}

}  // namespace
}  // namespace bm
