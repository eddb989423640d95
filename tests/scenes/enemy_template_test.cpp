// The enemy template: a pooled enemy is its body, shadow and health bar; its effects come on first need.
#include <gtest/gtest.h>

#include <memory>

#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

struct EnemyTemplateTest : ::testing::Test {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  Enemy* enemy = nullptr;
  void SetUp() override {
    Log::SetEchoToStderr(false);
    auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
    ASSERT_FALSE(data->enemies.empty());
    RegisterBattleScenes(engine, data);
    SceneObject* o = engine.Instantiate("Enemy1", {1, 2, 0});
    ASSERT_TRUE(o);
    enemy = o->GetComponent<Enemy>();
    driver.Step();
  }
  void TearDown() override { Log::SetEchoToStderr(true); }
};

TEST_F(EnemyTemplateTest, EffectsAreMadeOnTheFirstHitAndShown) {
  const size_t bare = enemy->object().ChildCount();
  EXPECT_LE(bare, 3u);  // shadow, health bar (and a boat's wake)
  EXPECT_TRUE(enemy->efxCartrigdedStraight.empty());
  EXPECT_EQ(enemy->efxWhenDie, nullptr);

  enemy->LossHeartEnemy(1);
  enemy->EffectWhenCatrigded(0);
  ASSERT_EQ(enemy->efxCartrigdedStraight.size(), 3u);
  EXPECT_TRUE(enemy->efxCartrigdedStraight[0]->activeSelf());
  EXPECT_EQ(enemy->efxCartrigdedStraight[0]->parent(), &enemy->object());
  ASSERT_NE(enemy->efxCartrigdedSlow, nullptr);
  EXPECT_FALSE(enemy->efxCartrigdedSlow->activeSelf());
  const size_t made = enemy->object().ChildCount();
  EXPECT_EQ(made, bare + 7);

  // A second hit reuses them; the death shows the scorch, made with the rest.
  enemy->EffectWhenCatrigded(1);
  EXPECT_EQ(enemy->object().ChildCount(), made);
  EXPECT_TRUE(enemy->efxCartrigdedRocket->activeSelf());
  SceneObject* scorch = enemy->efxWhenDie;
  enemy->LossHeartEnemy(enemy->heart + 1);
  EXPECT_TRUE(scorch->activeSelf());
  EXPECT_EQ(scorch->parent(), nullptr);
  driver.Steps(3);
  EXPECT_TRUE(scorch->activeInHierarchy());
}

// An enemy killed before any hit effect was needed still leaves its scorch behind.
TEST_F(EnemyTemplateTest, AFirstHitThatKillsStillShowsTheDeath) {
  enemy->LossHeartEnemy(enemy->heart + 1);
  ASSERT_NE(enemy->efxWhenDie, nullptr);
  EXPECT_TRUE(enemy->efxWhenDie->activeInHierarchy());
}

}  // namespace
}  // namespace bm
