// The battle screen on windows of any shape: every HUD element lies inside the screen and clear of
// every other one, and the tower panel clears the bars, measured from the assembled scene with the
// game's own font; the tower panel's text stays legible.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/menu_button_parameter.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/presentation.h"
#include "engine/shape_renderer.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

struct Box {
  std::string name;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;  // screen pixels, origin bottom-left
  bool empty() const { return x1 < x0; }
  void Add(Vec2 centre, Vec2 half, float dx = 0) {
    x0 = std::min(x0, centre.x - half.x + dx);
    x1 = std::max(x1, centre.x + half.x + dx);
    y0 = std::min(y0, centre.y - half.y);
    y1 = std::max(y1, centre.y + half.y);
  }
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Inside(Vec2 screen) const { return x0 >= 0 && y0 >= 0 && x1 <= screen.x && y1 <= screen.y; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << b.name << " [" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
}

// A battle on map 2 in a window of this size, drawn off screen so that text is measured as drawn.
struct ShapedBattle {
 private:
  std::unique_ptr<OffscreenRenderer> made_;  // the renderer while the battle is built

 public:
  explicit ShapedBattle(Vec2 size, int map = 2)
      : battle({.map = map, .beforeScenes = [this, size](Engine& e) {
                  std::string error;
                  made_ = OffscreenRenderer::Create(static_cast<int>(size.x), static_cast<int>(size.y), &error);
                  EXPECT_TRUE(made_) << error;
                  if (made_) made_->AttachTo(e);
                }}) {}
  ~ShapedBattle() { engine.SetRenderCallback(nullptr); }

  test::Battle battle;
  Engine& engine = battle.engine;
  HeadlessDriver& driver = battle.driver;
  std::unique_ptr<OffscreenRenderer> target = std::move(made_);  // gone before the battle, as it was drawn last
  Camera* screen = engine.Find("CameraButton")->GetComponent<Camera>();

  float PixelsPerUnit() const { return engine.screenSize.y / (2 * screen->orthographicSize); }

  // Everything an object and its active children draw, as one box.
  Box BoxOf(const std::string& name) {
    Box box;
    box.name = name;
    SceneObject* root = engine.Find(name);
    if (!root) return box;
    const float ppu = PixelsPerUnit();
    std::vector<SceneObject*> all{root};
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t c = 0; c < all[i]->ChildCount(); ++c)
        if (all[i]->GetChild(c)->activeSelf()) all.push_back(all[i]->GetChild(c));
    for (SceneObject* o : all) {
      const Vec2 at = screen->WorldToScreenPoint(o->position()).xy();
      const Vec3 s = o->lossyScale();
      if (auto* shape = o->GetComponent<ShapeRenderer>())
        box.Add(at, {shape->size.x * std::abs(s.x) * ppu / 2, shape->size.y * std::abs(s.y) * ppu / 2});
      if (auto* sprite = o->GetComponent<SpriteRenderer>(); sprite && sprite->size.x > 0)
        box.Add(at, {sprite->size.x * std::abs(s.x) * ppu / 2, sprite->size.y * std::abs(s.y) * ppu / 2});
      if (auto* label = o->GetComponent<TextLabel>(); label && !label->text.empty()) {
        const Vec2 drawn = target->drawer().MeasureLabel(*label, {s.x, s.y}, ppu);
        const float shift = label->align == TextLabel::Align::Left ? drawn.x / 2 : label->align == TextLabel::Align::Right ? -drawn.x / 2 : 0;
        box.Add(at, drawn / 2, shift);
      }
    }
    return box;
  }
};

std::vector<std::string> HudElements() {
  std::vector<std::string> n = {"LabelMoney", "LabelHealth", "LabelWave", "LabelMap", "ButtonFaster", "ButtonPause",
                                "ButtonSetting", "ButtonWave", "TakeScreenShot", "LabelCountTimeNextWave",
                                "BackgroundTextNumberEnemy"};
  for (int i = 1; i <= 8; ++i) n.push_back("SlotBuyFireCreacker" + std::to_string(i));
  return n;
}

TEST(ScreenShapesTest, HudElementsStayOnScreenAndApartAtEveryWindowShape) {
  for (Vec2 size : {Vec2{640, 480}, Vec2{854, 480}, Vec2{1920, 1080}, Vec2{600, 900}, Vec2{2560, 1440}, Vec2{480, 854}}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    ShapedBattle b(size);
    ASSERT_TRUE(b.target);
    // What shows later is shown now, with its longest texts: the screenshot button (while paused), the
    // countdown and, in its place during a wave, the enemy counter.
    GameController* gc = GameController::instan;
    ASSERT_TRUE(gc && ButtonGame::instan);
    ButtonGame::instan->obj_TackScreenShot->SetActive(true);
    gc->labelCountTimeNextWave->text = "Next Wave 8";
    gc->tex_NumberEnemyInWave->text = "888/888";
    gc->obj_BackgroundTextNumberEnemy->SetActive(true);
    gc->labelMoney->text = "88888$";
    gc->labelHealth->text = "88";
    gc->labelWave->text = "WAVE 88/88";
    std::vector<Box> boxes;
    for (const std::string& name : HudElements()) {
      Box box = b.BoxOf(name);
      if (box.empty()) continue;  // hidden now
      EXPECT_TRUE(box.Inside(b.engine.screenSize)) << box;
      boxes.push_back(box);
    }
    ASSERT_GE(boxes.size(), 15u);
    auto alternatives = [](const Box& a, const Box& c) {  // never shown together
      return (a.name == "LabelCountTimeNextWave" && c.name == "BackgroundTextNumberEnemy") ||
             (c.name == "LabelCountTimeNextWave" && a.name == "BackgroundTextNumberEnemy");
    };
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j)
        if (!alternatives(boxes[i], boxes[j])) {
          EXPECT_FALSE(boxes[i].Overlaps(boxes[j])) << boxes[i] << " and " << boxes[j];
        }

    // The tower panel, slid in, lies on screen and clear of the top bar and the buy bar.
    MenuButtonParameter* panel = MenuButtonParameter::instan;
    ASSERT_TRUE(panel && panel->menuButton && panel->posMenuButtonAppear);
    panel->menuButton->SetPosition(panel->posMenuButtonAppear->position());
    const Box towerPanel = b.BoxOf("MenuButton");
    EXPECT_TRUE(towerPanel.Inside(b.engine.screenSize)) << towerPanel;
    for (const char* bar : {"HudBar", "BuyBarBack"}) EXPECT_FALSE(towerPanel.Overlaps(b.BoxOf(bar))) << towerPanel << " and " << bar;
  }
}

