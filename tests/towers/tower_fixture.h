// A small battle for tower tests: battle state, wave scheduler, sound, tower templates from a JSON
// string, and stationary enemies on the enemy layer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "scenes/tower_data.h"
#include "scenes/tower_templates.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"
#include "towers/tower_kinds.h"

namespace bm::test {

// Round numbers that make the timings easy to read: range 2 everywhere, upgrades of 1 s from
// level 0 (one percent per 0.02 s frame), charges of 4 s at level 1 and 2 s at level 2.
inline const char* kTestTowers = R"({
  "towers": [
    {"kind": "FireCrackerNormal", "name": "MINIGUN",
     "moneyUpEachLevel": [20, 40, 80, 160, 320], "priceSellEachLevel": [12, 24, 48, 96, 192],
     "damagePerLevel": [10, 18, 32, 55, 90], "sphereGunPerLevel": [2, 2, 2, 2, 2],
     "timeUpEachLevel": [1, 1, 1, 1, 1], "timeHellfire": [10, 4, 2, 2, 2], "speedRotation": 90,
     "timeDelayTurnGunEachLevel": [1, 1, 1, 1, 1], "timeDelayOneCartrigdeInTurn": [0.1, 0.1, 0.1, 0.1, 0.1],
     "numberCartrigdeOfTurnEachLevel": [3, 3, 3, 3, 3]},
    {"kind": "FireCrackerRocket", "name": "ROCKET",
     "moneyUpEachLevel": [80, 160, 320, 640, 1280], "priceSellEachLevel": [48, 96, 192, 384, 768],
     "damagePerLevel": [100, 110, 190, 320, 520], "sphereGunPerLevel": [2, 2, 2, 2, 2],
     "timeUpEachLevel": [1, 1, 1, 1, 1], "timeHellfire": [10, 4, 2, 2, 2], "speedRotation": 90,
     "timeDelayTurnGunEachLevel": [1, 1, 1, 1, 1], "timeDelayOneCartrigdeInTurn": [0.3, 0.3, 0.3, 0.3, 0.3],
     "numberCartrigdeOfTurnEachLevel": [2, 2, 2, 2, 2], "speedMoveCartrigde": 2, "rocketCount": 2},
    {"kind": "FireCrackerSlow", "name": "SLOW",
     "moneyUpEachLevel": [60, 120, 240, 480, 960], "priceSellEachLevel": [36, 72, 144, 288, 576],
     "damagePerLevel": [0.86, 1.2, 1.6, 2, 2.4], "sphereGunPerLevel": [1.3, 1.4, 1.5, 1.6, 1.7],
     "timeUpEachLevel": [1, 1, 1, 1, 1], "timeHellfire": [10, 4, 2, 2, 2], "speedRotation": 90},
    {"kind": "FireCrackerLaze", "name": "LASER",
     "moneyUpEachLevel": [50, 100, 200, 400, 800], "priceSellEachLevel": [30, 60, 120, 240, 480],
     "damagePerLevel": [8, 14, 24, 40, 65], "sphereGunPerLevel": [2, 2, 2, 2, 2],
     "timeUpEachLevel": [1, 1, 1, 1, 1], "timeHellfire": [10, 4, 2, 2, 2], "speedRotation": 90},
    {"kind": "FireCrackerBurnFire", "name": "FLAME",
     "moneyUpEachLevel": [120, 240, 480, 960, 1920], "priceSellEachLevel": [72, 144, 288, 576, 1152],
     "damagePerLevel": [20, 35, 60, 100, 160], "sphereGunPerLevel": [2, 2, 2, 2, 2],
     "timeUpEachLevel": [1, 1, 1, 1, 1], "timeHellfire": [10, 4, 2, 2, 2], "speedRotation": 90},
    {"kind": "FireCrackerLightning", "name": "LIGHTNING",
     "moneyUpEachLevel": [200, 400, 800, 1600, 3200], "priceSellEachLevel": [120, 240, 480, 960, 1920],
     "damagePerLevel": [40, 70, 120, 200, 320], "sphereGunPerLevel": [2, 2, 2, 2, 2],
     "timeUpEachLevel": [1, 1, 1, 1, 1], "timeHellfire": [10, 4, 2, 2, 2], "speedRotation": 90,
     "numberCartrigdeLightEachLevel": [2, 3, 4, 5, 6], "sphereCartrideLight": [1, 1, 1, 1, 1]}
  ],
  "buyButtons": ["FireCrackerNormal", "FireCrackerSlow", "FireCrackerLaze", "FireCrackerRocket",
                 "FireCrackerBurnFire", "FireCrackerLightning"]
})";

struct TowerWorld {
  Engine engine;
  // Steps of 0.02 s make 50 frames a second, which the frame counts in the tests depend on. The
  // driver refers to the engine and so must be declared after it.
  HeadlessDriver driver{engine, 0.02f};
  GameController* gc = nullptr;
  EnemyMoveController* waves = nullptr;
  SoundManager* sound = nullptr;
  TowerData data;

  TowerWorld() {
    Log::SetEchoToStderr(false);
    // The captured log is shared between tests, so messages left by an earlier one are dropped
    // before this world starts.
    Log::ClearCapture();
    std::string error;
    auto parsed = ParseTowers(kTestTowers, "test.json", error);
    // A constructor cannot use the fatal ASSERT macros, so a parse error is only recorded here.
    // The data then stays empty, and setup goes on to register whatever it holds.
    EXPECT_TRUE(parsed) << error;
    if (parsed) data = *parsed;
    // Templates are registered before any tower can be asked for, since Tower() creates towers by
    // kind name.
    RegisterTowerTemplates(engine, data);
    sound = test::MakeSoundManager(engine);
    gc = engine.CreateObject("GameController")->AddComponent<GameController>();
    waves = engine.CreateObject("EnemyMoveController")->AddComponent<EnemyMoveController>();
    gc->mapIndex = 2;  // not the tutorial map
    // Enough money that prices do not get in the way; a test that is about paying sets its own sum
    // after construction.
    gc->money = 100000;
    // These three are static and keep their values from one world to the next, so they are reset
    // to give each test the same starting point whatever ran before it.
    FireCrackerNormal::clickIndex = 0;
    FireCrackerNormal::isStopParaTutorialStatic = false;
    FireCrackerNormal::isCancelInvoWeakest = false;
    // Gives the controllers their first frame before a test adds towers or enemies.
    driver.Step();
  }
  // Undoes the constructor's change to the process-wide echo setting.
  ~TowerWorld() { Log::SetEchoToStderr(true); }

  // A tower of a kind put down at p; its start step has run when this returns.
  template <class T>
  T* Tower(const std::string& kind, Vec3 p = {}) {
    SceneObject* o = engine.Instantiate(kind, p);
    EXPECT_TRUE(o) << kind;
    // This advances the whole world by one frame, not just the new tower: enemies and towers
    // already present run too, so creation order matters to a test that counts frames.
    driver.Step();
    // Null when the kind could not be created or when it has no component of type T, so ask for
    // the class that belongs to the kind or for the common base ParentFireCreacker.
    return o ? o->GetComponent<T>() : nullptr;
  }

  // A stationary enemy on the enemy layer, found by range queries from the next query on.
  Enemy* AddEnemy(Vec3 p, float heart = 1000, float radius = 0.1f) {
    // Unlike Tower(), this does not step the driver. A test must step it before a tower reacts, or
    // call ChoseTarget() itself, as the targeting cases do.
    SceneObject* o = engine.CreateObject("Enemy");
    o->SetTag("Enemy");
    o->SetLayer(layer::Enemy);
    o->SetLocalPosition(p);
    auto* shape = o->AddComponent<Collider2D>();
    // The radius decides how far outside the range a centre may lie and still be found: with 0.3,
    // a centre at 2.05 has its near edge at 1.75.
    shape->radius = radius;
    shape->isTrigger = true;
    o->AddComponent<Rigidbody2D>();
    auto* e = o->AddComponent<Enemy>();
    // Set after the component is added, so the requested health replaces whatever the enemy began
    // with. Zero makes an enemy that targeting treats as dead.
    e->heart = heart;
    return e;
  }
};

// Angle in [0, 360).
inline float Wrapped(float a) {
  // fmod keeps the sign of its first argument, so negative angles need the extra turn: -90 stays
  // -90 and becomes 270, while 450 becomes 90 directly.
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360 : a;
}

}  // namespace bm::test
