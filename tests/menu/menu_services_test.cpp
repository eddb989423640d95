// The menu's service buttons in the assembled menu: the sequel's pop-up, the leaderboard, the camera and the sibling tile.
#include <gtest/gtest.h>

#include "menu/menu_fixture.h"
#include "services/screen_shot.h"
#include "services/service_overlay.h"

namespace bm {
namespace {

TEST(MenuServices, TheSequelIconAsksFirstAndOnlyItsDownloadButtonOpensThePage) {
  test::Menu m;
  SceneObject* popup = m.engine.Find("YesNoDownLoad");
  EXPECT_EQ(popup, nullptr) << "hidden at start";
  m.Tap(m.engine.Find("ClickIcon"));
  popup = m.engine.Find("YesNoDownLoad");
  ASSERT_TRUE(popup);
  m.Tap(m.engine.Find("OffThisPobup"));
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_TRUE(m.services.os->opened.empty());
  m.Tap(m.engine.Find("ClickIcon"));
  m.Tap(m.engine.Find("DownloadBrakmoor2"));
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_EQ(m.services.os->opened, std::vector<std::string>{ServiceSettings().sequelPage});
}

TEST(MenuServices, TheLeaderboardButtonSignsInAndOpensThePanelOverTheMenu) {
  test::Menu m;
  m.Tap(m.engine.Find("Leaderboard"));
  EXPECT_TRUE(Log::Contains("LeaderBoard"));
  EXPECT_TRUE(Log::Contains("SignIn True"));
  ASSERT_TRUE(ServiceOverlay::instan);
  EXPECT_TRUE(ServiceOverlay::instan->leaderboardPanel->activeSelf());
  m.Tap(m.engine.Find("ButtonPlay"));  // under the panel: the panel takes the tap, the list stays closed
  EXPECT_FALSE(m.buttons().SelectMap->GetComponent<Animator>()->GetBool("isSelectMap"));
  EXPECT_TRUE(ServiceOverlay::instan->Modal());
  ASSERT_TRUE(ServiceOverlay::instan->Press("LeaderboardClose"));
  m.Tap(m.engine.Find("ButtonPlay"));
  EXPECT_TRUE(m.buttons().SelectMap->GetComponent<Animator>()->GetBool("isSelectMap"));
}

TEST(MenuServices, TheSiblingTileOpensItsPageOnceTheListIsOpen) {
  test::Menu m(3);  // a short list keeps the tile, which follows the last map, in view
  m.OpenList();
  m.Tap(m.engine.Find("Brakmoor99"));
  EXPECT_EQ(m.services.os->opened, std::vector<std::string>{ServiceSettings().siblingPage});
}

}  // namespace
}  // namespace bm
