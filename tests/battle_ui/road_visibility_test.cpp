// Every road in sight at the start of a battle: at the default view no road point of any map lies under the top bar or the buy bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/presentation.h"
#include "engine/shape_renderer.h"
#include "roads/round_controller.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

// The bars are measured through the screen camera and the road points through the map camera; both
// end up in window pixels, where Holds can compare them. The bounds start inside out, so the first
// drawn object sets them and a Rect that got nothing holds no point.
struct Rect {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;  // screen pixels, origin bottom-left
  bool Holds(Vec2 p) const { return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1; }
};

// What a bar and its active children draw, in pixels of the screen camera.
Rect RectOf(Engine& engine, const Camera& screen, const std::string& name) {
  Rect r;
  SceneObject* root = engine.Find(name);
  if (!root) return r;
  // Pixels per world unit: 480 pixels over an orthographic size of 2.4 give 480 / 4.8 = 100.
  const float ppu = engine.screenSize.y / (2 * screen.orthographicSize);
  std::vector<SceneObject*> all{root};
  // The list grows while it is walked, so the loop goes by index; push_back may move the elements
  // and would invalidate iterators. An inactive child is left out together with everything below
  // it.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t c = 0; c < all[i]->ChildCount(); ++c)
      if (all[i]->GetChild(c)->activeSelf()) all.push_back(all[i]->GetChild(c));
  for (SceneObject* o : all) {
    Vec2 size;
    if (auto* sprite = o->GetComponent<SpriteRenderer>()) size = sprite->size;
    if (auto* shape = o->GetComponent<ShapeRenderer>()) size = {std::max(size.x, shape->size.x), std::max(size.y, shape->size.y)};
    // Objects that draw nothing are skipped, as their bare position could still stretch the
    // rectangle.
    if (size.x <= 0) continue;
    const Vec2 at = screen.WorldToScreenPoint(o->position()).xy();
    const Vec3 s = o->lossyScale();
    // A mirrored object has a negative scale, which would turn its half size inside out without
    // abs.
    const Vec2 half{size.x * std::abs(s.x) * ppu / 2, size.y * std::abs(s.y) * ppu / 2};
    r.x0 = std::min(r.x0, at.x - half.x), r.x1 = std::max(r.x1, at.x + half.x);
    r.y0 = std::min(r.y0, at.y - half.y), r.y1 = std::max(r.y1, at.y + half.y);
  }
  return r;
}

TEST(RoadVisibility, NoRoadRunsUnderTheTopBarOrTheBuyBarAtTheDefaultView) {
  Log::SetEchoToStderr(false);
  auto data = std::make_shared<const GameData>(LoadGameData(DefaultDataDir()));
  ASSERT_GE(data->maps.size(), 22u);
  for (Vec2 size : {Vec2{854, 480}, Vec2{1920, 1080}}) {
    for (size_t i = 0; i < data->maps.size(); ++i) {
      const int map = static_cast<int>(i) + 1;
      SCOPED_TRACE(testing::Message() << "map " << map << " at " << size.x << "x" << size.y);
      Engine engine;
      engine.screenSize = size;
      HeadlessDriver driver(engine, 0.02f);
      // The map number is stored before the scene loads, so that it is in place when the battle is
      // built.
      engine.prefs().SetInt("Map", map);
      RegisterBattleScenes(engine, data);
      engine.LoadSceneNow("GamePlay");
      driver.Steps(10);  // the camera has taken its default view
      Camera* view = engine.mainCamera();
      SceneObject* buttons = engine.Find("CameraButton");
      RoundController* roads = RoundController::instan;
      ASSERT_TRUE(view && buttons && roads);
      const Camera& screen = *buttons->GetComponent<Camera>();
      const Rect bars[] = {RectOf(engine, screen, "HudBar"), RectOf(engine, screen, "BuyBarBack")};
      const char* names[] = {"the top bar", "the buy bar"};
      // A bar that was not found or drew nothing would hold no point and let the test pass without
      // checking anything.
      ASSERT_LT(bars[0].x0, bars[0].x1);
      ASSERT_LT(bars[1].x0, bars[1].x1);
      // Counts every hit, though only the first three are described, which keeps a badly placed
      // road from flooding the output.
      int under = 0;
      for (int r = 0; r < roads->RoadCount(); ++r)
        for (const Vec3& p : roads->GetPointOnRoad(r)) {
          const Vec2 px = view->WorldToScreenPoint(p).xy();
          for (int b = 0; b < 2; ++b)
            if (bars[b].Holds(px) && under++ < 3)
              ADD_FAILURE() << "road " << r << " point (" << p.x << ", " << p.y << ") lies under " << names[b];
        }
      EXPECT_EQ(under, 0);
    }
  }
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm
