// A window resize in the middle of a battle lays the screen out as a fresh start on the new size would.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "battle/battle_fixture.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

// Battle runs one battle and returns its measurements as plain values, so two layouts can be
// compared after their engines are gone. Measure leaves out names it cannot find and keeps a
// camera size of 0 when there is no main camera.
struct Layout {
  std::map<std::string, Vec3> positions;
  std::map<std::string, Vec3> scales;
  float cameraSize = 0;
};

const char* kWatched[] = {"ButtonPause", "ButtonWave", "LabelMoney", "LabelMap", "Button_BuyFireCreacker1", "BuyBar",
                          "MenuButton", "YouLose"};

Layout Measure(Engine& e) {
  Layout l;
  for (const char* name : kWatched)
    if (SceneObject* o = e.Find(name)) {
      l.positions[name] = o->position();
      l.scales[name] = o->lossyScale();
    }
  if (Camera* cam = e.mainCamera()) l.cameraSize = cam->orthographicSize;
  return l;
}

Layout Battle(Vec2 startSize, std::optional<Vec2> resizeTo) {
  test::Battle battle({.screen = startSize});
  Engine& e = battle.engine;
  HeadlessDriver& driver = battle.driver;
  if (resizeTo) {
    // Only the size is changed; the steps that follow give the running battle its chance to lay
    // itself out again before it is measured.
    e.screenSize = *resizeTo;
    driver.Steps(2);
  }
  Layout l = Measure(e);
  Log::SetEchoToStderr(true);
  return l;
}

TEST(ResizeTest, ALaidOutBattleResizedMatchesAFreshStartOnTheNewSize) {
  const Vec2 wide{1280, 540}, square{1024, 768}, reference{854, 480};
  // The three changes go wider (1.78 to 2.37), much narrower (2.37 to 1.33) and back to the
  // reference shape.
  for (auto [from, to] : {std::pair{reference, wide}, std::pair{wide, square}, std::pair{square, reference}}) {
    SCOPED_TRACE(testing::Message() << from.x << "x" << from.y << " -> " << to.x << "x" << to.y);
    const Layout fresh = Battle(to, std::nullopt);
    const Layout resized = Battle(from, to);
    EXPECT_NEAR(resized.cameraSize, fresh.cameraSize, 1e-4f);
    // Equal counts come first because at() below throws on a missing name, and the minimum of five
    // keeps two nearly empty layouts from passing as equal.
    ASSERT_EQ(resized.positions.size(), fresh.positions.size());
    ASSERT_GE(fresh.positions.size(), 5u);
    for (const auto& [name, p] : fresh.positions) {
      const Vec3 q = resized.positions.at(name);
      EXPECT_NEAR(q.x, p.x, 1e-3f) << name;
      EXPECT_NEAR(q.y, p.y, 1e-3f) << name;
      EXPECT_NEAR(resized.scales.at(name).x, fresh.scales.at(name).x, 1e-4f) << name;
      EXPECT_NEAR(resized.scales.at(name).y, fresh.scales.at(name).y, 1e-4f) << name;
    }
  }
}

}  // namespace
}  // namespace bm