// Every spot the help hand suggests on map 1 can take the drag and the tap on the tower that follows:
// with the map camera at its home position and zoom (where it is held while a hand shows), a
// tower's circle there lies on screen and clear of every bar, button and label.
TEST(ScreenShapesTest, MapOneSuggestedSpotsLieClearOfTheInterfaceAtEveryWindowShape) {
  for (Vec2 size : {Vec2{640, 480}, Vec2{854, 480}, Vec2{1920, 1080}, Vec2{2560, 1080}, Vec2{600, 900}, Vec2{2560, 1440}, Vec2{480, 854}}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    ShapedBattle b(size, 1);
    ASSERT_TRUE(b.target);
    GameController* gc = GameController::instan;
    ASSERT_TRUE(gc && ButtonGame::instan);
    ASSERT_EQ(gc->lis_PosTutorialPut.size(), 5u);
    ButtonGame::instan->obj_TackScreenShot->SetActive(true);
    gc->labelCountTimeNextWave->text = "Next Wave 8";
    std::vector<Box> boxes;
    std::vector<std::string> names = HudElements();
    for (const char* more : {"HudBar", "BuyBarBack", "NoteSetting"}) names.push_back(more);
    for (const std::string& name : names)
      if (Box box = b.BoxOf(name); !box.empty()) boxes.push_back(box);
    Camera* map = b.engine.mainCamera();
    const float radius = 0.45f * b.engine.screenSize.y / (2 * map->orthographicSize);  // a tower and a fingertip
    for (Vec3 spot : gc->lis_PosTutorialPut) {
      const Vec2 at = map->WorldToScreenPoint(spot).xy();
      Box tower{"tower at " + std::to_string(spot.x) + ", " + std::to_string(spot.y)};
      tower.Add(at, {radius, radius});
      EXPECT_TRUE(tower.Inside(b.engine.screenSize)) << tower;
      for (const Box& box : boxes) EXPECT_FALSE(tower.Overlaps(box)) << tower << " lies under " << box;
    }
  }
}

// At the 854 x 480 reference every label of the tower panel, the targeting choices included, is
// drawn at least 11 pixels high.
TEST(ScreenShapesTest, TowerPanelTextIsAtLeastElevenPixelsHighAtTheReferenceSize) {
  ShapedBattle b({854, 480});
  ASSERT_TRUE(b.target);
  SceneObject* panel = MenuButtonParameter::instan->menuButton;
  std::vector<SceneObject*> all{panel};
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t c = 0; c < all[i]->ChildCount(); ++c) all.push_back(all[i]->GetChild(c));
  int measured = 0;
  for (SceneObject* o : all) {
    auto* label = o->GetComponent<TextLabel>();
    if (!label) continue;
    if (label->text.empty()) label->text = "Up Level 1000$";  // filled in when a tower is chosen
    float line = 0;
    const Vec3 s = o->lossyScale();
    b.target->drawer().MeasureLabel(*label, {s.x, s.y}, b.PixelsPerUnit(), &line);
    EXPECT_GE(line, 11.0f) << o->name << " \"" << label->text << "\"";
    ++measured;
  }
  EXPECT_GE(measured, 12);
}

// The map camera's bounds leave no part of the map under the bars for good: panned to its lowest,
// the map's bottom edge shows above the buy bar (and its top edge below the top bar); where the
// whole map height fits between the bars, it sits there.
TEST(ScreenShapesTest, TheMapPansOutFromUnderTheBarsOrSitsBetweenThem) {
  for (Vec2 size : {Vec2{854, 480}, Vec2{640, 480}, Vec2{600, 900}}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    ShapedBattle b(size);
    ASSERT_TRUE(b.target);
    b.driver.Steps(10);  // the camera moves once its start delay is over
    Camera* map = b.engine.mainCamera();
    const float tray = b.BoxOf("BuyBarBack").y1, bar = b.BoxOf("HudBar").y0;
    auto edges = [&](float y) {
      map->object().SetPosition({0, y, map->object().position().z});
      b.driver.Step();
      return std::pair{map->WorldToScreenPoint({0, -5.12f, 0}).y, map->WorldToScreenPoint({0, 5.12f, 0}).y};
    };
    const auto [lowBottom, lowTop] = edges(-100);
    const auto [highBottom, highTop] = edges(100);
    EXPECT_GE(lowBottom, tray - 1) << "the map's bottom edge comes out from under the buy bar";
    EXPECT_LE(highTop, bar + 1) << "the map's top edge comes out from under the top bar";
    if (size.y > size.x) {
      EXPECT_FLOAT_EQ(lowBottom, highBottom) << "a map that fits between the bars does not move";
      EXPECT_GE(lowBottom, tray - 1);
      EXPECT_LE(lowTop, bar + 1);
    }
  }
}

}  // namespace
}  // namespace bm
