// The scene flow in one process: first scene, menu, battle and back, many times over.
#include <gtest/gtest.h>

#include <map>

#include "battle_ui/button_game.h"
#include "menu/menu_fixture.h"
#include "platform/asset_fetch.h"

namespace bm {
namespace {

// Roots by name, for the managers that must stay single.
std::map<std::string, int> RootNames(const Engine& e) {
  std::map<std::string, int> n;
  // A name not seen before starts at 0, so two roots with the same name give 2; children are not
  // counted.
  for (const auto& r : e.roots()) ++n[r->name];
  return n;
}

TEST(SceneFlow, RoundTripsBetweenMenuAndBattleKeepObjectsFlatAndManagersSingle) {
  Log::SetEchoToStderr(false);
  // The flag is static and outlives any one engine, so it is reset before the first menu loads and
  // again at the end.
  ButtonSceneBegin::isBackFromGamePlay = false;
  Engine engine;
  HeadlessDriver driver(engine, 0.02f);
  auto data = test::MenuData();
  RegisterBattleScenes(engine, data);
  RegisterMenuScenes(engine, data);
  engine.LoadSceneNow(menu_names::kFirstScene);
  ASSERT_TRUE(driver.RunUntil([&] { return engine.sceneName() == "Menu"; }, 5));
  driver.Steps(2);
  // Play is tapped only here. On later trips the loop just waits for the list, so a menu reached
  // from battle has to open it by itself.
  driver.Tap(engine.mainCamera()->WorldToScreenPoint(engine.Find("ButtonPlay")->position()).xy());

  size_t menuObjects = 0, battleObjects = 0;
  constexpr int kTrips = 200;
  for (int trip = 0; trip < kTrips; ++trip) {
    ASSERT_TRUE(driver.RunUntil([] { return SetAnimationNextScene::instan && SetAnimationNextScene::instan->isSelectMap; }, 100))
        << "trip " << trip;
    // Looked up again on each trip, because the menu is left and loaded anew in between.
    SceneObject* icon = engine.Find("1");
    ASSERT_TRUE(icon);
    driver.Tap(engine.mainCamera()->WorldToScreenPoint(icon->position()).xy());
    ASSERT_TRUE(driver.RunUntil([&] { return engine.sceneName() == "GamePlay"; }, 150)) << "trip " << trip;
    driver.Steps(10);
    ASSERT_TRUE(ButtonGame::instan);
    // The baseline is the third trip, which leaves two trips for objects that are made once and
    // then kept. From trip 3 on the count must match exactly, so a single object leaked per trip
    // already fails there.
    if (trip == 2) battleObjects = engine.ObjectCount();
    if (trip > 2) {
      ASSERT_EQ(engine.ObjectCount(), battleObjects) << "battle, trip " << trip;
    }
    ButtonGame::instan->ButtonBack();
    ASSERT_TRUE(driver.RunUntil([&] { return engine.sceneName() == "Menu"; }, 150)) << "trip " << trip;
    driver.Steps(5);
    if (trip == 2) menuObjects = engine.ObjectCount();
    if (trip > 2) {
      ASSERT_EQ(engine.ObjectCount(), menuObjects) << "menu, trip " << trip;
    }
  }
  const auto names = RootNames(engine);
  for (const char* single : {"AdMobClass", "SoundManager", "OnlineManager", "AdKorvi"}) {
    // A missing manager fails as well as a doubled one.
    auto it = names.find(single);
    EXPECT_TRUE(it != names.end() && it->second == 1) << single;
  }
  EXPECT_EQ(names.count("SoundSceneBegin"), 1u) << "the menu's own sound player, one per menu";
  ButtonSceneBegin::isBackFromGamePlay = false;
  Log::SetEchoToStderr(true);
}

// A fetcher that hands out its files slowly (a phone's network), then either delivers them or gives up.
class SlowFetch : public AssetFetch {
 public:
  uint64_t done = 0;
  bool fail = false, deliver = false;
  void Request(const std::vector<std::string>&) override {}
  FetchProgress Progress(const std::vector<std::string>&) const override {
    FetchProgress p;
    p.bytesDone = done;
    p.bytesTotal = 4'000'000;
    p.ready = deliver;
    p.failed = fail;
    if (fail) p.error = "grounds/map_ground_01.jpg: the network is gone";
    return p;
  }
};

// The loading scene waits for the map's art with a bar that tells the truth, then plays; art that cannot
// arrive is said so and the map list comes back with nothing stored changed.
TEST(SceneFlow, TheLoadingSceneWaitsForTheMapsArtAndReturnsToTheListWhenItCannotArrive) {
  for (bool arrives : {true, false}) {
    SCOPED_TRACE(arrives ? "arrives" : "fails");
    auto owned = std::make_unique<SlowFetch>();
    SlowFetch* fetch = owned.get();
    SetAssetFetch(std::move(owned));
    test::Menu menu;
    // Progress and settings; the frame-time calibration is the always-present pacer's own.
    auto stored = [&] {
      auto all = menu.engine.prefs().All();
      std::erase_if(all, [](const auto& kv) { return kv.first == "DentaTimeStable"; });
      return all;
    };
    menu.engine.prefs().SetInt("MapMax", 3);
    const auto before = stored();
    menu.engine.LoadScene("SceneLoading");
    menu.driver.Steps(5);
    ASSERT_EQ(menu.engine.sceneName(), "SceneLoading");
    fetch->done = 1'000'000;
    menu.driver.Steps(2);
    SceneObject* fill = menu.engine.Find("Fill");
    ASSERT_TRUE(fill);
    EXPECT_FLOAT_EQ(fill->localScale().x, 0.25f);
    EXPECT_EQ(menu.engine.Find("Label")->GetComponent<TextLabel>()->text, "Loading map 1: 1.0 of 4.0 MB");
    if (arrives) {
      fetch->deliver = true;
      ASSERT_TRUE(menu.driver.RunUntil([&] { return menu.engine.sceneName() == "GamePlay"; }, 5));
    } else {
      fetch->fail = true;
      menu.driver.Steps(2);
      EXPECT_EQ(menu.engine.Find("Label")->GetComponent<TextLabel>()->text,
                "Map 1 could not be loaded. Check the connection.");
      ASSERT_TRUE(menu.driver.RunUntil([&] { return menu.engine.sceneName() == "Menu"; }, 200));
      EXPECT_TRUE(ButtonSceneBegin::isBackFromGamePlay) << "straight back to the list";
      EXPECT_EQ(stored(), before) << "nothing stored is touched";
    }
    SetAssetFetch(MakeLocalAssetFetch());
  }
}

}  // namespace
}  // namespace bm
