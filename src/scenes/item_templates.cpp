// The "Bomb" and "AirStrike" templates: placement objects, bomb, plane, shells, effects and shadows as shapes.
#include "scenes/item_templates.h"
#include "scenes/build_helpers.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "battle_ui/buy_bar.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/shape_renderer.h"
#include "scenes/game_data.h"
#include "towers/air_strike.h"
#include "towers/bomb.h"

namespace bm {
namespace {

constexpr Color kBombBody{0.15f, 0.15f, 0.17f, 1};
constexpr Color kBlast{1, 0.55f, 0.15f, 0.55f};
constexpr Color kPlane{0.55f, 0.6f, 0.65f, 1};
constexpr Color kShell{0.9f, 0.8f, 0.3f, 1};
constexpr Color kShadow{0, 0, 0, 0.3f};
constexpr Color kTarget{1, 0.3f, 0.2f, 0.6f};
constexpr int kItemOrder = 60;  // items draw above towers and enemies
constexpr Vec3 kPlaneShadow{0.35f, 0.45f, 0};

void BuildBomb(SceneObject& root, const BombData& d) {
  Engine& e = root.engine();
  root.name = "Bomb";
  auto* placement = root.AddComponent<BombCalledFirst>();
  Shape(&root, ShapeRenderer::Kind::Circle, {0.3f, 0.3f}, kBombBody, kItemOrder);
  Shape(&root, ShapeRenderer::Kind::RectOutline, {2 * d.radius, 2 * d.radius}, kTarget, kItemOrder);

  SceneObject* bombObject = Child(e, &root, "BombOn");
  bombObject->SetActive(false);
  Shape(bombObject, ShapeRenderer::Kind::Circle, {0.3f, 0.3f}, kBombBody, kItemOrder);
  auto* bomb = bombObject->AddComponent<Bomb>();
  bomb->radius = d.radius;
  bomb->damage = d.damage;
  bombObject->AddComponent<BombFall>()->fallSeconds = d.fallSeconds;

  SceneObject* efx = Child(e, bombObject, "EfxBomb");
  efx->SetActive(false);
  Shape(efx, ShapeRenderer::Kind::Circle, {2 * d.radius, 2 * d.radius}, kBlast, kItemOrder - 1);
  bomb->objEfx = efx;
  placement->objOn = bombObject;
}

void BuildAirStrike(SceneObject& root, const AirStrikeData& d) {
  Engine& e = root.engine();
  root.name = "AirStrike";
  auto* placement = root.AddComponent<FlyCallFirst>();
  Shape(&root, ShapeRenderer::Kind::Circle, {0.25f, 0.25f}, kTarget, kItemOrder);
  Shape(&root, ShapeRenderer::Kind::RectOutline, {1.4f, 1.4f}, kTarget, kItemOrder);

  SceneObject* plane = Child(e, &root, FlyCallFirst::kTutorialPlaneName);
  plane->SetActive(false);
  Shape(plane, ShapeRenderer::Kind::Rect, {0.22f, 0.9f}, kPlane, kItemOrder + 2);
  SceneObject* wings = Child(e, plane, "Wings", {0, 0.1f, 0});
  Shape(wings, ShapeRenderer::Kind::Rect, {0.9f, 0.18f}, kPlane, kItemOrder + 2);
  SceneObject* shadow = Child(e, plane, "ShadowFly", -kPlaneShadow);
  Shape(shadow, ShapeRenderer::Kind::Rect, {0.9f, 0.5f}, kShadow, kItemOrder - 2);
  auto* follow = plane->AddComponent<Shadow>();
  follow->parent = plane;
  follow->shadow = shadow;
  follow->posShadow = kPlaneShadow;

  auto* fly = plane->AddComponent<Fly>();
  fly->speedMoveFlight = d.speedMoveFlight;
  fly->sphereFireFlight = d.sphereFireFlight;
  fly->speedMoveCartrigdeFlight = d.speedMoveCartrigdeFlight;
  fly->damageCartrigdeFlight = d.damageCartrigdeFlight;
  fly->timePluseCartrige = d.timePluseCartrige;
  for (int i = 0; i < d.cartridgeCount; ++i) {
    SceneObject* shell = Child(e, plane, "CartrigdeFly" + std::to_string(i));
    shell->SetActive(false);
    Shape(shell, ShapeRenderer::Kind::Rect, {0.06f, 0.18f}, kShell, kItemOrder + 1);
    auto* c = shell->AddComponent<CartrigdeFly>();
    c->radius = d.cartridgeRadius;
    SceneObject* efx = Child(e, shell, "EfxCartrigdeFly");
    efx->SetActive(false);
    Shape(efx, ShapeRenderer::Kind::Circle, {2 * d.cartridgeRadius, 2 * d.cartridgeRadius}, kBlast, kItemOrder - 1);
    c->efxCartrigdeFly = efx;
    fly->cartrigdeFlightObject.push_back(shell);
  }
  placement->fireCreackObject = plane;
}

}  // namespace

// ---------------------------------------------------------------- BombFall

void BombFall::Start() { StartRoutine(Fall()); }

Routine BombFall::Fall() {
  Bomb* bomb = object().GetComponent<Bomb>();
  if (bomb) bomb->PlaySoundStartBomb();
  const float length = std::max(fallSeconds, 0.0f);
  float elapsed = 0;
  while (elapsed < length) {
    const float k = elapsed / length;
    const float s = kStartScale + (1 - kStartScale) * k * k;  // falls faster as it comes down
    object().localScale = {s, s, 1};
    co_await WaitOneFrame{};
    elapsed += engine().time.deltaTime;
  }
  object().localScale = {1, 1, 1};
  if (bomb) bomb->ActionBomb();
}

// ---------------------------------------------------------------- registration

void RegisterItemTemplates(Engine& engine, const ItemData& data) {
  const BombData bomb = data.bomb;
  const AirStrikeData air = data.airStrike;
  engine.RegisterTemplate("Bomb", [bomb](SceneObject& root, const nlohmann::json&) { BuildBomb(root, bomb); });
  engine.RegisterTemplate("AirStrike", [air](SceneObject& root, const nlohmann::json&) { BuildAirStrike(root, air); });
}

void RegisterItemTemplates(Engine& engine) {
  std::string error;
  std::optional<ItemData> data = LoadItemData(DefaultDataDir(), error);
  if (!data) Log::Error(error);
  RegisterItemTemplates(engine, data ? *data : ItemData{});
}

void ApplyItemCharges(ButtonBuyBar& bar, const ItemData& data) {
  bar.time100FireCreacker7 = data.charges.time100FireCreacker7;
  bar.time100FireCreacker8 = data.charges.time100FireCreacker8;
  bar.mapUnlockFireCracker7 = data.charges.mapUnlockFireCracker7;
}

}  // namespace bm
