// The map list: what each icon shows for the stored progress, which taps choose a map, the quit
// pop-up, scrolling and the idle advert, all through the assembled menu scene and its input.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/physics2d.h"
#include "menu/menu_fixture.h"
#include "platform/sdl/sdl_input.h"
#include "services/screen_shot.h"
#include "services/service_overlay.h"

namespace bm {
namespace {

using test::Menu;

bool ListOpen() { return SetAnimationNextScene::instan && SetAnimationNextScene::instan->isSelectMap; }

TEST(MapSelection, FreshProfileCanChooseOnlyMapOneWhichCarriesTheTargetAndNoStars) {
  Menu m;
  const int icons = m.marks().iconCount;
  ASSERT_EQ(icons, static_cast<int>(m.data->maps.size()) + 1);
  EXPECT_EQ(m.Icon(1)->name, "1");
  m.OpenList();
  EXPECT_TRUE(m.Target(1));
  EXPECT_TRUE(m.Marked(1));
  for (int n = 1; n <= icons; ++n) {
    EXPECT_EQ(m.Stars(n), 0) << "icon " << n;
    EXPECT_FALSE(m.Finished(n)) << "icon " << n;
    if (n > 1) {
      EXPECT_FALSE(m.Marked(n)) << "icon " << n;
    }
  }
  m.Tap(m.Icon(2));  // locked
  EXPECT_FALSE(m.buttons().isLoadScene);
  EXPECT_FALSE(m.engine.prefs().HasKey("Map"));

  m.Tap(m.Icon(1));
  EXPECT_TRUE(m.buttons().isLoadScene);
  EXPECT_EQ(m.engine.prefs().GetInt("Map", 0), 1);
  ASSERT_TRUE(m.driver.RunUntil([&] { return m.engine.sceneName() == "GamePlay"; }, 100)) << m.engine.sceneName();
}

// Stored progress as the list shows it: the newest unlocked icon carries the target, the ones before it
// are finished with their stars (1 when none is stored; a stored count outside 1 to 3 is clamped).
TEST(MapSelection, StoredProgressMarksFinishedMapsWithTheirStars) {
  Menu m(3, {{"MapMax", 4}, {"NumberStar1", 3}, {"NumberStar3", 7}});
  ASSERT_EQ(m.marks().iconCount, 4);  // three maps and the one past the last
  EXPECT_EQ(m.Stars(1), 3);
  EXPECT_EQ(m.Stars(2), 1) << "no star count stored for map 2";
  EXPECT_EQ(m.Stars(3), 3) << "7 stars clamped";
  for (int n : {1, 2, 3}) EXPECT_TRUE(m.Finished(n) && m.Marked(n)) << n;
  EXPECT_TRUE(m.Target(4));
  EXPECT_TRUE(m.Marked(4));
  EXPECT_EQ(m.Stars(4), 0);
}

TEST(MapSelection, OutOfRangeMapMaxIsClampedToTheList) {
  struct Case {
    int mapMax, target;
  };
  for (Case c : {Case{-3, 1}, Case{0, 1}, Case{9999, 4}}) {
    Menu m(3, {{"MapMax", c.mapMax}, {"NumberStar2", -5}});
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(m.Target(n), n == c.target) << "MapMax " << c.mapMax << ", icon " << n;
    if (c.mapMax > 4) {
      EXPECT_EQ(m.Stars(2), 1) << "-5 stars clamped";
    }
  }
}

TEST(MapSelection, ADragIsNeverAChoiceButASmallSlipIs) {
  for (float slip : {0.2f, 0.05f}) {
    Menu m(0, {{"MapMax", 3}});  // one menu at a time: each ends with its loop pass
    m.OpenList();
    SceneObject* icon = m.Icon(3);
    const Vec3 at = icon->position();
    m.driver.PointerDown(m.PixelOf(at));
    m.driver.Step();
    // The list follows the pointer, so the slip is measured in the world, where the choice rule measures it.
    m.driver.PointerMove(m.PixelOf(at + Vec3{slip, 0, 0}));
    m.driver.Step();
    m.driver.PointerUp(m.PixelOf(at + Vec3{slip, 0, 0}));
    m.driver.Step();
    EXPECT_EQ(m.buttons().isLoadScene, slip < 0.1f) << "slip " << slip;
    EXPECT_EQ(m.engine.prefs().GetInt("Map", 0), slip < 0.1f ? 3 : 0);
  }
}

TEST(MapSelection, ALockedMapOrANameThatIsNotAMapChoosesNothing) {
  {
    Menu m(8, {{"MapMax", 6}});
    m.OpenList();
    SceneObject* seven = m.Icon(7);
    ASSERT_TRUE(m.camera()->ContainsScreenPoint(m.PixelOf(seven)));
    m.Tap(seven);
    EXPECT_FALSE(m.buttons().isLoadScene);
    m.Tap(m.engine.Find("Backdrop"));
    EXPECT_FALSE(m.buttons().isLoadScene);
    EXPECT_FALSE(m.engine.prefs().HasKey("Map"));
    // The same rule answers the page's address (?map=N) before any menu is built.
    for (const auto& [map, open] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {6, true}, {7, false}, {999, false}})
      EXPECT_EQ(ButtonSceneBegin::MapOpen(m.engine.prefs(), map, 8), open) << "map " << map;
  }
  {
    Menu won(3, {{"MapMax", 4}});  // every map of three won: the icon past the last is no map of its own
    won.OpenList();
    won.Tap(won.Icon(4));
    EXPECT_FALSE(won.buttons().isLoadScene);
    won.Tap(won.Icon(3));
    EXPECT_TRUE(won.buttons().isLoadScene);
    EXPECT_TRUE(ButtonSceneBegin::MapOpen(won.engine.prefs(), 3, 3));
    EXPECT_FALSE(ButtonSceneBegin::MapOpen(won.engine.prefs(), 4, 3));
  }
  EXPECT_EQ(ButtonSceneBegin::MapNumberOf("12"), 12);
  for (const char* name : {"", "Backdrop", "-1", "3a", " 3", "99999999"}) EXPECT_EQ(ButtonSceneBegin::MapNumberOf(name), 0) << name;
}

// Escape held for a second, through the window's own event path: the system repeats the key, the
// input keeps its first press only, so the pop-up shows once and stays.
TEST(MapSelection, TheBackKeyHeldForOneSecondShowsThePopUpOnce) {
  Menu m;
  m.OpenList();
  SdlEventRouter router(m.engine);
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_ESCAPE;
  int toggles = 0;
  float last = m.buttons().t1;
  for (int f = 0; f < 50; ++f) {
    down.key.repeat = f == 0 ? 0 : 1;  // the system's auto-repeat while the key stays down
    router.Handle(down);
    m.driver.Step();
    if (m.buttons().t1 != last) ++toggles, last = m.buttons().t1;
  }
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  router.Handle(up);
  m.driver.Steps(20);
  EXPECT_EQ(toggles, 1);
  EXPECT_FALSE(m.buttons().PobUpHidden()) << "shown once, and it stays";
}

TEST(MapSelection, WithThePopUpShownATapOnTheListOnlyHidesIt) {
  Menu m;
  m.OpenList();
  m.driver.Back();
  m.driver.Steps(30);
  ASSERT_LT(Vec3::Distance(m.buttons().pobUp->position(), m.buttons().posAppearPobUp->position()), 1e-4f);
  m.Tap(m.Icon(1));
  EXPECT_FALSE(m.buttons().isLoadScene);
  m.driver.Steps(30);
  EXPECT_TRUE(m.buttons().PobUpHidden());
  m.Tap(m.Icon(1));  // hidden again: the same tap now chooses
  EXPECT_TRUE(m.buttons().isLoadScene);
}

TEST(MapSelection, ThePopUpQuitsOrOpensTheMakersPage) {
  Menu m;
  m.driver.Back();
  m.driver.Steps(30);
  m.Tap(m.engine.Find("Moregame"));
  EXPECT_EQ(m.services.os->opened, std::vector<std::string>{ServiceSettings().developerPage});
  EXPECT_FALSE(Application::QuitRequested());
  m.Tap(m.engine.Find("Yes"));
  EXPECT_TRUE(Application::QuitRequested());
}

TEST(MapSelection, AListDraggedPastItsEndGlidesBackAndStaysInsideItsAnchors) {
  Menu m(12);
  m.OpenList();
  SwipeMap1& s = m.swipe();
  const float lo = s.posAnchorLeft->position().x, hi = s.posAnchorRight->position().x;
  const float rest = s.posMoveRight->position().x;
  // Drag the start of the list far to the right, past its rest marker and towards its anchor.
  Vec3 from = m.Icon(1)->position();
  m.driver.PointerDown(m.PixelOf(from));
  m.driver.Step();
  for (int i = 1; i <= 10; ++i) {
    m.driver.PointerMove(m.PixelOf(from + Vec3{0.4f * static_cast<float>(i), 0, 0}));
    m.driver.Step();
    EXPECT_TRUE(m.list()->position().x >= lo && m.list()->position().x <= hi) << "frame " << i;
  }
  EXPECT_GT(m.list()->position().x, rest + 1);
  m.driver.PointerUp(m.PixelOf(from + Vec3{4, 0, 0}));
  for (int f = 0; f < 150; ++f) {
    m.driver.Step();
    ASSERT_TRUE(m.list()->position().x >= lo && m.list()->position().x <= hi) << "frame " << f;
  }
  EXPECT_NEAR(m.list()->position().x, rest, 0.02f);

  // Pushed past an anchor (by a fling, say), it is put back 0.1 inside it within the frame.
  Vec3 p = m.list()->position();
  m.list()->SetPosition({lo - 3, p.y, p.z});
  m.driver.Step();
  EXPECT_GE(m.list()->position().x, lo);
  EXPECT_LT(m.list()->position().x, lo + 0.5f);
}

TEST(MapSelection, AFlingKeepsGlidingAfterTheRelease) {
  Menu m(12);
  m.OpenList();
  Vec3 from = m.Icon(5)->position();
  m.driver.PointerDown(m.PixelOf(from));
  m.driver.Step();
  for (int i = 1; i <= 4; ++i) {
    m.driver.PointerMove(m.PixelOf(from - Vec3{0.25f * static_cast<float>(i), 0, 0}));
    m.driver.Step();
  }
  m.driver.PointerUp(m.PixelOf(from - Vec3{1, 0, 0}));
  m.driver.Step();
  const float released = m.list()->position().x;
  auto* body = m.list()->GetComponent<Rigidbody2D>();
  EXPECT_LT(body->velocity().x, -1);
  m.driver.Steps(25);
  EXPECT_LT(m.list()->position().x, released - 0.5f) << "the fling carries the list on";
}

TEST(MapSelection, TheIdleAdvertComesEightSecondsAfterTheLastReleaseAndAPressCancelsIt) {
  Menu m;
  m.Tap(m.engine.Find("Backdrop"));
  ButtonSceneBegin& b = m.buttons();
  m.driver.RunSeconds(7);
  m.driver.PointerDown(m.PixelOf(m.engine.Find("Backdrop")));  // a press within the 8 s
  m.driver.Step();
  m.driver.RunSeconds(2);
  EXPECT_EQ(b.fullBannerCount, 0) << "the press cancelled the first timer";
  m.driver.PointerUp(m.PixelOf(m.engine.Find("Backdrop")));
  m.driver.Step();
  m.driver.RunSeconds(7.9f);
  EXPECT_EQ(b.fullBannerCount, 0);
  m.driver.RunSeconds(0.2f);
  EXPECT_EQ(b.fullBannerCount, 1);
  m.driver.RunSeconds(20);
  EXPECT_EQ(b.fullBannerCount, 1) << "one advert per idle spell";

  // The screenshot button: its press counts for the timer, does not arm a choice, and its release restarts it.
  b.isChoseMap = false;
  ASSERT_TRUE(ServiceOverlay::instan->Press("HouseCardClose"));  // the idle advert's card is closed first
  m.Tap(m.engine.Find("TakeScreenShot"));
  EXPECT_TRUE(ScreenShot::Busy());
  EXPECT_FALSE(b.isChoseMap);
  m.driver.RunSeconds(8.1f);
  EXPECT_EQ(b.fullBannerCount, 2);
}

TEST(MapSelection, ComingBackToTheForegroundAsksForAnAdvert) {
  Menu m;
  m.engine.SetApplicationPaused(true);
  m.driver.Step();
  EXPECT_EQ(m.buttons().fullBannerCount, 0);
  m.engine.SetApplicationPaused(false);
  m.driver.Step();
  EXPECT_EQ(m.buttons().fullBannerCount, 1);
}

TEST(MapSelection, BackFromABattleOpensTheListWithoutTheTitle) {
  Menu m(0, {{"MapMax", 2}, {"NumberStar1", 2}}, true);
  ASSERT_TRUE(m.driver.RunUntil(ListOpen, 40));
  EXPECT_FALSE(m.engine.Find("ButtonPlay")) << "the title screen is gone";
  EXPECT_EQ(m.Stars(1), 2);
  EXPECT_TRUE(m.Target(2));
}

TEST(MapSelection, TheSceneChangesEvenIfTheClosingAnimationNeverEnds) {
  Menu m;
  m.OpenList();
  m.engine.Find(menu_names::kSelectMap)->GetComponent<Animator>()->speed = 0;  // the closing clip never reaches its end
  m.Tap(m.Icon(1));
  ASSERT_TRUE(m.buttons().isLoadScene);
  m.driver.RunSeconds(1);
  EXPECT_EQ(m.engine.sceneName(), "Menu");
  ASSERT_TRUE(m.driver.RunUntil([&] { return m.engine.sceneName() == "GamePlay"; }, 50));
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// The desktop's keys and wheel scroll the list towards later maps (lower x) and stop at its ends.
TEST(MapSelection, KeysAndTheWheelScrollTheListAndStopAtItsEnds) {
  test::Menu m(12);
  m.OpenList();
  SwipeMap1& s = m.swipe();
  const float start = m.list()->position().x;
  const float lastRest = s.posMoveLeft->position().x, firstRest = s.posMoveRight->position().x;

  m.engine.input.FeedKey(Key::PageDown, true);
  m.engine.input.FeedKey(Key::PageDown, false);  // a press shorter than a frame
  m.driver.Steps(30);
  EXPECT_NEAR(m.list()->position().x, std::max(lastRest, start - s.pageStep), 0.05f);

  m.engine.input.FeedKey(Key::Right, true);
  m.driver.Steps(200);
  EXPECT_NEAR(m.list()->position().x, lastRest, 0.01f) << "held to the end, and no further";
  m.engine.input.FeedKey(Key::Right, false);

  for (int i = 0; i < 40; ++i) {
    m.engine.input.FeedScroll(1);  // away from the player: back towards map 1
    m.driver.Step();
  }
  m.driver.Steps(30);
  EXPECT_NEAR(m.list()->position().x, firstRest, 0.01f);
}

// Any window shape shows the whole menu: narrow and portrait windows draw it in a centred band, so
// the title, the corner buttons and the list fit, and the parked list and pop-up stay out of view.
TEST(MapSelection, EveryWindowShapeShowsTheWholeMenuAndNothingParked) {
  const Vec2 windows[] = {{854, 480}, {600, 900}, {480, 854}, {640, 480}, {1920, 1080}, {2400, 1080}};
  for (Vec2 size : windows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
    Menu m;
    m.engine.screenSize = size;
    m.driver.Step();
    const Rect view = m.camera()->pixelRect();
    auto seen = [&](const char* name) { return view.Contains(m.PixelOf(m.engine.Find(name))); };
    for (const char* name : {"Logo", "ButtonPlay", "TakeScreenShot", "Leaderboard", "ClickIcon"}) EXPECT_TRUE(seen(name)) << name;
    EXPECT_FALSE(view.Contains(m.PixelOf(m.list()))) << "the parked list";
    EXPECT_FALSE(seen(menu_names::kPobUp)) << "the parked pop-up";
    EXPECT_LE(view.y + view.height, size.y);
    m.OpenList();  // the play button answers where it is drawn
    EXPECT_TRUE(view.Contains(m.PixelOf(m.Icon(1))));
  }
}

}  // namespace
}  // namespace bm
