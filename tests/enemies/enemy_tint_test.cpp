// Enemy tints: slowed enemies turn icy, burning ones ember, both together a mix, and back to white.
#include <gtest/gtest.h>

#include "enemies/enemy.h"
#include "enemies/enemy_tint.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"

namespace bm {
namespace {

TEST(EnemyTints, FollowTheSlowAndBurnStateOfEachEnemy) {
  Engine engine;
  HeadlessDriver driver(engine, 0.02f);
  SceneObject* pool = engine.CreateObject("EnemyObjects");
  auto* tints = pool->AddComponent<EnemyTints>();
  SceneObject* o = engine.CreateObject("Enemy1", pool);
  auto* enemy = o->AddComponent<Enemy>();
  auto* sprite = o->AddComponent<SpriteRenderer>();
  sprite->color = {1, 1, 1, 0.5f};
  SceneObject* burn = engine.CreateObject("EfxBurn", o);
  burn->SetActive(false);
  enemy->efxCartrigdedBurnFire = burn;
  driver.Step();  // the enemy starts (and sets its own speeds up) first
  enemy->speedMoveDefault = enemy->speedMove = 4;

  struct Case {
    bool slow, burning;
    Color want;
  } cases[] = {{true, false, tints->slowed}, {false, true, tints->burning}, {true, true, tints->both},
               {false, false, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slow " << c.slow << ", burning " << c.burning);
    enemy->speedMove = c.slow ? 2.0f : 4.0f;
    burn->SetActive(c.burning);
    driver.Steps(EnemyTints::kEveryFrames);
    EXPECT_FLOAT_EQ(sprite->color.r, c.want.r);
    EXPECT_FLOAT_EQ(sprite->color.g, c.want.g);
    EXPECT_FLOAT_EQ(sprite->color.b, c.want.b);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);  // the picture's own transparency stays
  }
}

}  // namespace
}  // namespace bm
