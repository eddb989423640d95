// Hotkeys in the assembled battle: each key does what a tap on its button does, and nothing while
// that button would refuse; the buy keys pick a card up and a click puts the tower down.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/hotkeys.h"
#include "battle_ui/menu_button_parameter.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "towers/fire_creacker_called_first.h"
#include "towers/parent_fire_creacker.h"

namespace bm {
namespace {

constexpr Vec2 kSpot{2.0f, 2.7f};  // a suggested tower spot of map 2

// One battle (map 2 unless told), started as the game starts it, with a fixed seed.
struct Battle : test::Battle {
  explicit Battle(int map = 2) : test::Battle({.map = map, .seed = 7}) {}

  Camera* ScreenCamera() { return engine.Find("CameraButton")->GetComponent<Camera>(); }
  Vec2 ScreenOf(const std::string& name) { return ScreenCamera()->WorldToScreenPoint(engine.Find(name)->position()).xy(); }
  Vec2 MapPixel(Vec2 world) { return engine.mainCamera()->WorldToScreenPoint({world.x, world.y, 0}).xy(); }
  void TapAt(Vec2 p) {
    driver.Tap(p);
    driver.Step();
  }

  // The tower put down on the map (one still being dragged does not count).
  ParentFireCreacker* Tower() {
    for (const auto& root : engine.roots()) {
      std::vector<ParentFireCreacker*> found;
      root->GetComponentsInChildren(found, false);
      for (ParentFireCreacker* t : found)
        if (!t->object().GetComponentInParent<FireCreackerCalledFirst>()) return t;
    }
    return nullptr;
  }
  bool PanelShown() {
    MenuButtonParameter* m = MenuButtonParameter::instan;
    return Vec3::Distance(m->menuButton->position(), m->posMenuButtonAppear->position()) < 0.05f;
  }
  // Buys a minigun with the pointer, puts it on the spot and taps it until its panel has slid in.
  void PlaceAndChooseTower() {
    driver.PointerDown(ScreenOf("Button_BuyFireCreacker1"));
    driver.Steps(2);
    driver.PointerMove(MapPixel(kSpot));
    driver.Steps(2);
    driver.PointerUp(MapPixel(kSpot));
    driver.Steps(3);
    ASSERT_NE(Tower(), nullptr);
    TapAt(MapPixel(kSpot));
    driver.Steps(40);
    ASSERT_TRUE(PanelShown());
  }
};

// What a key or a tap may change, as one comparable line.
std::string Snapshot(Battle& b) {
  ButtonGame* g = ButtonGame::instan;
  GameController* gc = GameController::instan;
  std::string s = "scale " + std::to_string(b.engine.time.timeScale) + " owner '" + g->typePauseOld + "' waves " +
                  std::to_string(g->ClickWaveCount) + " setting " + std::to_string(g->isSetting) + " money " +
                  std::to_string(gc->money) + " panel " + std::to_string(b.PanelShown());
  s += b.engine.FindWithTag(FireCreackerCalledFirst::kTagToBuy) ? " carrying" : "";
  if (ParentFireCreacker* t = b.Tower())
    s += " tower " + std::to_string(t->levelIndex) + "/" + std::to_string(t->isUpleveling) + " " + t->nameTargetOldRotate +
         " hell " + std::to_string(t->isHellFiring);
  else
    s += " no tower";
  return s;
}

struct Case {
  const char* what;
  Key key;
  std::string button;
  std::function<void(Battle&)> setup;
  bool refused;  // the button refuses in this state: neither the tap nor the key changes anything
  int map = 2;
};

TEST(HotkeysTest, EachKeyDoesWhatItsButtonsTapDoesAndNothingWhenItRefuses) {
  auto none = [](Battle&) {};
  auto calibrated = [](Battle&) { EnemyMoveController::instan->isTestTimeScale = true; };
  auto chosen = [](Battle& b) { b.PlaceAndChooseTower(); };
  auto chosenStrong = [](Battle& b) {
    b.PlaceAndChooseTower();
    b.Tower()->nameTargetOldRotate = TargetMode::strong;
  };
  auto chosenCharged = [](Battle& b) {
    b.PlaceAndChooseTower();
    b.Tower()->hellFire = 100;
  };
  auto chosenHellFiring = [](Battle& b) {
    b.PlaceAndChooseTower();
    b.Tower()->isHellFiring = true;
  };
  auto ended = [](Battle&) { GameController::isEndGame = true; };
  auto paused = [](Battle& b) {
    EnemyMoveController::instan->isTestTimeScale = true;
    ButtonGame::instan->ButtonPause();
    b.driver.Step();
  };
  auto waveCalled = [](Battle& b) {
    ButtonGame::instan->ButtonWave();
    b.driver.Step();
  };
  auto withTower = [](Battle& b) {
    b.PlaceAndChooseTower();
    b.TapAt(b.MapPixel({-6, 4.5f}));  // a tap beside it closes the panel
    b.driver.Steps(60);
  };

  const Case cases[] = {
      {"pause", Key::Space, "ButtonPause", none, false},
      {"pause (P)", Key::P, "ButtonPause", none, false},
      {"pause after the battle ended", Key::P, "ButtonPause", ended, true},
      {"double speed", Key::F, "ButtonFaster", calibrated, false},
      {"double speed while paused", Key::F, "ButtonFaster", paused, true},
      {"wave", Key::W, "ButtonWave", none, false},
      {"wave while its button is off", Key::W, "ButtonWave", waveCalled, true},
      {"upgrade", Key::U, "ButtonUpgrade", chosen, false},
      {"upgrade while hell fire burns", Key::U, "ButtonUpgrade", chosenHellFiring, true},
      {"sell", Key::S, "ButtonSell", chosen, false},
      {"sell with no tower chosen", Key::S, "ButtonSell", withTower, true},
      {"hell fire", Key::H, "ButtonHellFire", chosenCharged, false},
      {"hell fire before it is charged", Key::H, "ButtonHellFire", chosen, true},
      {"target nearest", Key::Z, "ButtonTargetNearest", chosenStrong, false},
      {"target strongest", Key::X, "ButtonTargetStrong", chosen, false},
      {"target weakest", Key::C, "ButtonTargetWeakest", chosen, false},
      {"close the panel", Key::Q, "ButtonClosePanel", chosen, false},
      // The first map's tutorial owns the input at its start: only the card its hand shows may be bought.
      {"a card the tutorial does not ask for", Key::Digit2, "Button_BuyFireCreacker2", none, true, 1},
      {"pause under the tutorial", Key::P, "ButtonPause", none, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string untouched, tapped, keyed;
    {
      Battle b(c.map);
      c.setup(b);
      b.driver.Steps(4);
      untouched = Snapshot(b);
    }
    {
      Battle b(c.map);
      c.setup(b);
      if (b.engine.Find(c.button)) b.TapAt(b.ScreenOf(c.button));  // a hidden button cannot be tapped
      b.driver.Steps(2);
      tapped = Snapshot(b);
    }
    {
      Battle b(c.map);
      c.setup(b);
      b.driver.PressKey(c.key);
      b.driver.Steps(4);
      keyed = Snapshot(b);
    }
    EXPECT_EQ(keyed, tapped);
    if (c.refused) EXPECT_EQ(keyed, untouched);
    else EXPECT_NE(keyed, untouched);
    GameController::isEndGame = false;
  }
}

TEST(HotkeysTest, ABuyKeyPicksTheCardUpTheMouseCarriesItAndAClickPutsItDown) {
  Battle b;
  const int money = GameController::instan->money;
  b.driver.PointerMove(b.MapPixel(kSpot));  // the mouse already rests where the tower should go
  b.driver.Step();
  b.driver.PressKey(Key::Digit1);
  b.driver.Steps(2);
  ASSERT_NE(b.engine.FindWithTag(FireCreackerCalledFirst::kTagToBuy), nullptr) << "the card was picked up";
  b.driver.PointerMove(b.MapPixel(kSpot));
  b.driver.Steps(3);
  EXPECT_EQ(b.Tower(), nullptr) << "still carried";
  {
    SceneObject* carried = b.engine.FindWithTag(FireCreackerCalledFirst::kTagToBuy);
    ASSERT_NE(carried, nullptr);
    EXPECT_NEAR(carried->position().x, kSpot.x, 0.01f) << "it follows the mouse";
    EXPECT_NEAR(carried->position().y, kSpot.y, 0.01f);
  }
  b.driver.Tap(b.MapPixel(kSpot));
  b.driver.Step();
  ASSERT_NE(b.Tower(), nullptr);
  EXPECT_NEAR(b.Tower()->object().position().x, kSpot.x, 0.01f);
  EXPECT_NEAR(b.Tower()->object().position().y, kSpot.y, 0.01f);
  EXPECT_LT(GameController::instan->money, money);
  EXPECT_FALSE(b.engine.input.PointerHeld()) << "the click's release is not a second press";

  // With no money for the card the key picks nothing up, and the pointer is the player's again.
  GameController::instan->money = 0;
  b.driver.PressKey(Key::Digit1);
  b.driver.Steps(5);
  EXPECT_EQ(b.engine.FindWithTag(FireCreackerCalledFirst::kTagToBuy), nullptr);
  EXPECT_FALSE(b.engine.input.PointerHeld());
  EXPECT_FALSE(b.engine.input.standInActive());
}

TEST(HotkeysTest, F1AndQuestionMarkShowAndHideTheKeyList) {
  Battle b;
  SceneObject* help = b.engine.Find("ButtonGame")->GetComponent<Hotkeys>()->helpOverlay;
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->activeSelf());
  b.driver.PressKey(Key::F1);
  b.driver.Step();
  EXPECT_TRUE(help->activeSelf());
  b.driver.PressKey(Key::Question);
  b.driver.Step();
  EXPECT_FALSE(help->activeSelf());
}

}  // namespace
}  // namespace bm
