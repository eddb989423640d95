// The battle screen says what state the battle is in: the paused banner, the end-and-pause panel's
// title, its empty star places on a win, and no rewards offered for a battle already decided.
#include <gtest/gtest.h>

#include <string>

#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/screen_fixture.h"
#include "engine/presentation.h"

namespace bm {
namespace {

using test::Screen;

TEST(TruthfulScreens, ThePausedBannerShowsExactlyWhileThePauseButtonHoldsTheClock) {
  Screen s;
  SceneObject* banner = s.screen.Get("PausedBanner");
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->activeSelf());
  s.TapOn("ButtonPause");
  s.driver.Step();
  EXPECT_EQ(s.engine.time.timeScale, 0);
  EXPECT_TRUE(banner->activeSelf());
  s.TapOn("ButtonPause");
  s.driver.Step();
  EXPECT_FALSE(banner->activeSelf());

  s.TapOn("ButtonSetting");  // the settings panel stops the clock too, and says so itself
  s.driver.Step();
  EXPECT_EQ(s.engine.time.timeScale, 0);
  EXPECT_FALSE(banner->activeSelf());
}

TEST(TruthfulScreens, TheEndAndPausePanelCarriesItsTitleStarPlacesAndOnlyRewardsItCanGive) {
  struct Case {
    const char* what;
    int health;  // left at the end; -1: no end, the settings panel
    std::string title;
    bool rewards, starPlaces;
    int stars;
  };
  const Case cases[] = {
      {"a two-star win", 25, "Victory", false, true, 2},
      {"a three-star win", 30, "Victory", false, true, 3},
      {"a loss", 0, "Defeat", false, false, 0},
      {"the settings panel", -1, "Settings", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s;
    GameController* gc = s.gc;
    gc->timeEndGame = 0.1f;
    if (c.health < 0) {
      s.screen.buttonGame->ButtonSetting();
    } else if (c.health == 0) {
      gc->AddHelth(-gc->helth);
    } else {
      gc->AddHelth(c.health - gc->helth);
      gc->YouWin();
    }
    s.driver.RunSeconds(9);  // the end delay, the panel's 3 s and every star
    SceneObject* panel = s.screen.youLose;
    ASSERT_TRUE(panel->activeSelf());
    EXPECT_EQ(s.screen.Get("PanelTitle")->GetComponent<TextLabel>()->text, c.title);
    EXPECT_EQ(s.screen.Get("Rewards")->activeSelf(), c.rewards);
    EXPECT_EQ(s.screen.Get("StarSlots")->activeSelf(), c.starPlaces);
    int stars = 0;
    for (int i = 0; i < 3; ++i) stars += s.screen.Get("Star" + std::to_string(i))->activeSelf() ? 1 : 0;
    EXPECT_EQ(stars, c.stars);
    GameController::isEndGame = false;
  }
}

}  // namespace
}  // namespace bm
