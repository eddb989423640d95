// Tests for the battle's sound manager: switches and labels, the effect pool, loop ownership, music and the instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/prefs.h"
#include "scenes/sound_scene.h"
#include "sound/sound_probe.h"

namespace bm {
namespace {

// The manager as the battle builds it, with its two labels and every clip it may play loaded.
struct Battle {
  // Declared before the driver, which is built on it; members are built in this order and
  // destroyed in reverse.
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  SoundManager* sound = nullptr;
  TextLabel* normalLabel = nullptr;
  TextLabel* trackLabel = nullptr;

  explicit Battle(int soundNormal = -1, int soundTrack = -1) {
    // A negative argument leaves the key unset, which is how the tests get a first run. The stored
    // values must be in place before the manager is built and stepped.
    if (soundNormal >= 0) engine.prefs().SetInt("SoundNormal", soundNormal);
    if (soundTrack >= 0) engine.prefs().SetInt("SoundTrack", soundTrack);
    // 44100 samples make one second of sound. The loop and music tests count on that length when
    // they choose how many steps to run.
    for (const char* clip : {"a", "b", "c", "d", "laser", "laser2", "slow", "flame", "lightning"})
      engine.audio().LoadClip(clip, std::vector<float>(44100, 0.25f));
    for (int i = 1; i <= 3; ++i)
      engine.audio().LoadClip("music_battle_" + std::to_string(i), std::vector<float>(44100, 0.1f));
    sound = Build();
    driver.Step();
  }
  // Each call points normalLabel and trackLabel at new labels but leaves sound alone. After a
  // second call the label checks therefore read the second manager's labels, while sound is still
  // the first manager. The labels are attached before the next step, in which the manager fills
  // them.
  SoundManager* Build() {
    SoundManager* m = test::MakeSoundManager(engine);
    normalLabel = engine.CreateObject("SoundNormalLabel")->AddComponent<TextLabel>();
    trackLabel = engine.CreateObject("SoundTrackLabel")->AddComponent<TextLabel>();
    m->textButtonSoundNormal = normalLabel;
    m->textButtonSoundTrack = trackLabel;
    return m;
  }
  std::vector<AudioSource*> Loops() const {
    return {sound->sourceLoopLaze.get(), sound->sourceLoopSlow.get(), sound->sourceLoopBurnFire.get(),
            sound->sourceLoopLight.get()};
  }
  void StartAllLoops(int id) {
    sound->PlayLazeLoop({"laser"}, id);
    sound->PlaySlowLoop({"slow"}, id);
    sound->PlayBurnFireLoop({"flame"}, id);
    sound->PlayLightLoop({"lightning"}, id);
  }
  int Playing(const std::vector<AudioSource*>& sources) const {
    int n = 0;
    for (AudioSource* s : sources) n += s->isPlaying() ? 1 : 0;
    return n;
  }
};

TEST(SoundManagerSwitches, StoredStatesDecideLabelsAndTheStoreIsWrittenBack) {
  struct Case {
    int normal, track;  // -1: nothing stored
    const char* normalText;
    const char* trackText;
  };
  // The last case shows that a nonzero value counts as on and is stored back as 1: 7 and 5 both
  // become 1. With nothing stored, both switches are on and 1 is written too.
  for (const Case& c : {Case{-1, -1, "Sound On", "Music On"}, Case{0, 1, "Sound Off", "Music On"},
                        Case{1, 0, "Sound On", "Music Off"}, Case{7, 5, "Sound On", "Music On"}}) {
    Battle b(c.normal, c.track);
    EXPECT_EQ(SoundManager::instan, b.sound);
    EXPECT_EQ(b.normalLabel->text, c.normalText);
    EXPECT_EQ(b.trackLabel->text, c.trackText);
    EXPECT_EQ(b.engine.prefs().GetInt("SoundNormal", -1), c.normal == 0 ? 0 : 1);
    EXPECT_EQ(b.engine.prefs().GetInt("SoundTrack", -1), c.track == 0 ? 0 : 1);
    // -10 is the owner value before a loop has been started, distinct from the tower ids used in
    // these tests.
    EXPECT_EQ(b.sound->lazeOldIndex, -10);
    for (AudioSource* s : b.Loops()) EXPECT_EQ(s->enabled(), c.normal != 0);
  }
}

TEST(SoundManagerSwitches, EffectsOffSilencesEffectsAndLoopsWithoutMovingThePool) {
  Battle b(0);
  b.sound->PlaySingle({"a"});
  b.StartAllLoops(5);
  // The pool's position must not advance for a silent effect; otherwise effects played after
  // switching on would start at a later source.
  EXPECT_EQ(b.sound->countSound, 0);
  EXPECT_TRUE(test::PoolClips(*b.sound).empty());
  EXPECT_EQ(b.Playing(b.Loops()), 0);
  EXPECT_EQ(b.sound->lazeOldIndex, -10) << "no owner taken";
  EXPECT_EQ(b.sound->lightOldIndex, -10);
}

TEST(SoundManagerSwitches, TogglingEffectsClearsLoopsForGoodAndTogglesThePool) {
  Battle b;
  b.StartAllLoops(3);
  b.sound->PlaySingle({"a"});
  ASSERT_EQ(b.Playing(b.Loops()), 4);
  // The return value is the new state, the same number that goes to the store.
  EXPECT_EQ(b.sound->ControlSoundNormal(), 0);
  EXPECT_EQ(b.engine.prefs().GetInt("SoundNormal", -1), 0);
  b.driver.Step();
  EXPECT_EQ(b.Playing(b.Loops()), 0);
  for (AudioSource* s : b.Loops()) EXPECT_TRUE(s->clip.empty());
  EXPECT_FALSE(b.sound->arrSourceSinger[0]->enabled());
  EXPECT_FALSE(b.sound->arrSourceSinger[0]->isPlaying());

  EXPECT_EQ(b.sound->ControlSoundNormal(), 1);
  b.driver.Step();
  EXPECT_EQ(b.Playing(b.Loops()), 0) << "turning effects on does not bring the loops back";
  b.sound->PlaySingle({"b"});
  // "a" took source 0, so "b" lands on source 1: switching off and on again does not reset the
  // pool's position.
  EXPECT_TRUE(b.sound->arrSourceSinger[1]->isPlaying());
}

TEST(SoundManagerPool, EffectsRotateOverThePoolCuttingOffTheOldest) {
  Battle b;
  // Three sources make the wrap visible with four effects: a, b and c fill 0, 1 and 2, then d
  // replaces a in source 0. The counter wraps as well, ending at 1, the source the next effect
  // will take.
  b.sound->arrSourceSinger.resize(3);
  for (const char* clip : {"a", "b", "c", "d"}) b.sound->PlaySingle({clip});
  const std::vector<std::string> expect{"d", "b", "c"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b.sound->arrSourceSinger[i]->clip.name, expect[i]) << i;
    EXPECT_TRUE(b.sound->arrSourceSinger[i]->isPlaying());
  }
  EXPECT_EQ(b.sound->countSound, 1);
  EXPECT_NEAR(b.sound->arrSourceSinger[0]->time(), 0, 1e-9) << "the fourth effect starts source 0 from the top";
}

TEST(SoundManagerLoops, OnlyTheLatestStarterStopsEachLoop) {
  // Pointers to members let one test body run over all four loops. Each row names the start and
  // stop methods, the source they act on and the field that holds the owner's id.
  struct Kind {
    const char* name;
    void (SoundManager::*play)(const AudioClip&, int);
    void (SoundManager::*stop)(const AudioClip&, int);
    Ref<AudioSource> SoundManager::*source;
    int SoundManager::*owner;
  };
  const Kind kinds[] = {
      {"laser", &SoundManager::PlayLazeLoop, &SoundManager::StopLazeLoop, &SoundManager::sourceLoopLaze,
       &SoundManager::lazeOldIndex},
      {"slow", &SoundManager::PlaySlowLoop, &SoundManager::StopSlowLoop, &SoundManager::sourceLoopSlow,
       &SoundManager::slowOldIndex},
      {"flame", &SoundManager::PlayBurnFireLoop, &SoundManager::StopBurnFireLoop, &SoundManager::sourceLoopBurnFire,
       &SoundManager::burnFireOldIndex},
      {"lightning", &SoundManager::PlayLightLoop, &SoundManager::StopLightLoop, &SoundManager::sourceLoopLight,
       &SoundManager::lightOldIndex},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Battle b;
    SoundManager& m = *b.sound;
    // The clip names are the same for every kind, since a loop plays whatever clip its caller
    // passes.
    AudioSource& loop = *(m.*k.source);
    (m.*k.play)({"laser"}, 5);
    // 10 steps of 0.02 s move the loop to about 0.2 s, so a time of 0 after the second start
    // proves a restart.
    b.driver.Steps(10);
    (m.*k.play)({"laser2"}, 8);
    EXPECT_NEAR(loop.time(), 0, 1e-9) << "a new start plays from the top";
    (m.*k.stop)({}, 5);
    // 60 steps are 1.2 s against a clip of 1 s, so a source that did not loop would have stopped
    // by now.
    b.driver.Steps(60);  // past the clip's length: the loop wraps
    EXPECT_TRUE(loop.isPlaying()) << "tower 5 no longer owns the loop";
    EXPECT_EQ(loop.clip.name, "laser2");
    EXPECT_EQ(m.*k.owner, 8);
    (m.*k.stop)({"ignored"}, 8);
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_TRUE(loop.clip.empty());
    EXPECT_EQ(m.*k.owner, 8) << "the owner stays after its stop";
  }
}

TEST(SoundManagerLoops, PausingStopsAllFourAndNothingRestartsThem) {
  Battle b;
  b.StartAllLoops(4);
  // Unlike the effects switch, which empties the clips, this stops the sources and leaves clip and
  // owner as they were. Resuming the clock must not start them again by itself.
  b.sound->StopAllSoundLoop();
  b.engine.time.timeScale = 0;
  b.driver.Steps(5);
  b.engine.time.timeScale = 1;
  b.driver.Steps(5);
  EXPECT_EQ(b.Playing(b.Loops()), 0);
  EXPECT_EQ(b.sound->sourceLoopLaze->clip.name, "laser") << "clips and owners stay";
  EXPECT_EQ(b.sound->burnFireOldIndex, 4);
  b.sound->PlayLazeLoop({"laser"}, 4);
  EXPECT_EQ(b.Playing(b.Loops()), 1) << "a tower's own start brings its loop back";
}

TEST(SoundManagerMusic, MusicOffKeepsTheTrackRunningAtVolumeZero) {
  Battle b;
  b.driver.Step();  // the first music check runs on the next frame
  AudioSource& music = *b.sound->musicSource;
  ASSERT_TRUE(music.isPlaying());
  EXPECT_EQ(music.clip.name.rfind("music_battle_", 0), 0u) << music.clip.name;
  EXPECT_FALSE(music.loop);
  EXPECT_EQ(b.sound->ControlSoundTrack(), 0);
  // 5 steps are 0.1 s, well inside the 1 s track, so the track cannot have ended by itself.
  b.driver.Steps(5);
  EXPECT_TRUE(music.isPlaying());
  // Music off mutes instead of stopping, so isPlaying says nothing about whether the track can be
  // heard.
  EXPECT_EQ(music.volume, 0);
  EXPECT_EQ(b.sound->ControlSoundTrack(), 1);
  EXPECT_EQ(music.volume, 1) << "audible again at once";
  EXPECT_EQ(b.engine.prefs().GetInt("SoundTrack", -1), 1);
}

TEST(SoundManagerMusic, AFinishedTrackIsFollowedAtTheNextCheckOnTheGameClock) {
  Battle b;
  b.driver.Step();
  AudioSource& music = *b.sound->musicSource;
  ASSERT_TRUE(music.isPlaying());
  b.driver.RunSeconds(1.5f);  // the 1 s tracks have ended
  EXPECT_FALSE(music.isPlaying());
  b.engine.time.timeScale = 0;
  // 30 s is longer than the 23 s between checks, so a check that ran on unscaled time would have
  // started a track here.
  b.driver.RunSeconds(30);
  EXPECT_FALSE(music.isPlaying()) << "no check while the game is paused";
  b.engine.time.timeScale = 2;
  b.driver.RunSeconds(10.2f);  // 20.4 s of game clock: the check at 23 s is still ahead
  EXPECT_FALSE(music.isPlaying());
  // At double speed 0.9 s adds 1.8 s of game clock: 1.5 + 20.4 + 1.8 = 23.7 s, just past the
  // check. The new 1 s track is still sounding when it is tested.
  b.driver.RunSeconds(0.9f);
  EXPECT_TRUE(music.isPlaying());
}

// Back in the menu the surviving manager's battle track stops and stays off while the menu player is
// there; the next battle has its music again.
TEST(SoundManagerMusic, TheMenusPlayerSilencesTheBattleTrackUntilTheNextBattle) {
  Battle b;
  b.driver.Step();
  AudioSource& music = *b.sound->musicSource;
  ASSERT_TRUE(music.isPlaying());
  SceneObject* menu = BuildSoundSceneBegin(b.engine);
  b.driver.Step();
  EXPECT_FALSE(music.isPlaying());
  // 24 s covers a full 23 s interval, so at least one check has come due with the menu player
  // present.
  b.driver.RunSeconds(24);
  EXPECT_FALSE(music.isPlaying()) << "no battle track over the menu";
  b.engine.Destroy(menu);
  bool played = false;
  // Polling every 0.1 s is needed because a track lasts 1 s: a single look after 24 s could come
  // when it had already ended. 240 rounds make the 24 s limit.
  for (int i = 0; i < 240 && !played; ++i) {  // within one 23 s check
    b.driver.RunSeconds(0.1f);
    played = music.isPlaying();
  }
  EXPECT_TRUE(played);
}

TEST(SoundManagerInstance, ALaterCopyShowsTheStoredStatesAndRemovesItself) {
  Battle b;
  // An empty scene is enough to show that loading it does not destroy the manager.
  b.engine.RegisterScene("GamePlay", [](Engine&) {});
  b.engine.LoadSceneNow("GamePlay");
  ASSERT_EQ(SoundManager::instan, b.sound) << "the manager survives scene changes";
  // Both switches go off first, so the second manager's labels can read "Off" only if it took the
  // stored states and not the defaults.
  b.sound->ControlSoundNormal();
  b.sound->ControlSoundTrack();

  SoundManager* second = b.Build();
  // The Ref tests false once its object is destroyed, whereas the raw pointer second would dangle
  // and must not be used after the step.
  Ref<SceneObject> secondObject(&second->object());
  b.driver.Step();
  EXPECT_EQ(SoundManager::instan, b.sound);
  EXPECT_EQ(b.normalLabel->text, "Sound Off");
  EXPECT_EQ(b.trackLabel->text, "Music Off");
  EXPECT_FALSE(secondObject) << "the copy is gone at the end of its first frame";
  b.driver.Step();
  EXPECT_TRUE(b.sound->musicSource->isPlaying()) << "the first manager's music check runs on";
}

}  // namespace
}  // namespace bm
