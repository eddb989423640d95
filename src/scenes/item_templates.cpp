// The "Bomb" and "AirStrike" templates: placement objects, bomb, plane, shells, effects and shadows.
#include "scenes/item_templates.h"
#include "scenes/build_helpers.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "battle_ui/buy_bar.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/shape_renderer.h"
#include "scenes/game_data.h"
#include "towers/air_strike.h"
#include "towers/bomb.h"

namespace bm {
namespace {

constexpr Color kBlast{1, 0.8f, 0.55f, 1};
// The other item layers are set relative to this one: plane shadow 34, bomb target ring 35, shells
// 37. The explosions (44) and the plane (48) have fixed orders of their own.
constexpr int kItemOrder = 36;  // items draw above towers and enemies, under the effects
// Used twice with opposite signs: negated as the shadow child's starting offset, and as it stands
// in Shadow::posShadow.
constexpr Vec3 kPlaneShadow{0.35f, 0.45f, 0};


// The bomb's fall once it is dropped: an animation clip on the game clock that shrinks it from high
// above onto the ground, faster as it comes down, calling PlaySoundStartBomb() as it starts and
// ActionBomb() at the impact.
void AddFall(SceneObject& bombObject, Bomb& bomb, float seconds) {
  constexpr float kStartScale = 2.5f;
  constexpr int kKeys = 8;
  // The floor keeps the clip's length above zero, so its nine scale keys get rising times and the
  // start and impact events stay apart.
  AnimationClip fall{.name = "Fall", .length = std::max(seconds, 0.001f)};
  for (int i = 0; i <= kKeys; ++i) {
    const float k = static_cast<float>(i) / kKeys;
    // The square makes the shrinking start slowly and end fast: scale 2.5 at k = 0, 2.5 - 1.5 *
    // 0.25 = 2.125 halfway, and exactly 1 at the impact, where the sprite has its own size.
    const float s = kStartScale + (1 - kStartScale) * k * k;
    fall.scale.push_back({fall.length * k, {s, s}});
  }
  // The events hold a plain pointer to the bomb. It sits on the same object as the Animator that
  // receives the clip, so the two belong together.
  Bomb* b = &bomb;
  fall.events.push_back({0, [b] { b->PlaySoundStartBomb(); }});
  fall.events.push_back({fall.length, [b] { b->ActionBomb(); }});
  bombObject.AddComponent<Animator>()->AddClip(std::move(fall));
}

void BuildBomb(SceneObject& root, const BombData& d) {
  Engine& e = root.engine();
  root.name = "Bomb";
  auto* placement = root.AddComponent<BombCalledFirst>();
  Sprite(&root, "bomb", {0.34f, 0.34f}, kItemOrder);
  // Sprite sizes are full widths, so the radius is doubled: a blast radius of 1.1 gives a ring 2.2
  // units wide, the same size as the explosion below.
  Sprite(&root, "bomb_target", {2 * d.radius, 2 * d.radius}, kItemOrder - 1);

  SceneObject* bombObject = Child(e, &root, "BombOn");
  bombObject->SetActive(false);
  Sprite(bombObject, "bomb", {0.34f, 0.34f}, kItemOrder);
  auto* bomb = bombObject->AddComponent<Bomb>();
  bomb->radius = d.radius;
  bomb->damage = d.damage;
  AddFall(*bombObject, *bomb, d.fallSeconds);

  SceneObject* efx = Child(e, bombObject, "EfxBomb");
  efx->SetActive(false);
  Sprite(efx, "fx_explosion", {2 * d.radius, 2 * d.radius}, 44, kBlast);
  bomb->objEfx = efx;
  placement->objOn = bombObject;
}

void BuildAirStrike(SceneObject& root, const AirStrikeData& d) {
  Engine& e = root.engine();
  root.name = "AirStrike";
  auto* placement = root.AddComponent<FlyCallFirst>();
  Sprite(&root, "strike_target", {1.4f, 1.4f}, kItemOrder);

  // The name comes from FlyCallFirst's constant, so code looking the plane up by that constant
  // keeps finding it if the text changes.
  SceneObject* plane = Child(e, &root, FlyCallFirst::kTutorialPlaneName);
  plane->SetActive(false);
  Sprite(plane, "plane", {1.1f, 0.98f}, 48);  // flies above everything on the map
  SceneObject* shadow = Child(e, plane, "ShadowFly", -kPlaneShadow);
  Sprite(shadow, "plane_shadow", {1.1f, 0.98f}, kItemOrder - 2, {1, 1, 1, 0.8f});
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
  // All shells are built up front, inactive, and listed in number order: a count of 8 gives
  // CartrigdeFly0 to CartrigdeFly7. Speed and damage are set once on the plane's Fly, while each
  // shell carries its own blast radius.
  for (int i = 0; i < d.cartridgeCount; ++i) {
    SceneObject* shell = Child(e, plane, "CartrigdeFly" + std::to_string(i));
    shell->SetActive(false);
    Sprite(shell, "cartridge", {0.09f, 0.2f}, kItemOrder + 1);
    auto* c = shell->AddComponent<CartrigdeFly>();
    c->radius = d.cartridgeRadius;
    SceneObject* efx = Child(e, shell, "EfxCartrigdeFly");
    efx->SetActive(false);
    Sprite(efx, "fx_explosion", {2 * d.cartridgeRadius, 2 * d.cartridgeRadius}, 44, kBlast);
    c->efxCartrigdeFly = efx;
    fly->cartrigdeFlightObject.push_back(shell);
  }
  placement->fireCreackObject = plane;
}

}  // namespace

// ---------------------------------------------------------------- registration

void RegisterItemTemplates(Engine& engine, const ItemData& data) {
  // The builders capture copies because they are kept by the engine and may run long after data is
  // gone; the overload below can pass a temporary. Changing the ItemData later has no effect on
  // templates already registered.
  const BombData bomb = data.bomb;
  const AirStrikeData air = data.airStrike;
  engine.RegisterTemplate("Bomb", [bomb](SceneObject& root, const nlohmann::json&) { BuildBomb(root, bomb); });
  engine.RegisterTemplate("AirStrike", [air](SceneObject& root, const nlohmann::json&) { BuildAirStrike(root, air); });
}

// The fallback is all or nothing: one refused field in items.json puts both the bomb and the air
// strike on their built-in values, never a mix of file and defaults.
void RegisterItemTemplates(Engine& engine) {
  std::string error;
  std::optional<ItemData> data = LoadItemData(DefaultDataDir(), error);
  if (!data) Log::Error(error);
  RegisterItemTemplates(engine, data ? *data : ItemData{});
}

// Registering the templates does not use data.charges, so this is a separate step; a bar that is
// not passed here keeps the values it already has.
void ApplyItemCharges(ButtonBuyBar& bar, const ItemData& data) {
  bar.time100FireCreacker7 = data.charges.time100FireCreacker7;
  bar.time100FireCreacker8 = data.charges.time100FireCreacker8;
  bar.mapUnlockFireCracker7 = data.charges.mapUnlockFireCracker7;
}

}  // namespace bm
