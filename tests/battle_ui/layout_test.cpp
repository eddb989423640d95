// Tests for the battle screen's layout file: the shipped one builds the screen, broken ones are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "battle_ui/buy_bar.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/screen_fixture.h"
#include "engine/picking.h"
#include "engine/shape_renderer.h"
#include "scenes/tower_templates.h"
#include "towers/fire_creacker_called_first.h"

namespace bm {
namespace {

using test::Screen;

// Returns the raw text of the shipped file. If the file cannot be opened the text is empty, and
// the JSON parse in the test that uses it throws.
std::string LayoutText() {
  std::ifstream in(DefaultDataDir() + "/layout.json");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BattleLayout, ShippedLayoutBuildsTheWiredScreen) {
  Screen s;
  const BattleScreen& b = s.screen;
  // Stops the test here if a main part was not built, since the lines below go through these
  // pointers.
  ASSERT_TRUE(b.canvas && b.buttonGame && b.menuButtonParameter && b.buyBar);
  EXPECT_EQ(b.canvas->name, "Canvas");
  // Every named object must be on the UI layer, whatever its depth in the tree.
  for (const auto& [name, o] : b.byName) EXPECT_EQ(o->layer(), layer::UI) << name;
  EXPECT_EQ(s.gc->labelMoney->object().name, "LabelMoney");
  EXPECT_EQ(s.gc->labelMap->text, "Map 1");
  EXPECT_EQ(s.gc->buttonFireSprite.size(), 6u);
  EXPECT_EQ(b.buyBar->fireCreackerPrise.size(), 6u);
  // The controller's price and the buy bar's price are separate copies, so they are compared with
  // each other.
  EXPECT_EQ(s.gc->buttonFireSprite[0].moneyBuy, b.buyBar->fireCreackerPrise[0]);
  // On map 1 the first two buy buttons and the air strike are open, the others keep their lock cover and no box.
  for (int i = 0; i < 8; ++i) {
    SceneObject* button = b.buyButtons[static_cast<size_t>(i)];
    ASSERT_TRUE(button);
    // Names count from 1 while the arrays count from 0: index 0 is the prefix followed by 1.
    EXPECT_EQ(button->name, ButtonBuyBar::kButtonPrefix + std::to_string(i + 1));
    // The collider must be there for indices 0, 1 and kIndexFly and absent for the others, so a
    // locked card that gained one fails as well.
    EXPECT_EQ(button->GetComponent<Collider3D>() != nullptr, i < 2 || i == ButtonBuyBar::kIndexFly) << i;
    EXPECT_TRUE(b.buyLabels[static_cast<size_t>(i)]->GetComponent<TextLabel>());
  }
  // Every visible element can be seen by the screen camera, and every HUD button is inside it.
  for (SceneObject* hud : {b.buttonPause, b.buttonFaster, b.buttonWave, b.buttonSetting}) {
    // Either renderer will do, as a HUD button may be drawn from a sprite or from a shape.
    EXPECT_TRUE(hud->GetComponent<SpriteRenderer>() || hud->GetComponent<ShapeRenderer>()) << hud->name;
    EXPECT_TRUE(s.camera->ContainsScreenPoint(s.PixelOf(hud))) << hud->name;
  }
  // These checks go by child index, so the order of children in the layout file matters: the first
  // child of the board holds exactly four panel buttons, the same count the parser insists on.
  SceneObject* board = s.gc->youLose->GetChild(0);
  EXPECT_EQ(board->GetChild(0)->ChildCount(), 4u);
  EXPECT_GE(s.gc->youLose->GetChild(1)->ChildCount(), 3u);
  // The tower panel starts at posMenuButtonEnable, which is its hidden place; posMenuButtonAppear
  // is the shown one.
  EXPECT_EQ(s.screen.towerPanel->position(), s.screen.menuButtonParameter->posMenuButtonEnable->position());
}

// The cards read the tower data; a press drags a picture of the tower itself inside its first range.
TEST(BattleLayout, BuyCardsShowTheTowerDataAndDragAPreviewOfTheTower) {
  Screen s;
  std::string error;
  // The tower data is loaded again here, so the cards are compared with the file's values and not
  // with what the screen itself holds.
  auto towers = LoadTowerData(DefaultDataDir(), error);
  ASSERT_TRUE(towers) << error;
  RegisterTowerTemplates(s.engine, *towers);
  // Each price appears twice, as card text with a dollar sign and as the number held by the
  // controller. Both must follow the data.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s.screen.buyLabels[i]->GetComponent<TextLabel>()->text, std::to_string(towers->BuyPrices()[i]) + "$");
    EXPECT_EQ(s.gc->buttonFireSprite[i].moneyBuy, towers->BuyPrices()[i]);
  }
  // A buy key or press picks nothing up without the money for the card, so the balance is set well
  // ahead of the purchase.
  s.gc->money = 1000;
  s.screen.buyBar->BuyFireCreacker1();
  SceneObject* holder = s.screen.buyBar->objectFireCreackerParent->Find("FireCreackerCalledFirst");
  ASSERT_TRUE(holder);
  auto* placement = holder->GetComponent<FireCreackerCalledFirst>();
  const TowerKindData& gun = *towers->Find(towers->buyButtons[0]);
  // The data holds a radius and the sprite needs a full width, hence the factor of 2. A
  // first-level range of 1.5 would give a 3 by 3 sprite.
  EXPECT_EQ(placement->fireCreackSphere->GetComponent<SpriteRenderer>()->size,
            (Vec2{2 * gun.sphereGunPerLevel[0], 2 * gun.sphereGunPerLevel[0]}));
  SceneObject* preview = holder->Find("FireCreackPreview/Level0");
  ASSERT_TRUE(preview);
  // The preview is a separate object from the real tower, so the two are matched by the sprite
  // they draw at level 0.
  const SceneObject* real = placement->fireCreackObject->Find("Level0");
  EXPECT_EQ(preview->GetComponent<SpriteRenderer>()->sprite, real->GetComponent<SpriteRenderer>()->sprite);
  EXPECT_TRUE(preview->Find("Rotat0") && preview->Find("Rotat0")->GetComponent<SpriteRenderer>());
  EXPECT_FALSE(placement->fireCreackObject->activeSelf());  // the real tower sleeps until it is put down
}

// Both screens are 480 high, so only the width ratio matters, about 1.499. A button 5 units from
// the centre at x = 28.79111 should end up about 7.49 units from it, which keeps it at the same
// share of the screen's width.
TEST(BattleLayout, HudHugsTheEdgesOfAWiderScreen) {
  Screen wide({1280, 480});
  for (SceneObject* hud : {wide.screen.buttonPause, wide.screen.buttonSetting})
    EXPECT_TRUE(wide.camera->ContainsScreenPoint(wide.PixelOf(hud)));
  Screen normal;
  const float k = 1280.0f / 854;
  const float dx = normal.screen.buttonSetting->position().x - 28.79111f;
  EXPECT_NEAR(wide.screen.buttonSetting->position().x - 28.79111f, dx * k, 1e-4f);
}

// Each case makes one edit to a good layout and expects a message with the file name, the path to
// the faulty value and the reason.
TEST(BattleLayout, BrokenLayoutsAreRefusedWithWhereAndWhy) {
  const nlohmann::json good = nlohmann::json::parse(LayoutText());
  std::string error;
  // The unedited layout must survive being dumped and parsed again; otherwise the failures below
  // could come from something other than the edit.
  ASSERT_TRUE(ParseLayout(good.dump(), "layout.json", error)) << error;

  struct Case {
    std::function<void(nlohmann::json&)> breakIt;
    std::string message;
  };
  // The first case replaces the whole document with a string, which stands for text that is not
  // valid JSON. The others stay valid JSON and break a rule of the layout.
  const Case cases[] = {
      {[](nlohmann::json& j) { j = "{"; }, ""},
      {[](nlohmann::json& j) { j["nodes"][0]["colour"] = 1; }, "layout.json: /nodes/0/colour: unknown field"},
      {[](nlohmann::json& j) { j["nodes"][0].erase("name"); }, "layout.json: /nodes/0/name: missing"},
      {[](nlohmann::json& j) { j["nodes"][1]["name"] = j["nodes"][0]["name"]; },
       "layout.json: /nodes/1/name: duplicate object name \"LabelMoney\""},
      {[](nlohmann::json& j) { j["nodes"][0]["name"] = "LabelCash"; }, "layout.json: /nodes: missing object \"LabelMoney\""},
      {[](nlohmann::json& j) { j["nodes"][0]["anchor"] = "Left"; }, "layout.json: /nodes/0/anchor: expected one of"},
      {[](nlohmann::json& j) { j["nodes"][0]["edge"] = "middle"; },
       "layout.json: /nodes/0/edge: expected \"top\", \"bottom\" or \"fill\""},
      {[](nlohmann::json& j) { j["nodes"][0]["text"]["wrap"] = 1; }, "layout.json: /nodes/0/text/wrap: expected a boolean"},
      {[](nlohmann::json& j) { j["nodes"][0]["pos"] = {1}; }, "layout.json: /nodes/0/pos: expected [x, y] or [x, y, z]"},
      {[](nlohmann::json& j) {
         // The node is found by name, so it may move within the list. Its index is therefore
         // unknown, and the expected message holds only the end of the path. Erasing index 3
         // leaves three of the four buttons.
         for (auto& n : j["nodes"])
           if (n["name"] == "YouLose") n["children"][0]["children"][0]["children"].erase(3);
       },
       "/children/0/children/0/children: expected exactly 4 panel buttons"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the edits from piling up.
    nlohmann::json j = good;
    c.breakIt(j);
    // A string is passed as it is, because dump would put it in quotes and turn the broken text
    // into valid JSON.
    const std::string text = j.is_string() ? j.get<std::string>() : j.dump();
    error.clear();
    EXPECT_FALSE(ParseLayout(text, "layout.json", error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(error.rfind("layout.json: ", 0), 0u) << error;
  }
  EXPECT_FALSE(LoadLayout("/nonexistent/layout.json", error));
}

}  // namespace
}  // namespace bm
