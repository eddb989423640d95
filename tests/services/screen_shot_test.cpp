// Screenshots: the captured window frame, the flash, the written PNG, the share toast and the shutter.
#include <gtest/gtest.h>

#include "battle_ui/button_game.h"
#include "battle_ui/screen_fixture.h"
#include "platform/sdl/offscreen.h"
#include "scenes/service_objects.h"
#include "services/screen_shot.h"
#include "services/service_overlay.h"
#include "services_fixture.h"
#include "sound/sound_probe.h"

namespace bm {
namespace {

// Width and height differ, so a picture with the two swapped fails the size check.
constexpr int kWidth = 320, kHeight = 180;

struct ShotScreen {
  test::LocalServices services;
  test::Screen s;
  // Create can come back empty, which is why the constructor tests the pointer and the tests that
  // need a picture assert it.
  std::unique_ptr<OffscreenRenderer> window = OffscreenRenderer::Create(kWidth, kHeight);
  ShotScreen() {
    BuildServiceObjects(s.engine);
    if (window) window->AttachTo(s.engine);  // the frames are drawn, as a window draws them
    s.driver.Step();
  }
  // Runs before any member is destroyed, so the engine lets go of the drawing callback while the
  // window it draws to still exists.
  ~ShotScreen() { s.engine.SetRenderCallback(nullptr); }
  std::filesystem::path File() const { return services.dir / "screenshot.png"; }
  float FlashAlpha() const { return ServiceOverlay::instan->flash->GetComponent<ShapeRenderer>()->color.a; }
};

// Width and height from a PNG's header; {0, 0} when the bytes are no PNG.
std::pair<int, int> PngSize(const std::string& bytes) {
  // A PNG opens with 8 signature bytes, then a 4-byte length and the 4 letters IHDR; width and
  // height follow at 16 and 20, so 24 bytes are the least that hold both.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  // Reads four bytes, highest first: 00 00 01 40 gives 256 + 64 = 320. The casts keep bytes above
  // 127 from turning negative.
  auto be = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be(16), be(20)};
}

TEST(ScreenShots, WhilePausedTheFlashRunsOutAtZeroOrBelowAndTheFrameIsSavedAndShared) {
  ShotScreen t;
  ASSERT_TRUE(t.window);
  t.s.screen.buttonGame->ButtonPause();
  ASSERT_EQ(t.s.engine.time.timeScale, 0);
  t.s.screen.buttonGame->ActOnPanelHit(*t.s.screen.takeScreenShot);
  std::vector<float> alphas;
  // One alpha is noted per frame; the limit of 8 ends the loop even if the shot never finishes.
  for (int i = 0; i < 8 && ScreenShot::Busy(); ++i) {
    t.s.driver.Step();
    alphas.push_back(t.FlashAlpha());
  }
  EXPECT_FALSE(ScreenShot::Busy());
  ASSERT_GE(alphas.size(), 6u);
  // The flash climbs to its peak of 0.6 in the second frame, then loses 0.2 a frame. The fifth
  // should reach 0 but rounding leaves a trace, so a sixth is needed.
  const std::vector<float> rise = {0.4f, 0.6f, 0.4f, 0.2f};
  for (size_t i = 0; i < rise.size(); ++i) EXPECT_NEAR(alphas[i], rise[i], 1e-5f) << "frame " << i;
  EXPECT_GT(alphas[4], 0);  // a hair above 0 in single precision: one more step
  EXPECT_LE(alphas.back(), 0);
  EXPECT_FALSE(ServiceOverlay::instan->flash->activeSelf());

  EXPECT_EQ(PngSize(test::LocalServices::Read(t.File())), std::make_pair(kWidth, kHeight));
  ASSERT_EQ(t.services.share().sharedCount(), 1);
  const ShareRequest& r = t.services.share().last();
  EXPECT_EQ(r.filePath, t.File().string());
  EXPECT_EQ(r.body, "Share Screenshot");
  EXPECT_EQ(r.subject, "Share your screenshot");
  EXPECT_EQ(r.mimeType, "image/png");
  EXPECT_EQ(r.chooserTitle, "Select sharing app");
  EXPECT_EQ(r.link, ServiceSettings().socialPageWeb);
  EXPECT_TRUE(ServiceOverlay::instan->toast->activeSelf());
  EXPECT_NE(ServiceOverlay::instan->toastText->text.find(t.File().string()), std::string::npos);
  // Nothing in this test resumes the game, so the toast has to count real time to disappear.
  t.s.driver.RunSeconds(ServiceOverlay::kToastSeconds + 0.1f);
  EXPECT_FALSE(ServiceOverlay::instan->toast->activeSelf());
}

TEST(ScreenShots, TwoPressesAtOnceMakeOneFileAndALaterOneOverwritesIt) {
  ShotScreen t;
  ASSERT_TRUE(t.window);
  ButtonGame& b = *t.s.screen.buttonGame;
  b.StartScreenShot();
  b.StartScreenShot();
  // Ten frames outlast the whole flash, so a second shot from the double press would have been
  // shared by now.
  t.s.driver.Steps(10);
  EXPECT_EQ(t.services.share().sharedCount(), 1);

  std::ofstream(t.File(), std::ios::trunc) << "an old picture";
  // What saves killed half-way left beside the picture goes with the next save.
  for (const char* stale : {"screenshot.png.tmp", "screenshot.png.tmp-Q1w2E3"})
    std::ofstream(t.File().parent_path() / stale) << "half a picture";
  b.StartScreenShot();
  t.s.driver.Steps(10);
  EXPECT_EQ(t.services.share().sharedCount(), 2);
  // The text written over the picture has no PNG header, so the right size proves the file was
  // replaced.
  EXPECT_EQ(PngSize(test::LocalServices::Read(t.File())), std::make_pair(kWidth, kHeight));
  for (const auto& e : std::filesystem::directory_iterator(t.File().parent_path()))
    EXPECT_EQ(e.path().filename().string().rfind("screenshot.png.tmp", 0), std::string::npos) << "left: " << e.path();
}

TEST(ScreenShots, TheShutterObeysTheEffectsSwitch) {
  for (bool effectsOn : {true, false}) {
    SCOPED_TRACE(effectsOn ? "effects on" : "effects off");
    ShotScreen t;
    // The effects start switched on, so this one call turns them off.
    if (!effectsOn) t.s.sound->ControlSoundNormal();
    // Emptied first, so a "screenshot" clip found afterwards can only come from this shot.
    test::ClearPool(*t.s.sound);
    t.s.screen.buttonGame->StartScreenShot();
    t.s.driver.Steps(3);
    EXPECT_EQ(test::PoolHolds(*t.s.sound, AudioClip{"screenshot"}), effectsOn);
  }
}

}  // namespace
}  // namespace bm
