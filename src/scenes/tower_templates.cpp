// Tower templates: the object tree, the art and the component fields of each tower kind.
#include "scenes/tower_templates.h"
#include "scenes/build_helpers.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/engine.h"
#include "engine/physics2d.h"
#include "engine/picking.h"
#include "engine/presentation.h"
#include "engine/shape_renderer.h"
#include "scenes/effect_recipes.h"
#include "towers/tower_kinds.h"

namespace bm {
namespace {

constexpr float kArtSize = 1.0f;  // the tower pictures' square, in world units (the art grows inside it)
constexpr float kContactSize = 0.4f;   // tap box and trigger circle diameter
constexpr int kBodyOrder = 15;         // base; its shadow below, the turret and effects above

// The picture family of a kind: "tower_<key>_<level>_base" and "..._turret".
std::string ArtKey(const std::string& kind) {
  if (kind == "FireCrackerRocket") return "rocket";
  if (kind == "FireCrackerSlow") return "slow";
  if (kind == "FireCrackerLaze") return "laser";
  if (kind == "FireCrackerBurnFire") return "flame";
  if (kind == "FireCrackerLightning") return "lightning";
  return "minigun";
}


// The component of a kind, added to the root.
ParentFireCreacker* AddKind(SceneObject& root, const std::string& kind) {
  if (kind == "FireCrackerNormal") return root.AddComponent<FireCrackerNormal>();
  if (kind == "FireCrackerRocket") return root.AddComponent<FireCrackerRocket>();
  if (kind == "FireCrackerSlow") return root.AddComponent<FireCrackerSlow>();
  if (kind == "FireCrackerLaze") return root.AddComponent<FireCrackerLaze>();
  if (kind == "FireCrackerBurnFire") return root.AddComponent<FireCrackerBurnFire>();
  return root.AddComponent<FireCrackerLightning>();
}

// The weapon object's name, as enemies recognise its contacts.
std::string WeaponName(const std::string& kind) {
  if (kind == "FireCrackerBurnFire") return "Phun Lua1";
  if (kind == "FireCrackerSlow") return "Dan Slow";
  if (kind == "FireCrackerLightning") return "Lightning";
  return "Laze";
}

// The minigun and the rocket fire in bursts: their turrets flash while "isGun" is on.
bool IsBurstKind(const std::string& kind) { return kind == "FireCrackerNormal" || kind == "FireCrackerRocket"; }

// A flash at the barrels' tip once per `period` while the turret's "isGun" flag is on.
void AddMuzzleFlash(SceneObject& turret, Animator& anim, float period) {
  ParticleEffect* flash = fx::MuzzleFlash(*Child(turret, "Muzzle", {0, kArtSize * 0.42f, 0}), 0.26f);
  AnimationClip idle;
  idle.name = "Idle";
  idle.loop = true;
  AnimationClip fire;
  fire.name = "Gun";
  fire.length = period;
  fire.loop = true;
  fire.events.push_back({0, [flash] { flash->Simulate(0, true, true); }});
  anim.AddClip(idle);
  anim.AddClip(fire);
  anim.AddTransition("Idle", "Gun", AnimatorCondition::If("isGun", true));
  anim.AddTransition("Gun", "Idle", AnimatorCondition::If("isGun", false));
}

// The longest range of a kind: the flame and the slow area reach that far along the turret.
float LongestRange(const TowerKindData& d) {
  float r = 0;
  for (float v : d.sphereGunPerLevel) r = std::max(r, v);
  return r;
}

// A picture of length h along the up axis, starting at its parent: stretched by the parent's y scale.
void StretchArt(SceneObject& parent, const std::string& name, const std::string& sprite, float width, float h,
                Color color) {
  SceneObject* art = Child(parent, name, {0, h / 2, 0});
  Sprite(*art, sprite, {width, h}, kBodyOrder + 22, color);
}

// The continuous kinds' weapon object, hidden, three levels below the tower (the tower finds it by
// objCartrigde; attached to the turret while firing it is again three levels below the tower).
void BuildWeapon(SceneObject& root, FireLaze& beam, const TowerKindData& d) {
  beam.heightCartrigde = d.heightCartrigde;
  SceneObject* turn = Child(*Child(root, "WeaponMount"), "WeaponTurn");
  SceneObject* weapon = Child(*turn, WeaponName(d.kind));
  const float h = d.heightCartrigde > 0 ? d.heightCartrigde : 1;
  if (auto* light = dynamic_cast<FireCrackerLightning*>(&beam)) {
    light->numberCartrigdeLightEachLevel = d.numberCartrigdeLightEachLevel;
    light->sphereCartrideLight = d.sphereCartrideLight;
    // Ray k is the holder's child k; each ray's art runs from the ray toward its enemy.
    for (int k = 0; k < FireCrackerLightning::kRaySlots; ++k) {
      SceneObject* ray = Child(*weapon, "Ray" + std::to_string(k));
      StretchArt(*ray, "Bolt", "fx_lightning", 0.16f, h, {0.85f, 0.9f, 1, 1});
      ReplayWhenShown(fx::LightningSparks(*Child(*ray, "Strike", {0, h, 0})));
      ray->SetActive(false);
    }
  } else if (d.kind == "FireCrackerLaze") {
    StretchArt(*weapon, "Beam", "fx_laser_beam", 0.14f, h, {1, 0.45f, 0.8f, 1});
  } else {
    // The flame and the slow area: a trigger box along the turret's up axis.
    const float reach = LongestRange(d);
    const bool flame = d.kind == "FireCrackerBurnFire";
    const Vec2 size{flame ? 0.3f : 0.4f, reach};
    auto* area = weapon->AddComponent<Collider2D>();
    area->shape = Collider2D::Shape::Box;
    area->size = size;
    area->offset = {0, reach / 2};
    area->isTrigger = true;
    if (!flame) weapon->SetLayer(layer::Slow);
    SceneObject* art = Child(*weapon, flame ? "Flame" : "SlowWave", {0, reach / 2, 0});
    if (flame) {
      Sprite(*art, "fx_flame_cone", {0.55f, reach}, kBodyOrder + 22, {1, 1, 1, 0.8f});
      ReplayWhenShown(fx::FlameJet(*Child(*weapon, "Jet"), reach));
    } else {
      Sprite(*art, "fx_laser_beam", {0.5f, reach}, kBodyOrder + 22, {0.55f, 0.9f, 1, 0.55f});
      ParticleEffect* pulse = ReplayWhenShown(fx::SlowPulse(*Child(*weapon, "Pulse", {0, reach * 0.5f, 0}), 0.5f));
      pulse->loop = true;
    }
  }
  weapon->SetActive(false);
  beam.objCartrigde = weapon;
}

void BuildTower(SceneObject& root, const TowerKindData& d) {
  root.SetLayer(layer::FireCreacker);
  auto* box = root.AddComponent<Collider3D>();
  box->size = {kContactSize, kContactSize, 1};
  auto* circle = root.AddComponent<Collider2D>();
  circle->radius = kContactSize / 2;
  circle->isTrigger = true;

  ParentFireCreacker* t = AddKind(root, d.kind);
  t->name = d.name;
  t->moneyUpEachLevel = d.moneyUpEachLevel;
  t->priceSellEachLevel = d.priceSellEachLevel;
  t->damagePerLevel = d.damagePerLevel;
  t->sphereGunPerLevel = d.sphereGunPerLevel;
  t->timeUpEachLevel = d.timeUpEachLevel;
  t->timeHellfire = d.timeHellfire;
  t->speedRotation = d.speedRotation;
  t->multiDamageHellfire = d.multiDamageHellfire;
  t->timeHoldHellfire = d.timeHoldHellfire;
  t->clipFire = {d.clipFire};
  t->enemyLayerMask = Layers::MaskOf(layer::Enemy);

  // One base, turret and shadow per level; the turret's barrels point along its up axis.
  const std::string art = "tower_" + ArtKey(d.kind) + "_";
  for (int level = 0; level < ParentFireCreacker::kLevelCount; ++level) {
    const std::string lv = std::to_string(level + 1);
    SceneObject* body = Child(root, "Level" + std::to_string(level));
    Sprite(*body, art + lv + "_base", {kArtSize, kArtSize}, kBodyOrder);
    const float shadowSize = kArtSize * (0.8f + 0.05f * static_cast<float>(level));
    SceneObject* shadow = Child(*body, "Shadow" + std::to_string(level), {0.03f, -0.05f, 0});
    Sprite(*shadow, "tower_shadow", {shadowSize, shadowSize}, kBodyOrder - 1);
    SceneObject* turret = Child(*body, "Rotat" + std::to_string(level));
    auto* anim = turret->AddComponent<Animator>();
    Sprite(*turret, art + lv + "_turret", {kArtSize, kArtSize}, kBodyOrder + 1);
    if (IsBurstKind(d.kind)) AddMuzzleFlash(*turret, *anim, d.kind == "FireCrackerRocket" ? 0.3f : 0.12f);
    body->SetActive(level == 0);
    t->fireCreackerObject.push_back(body);
    t->fireCreackerRotat.push_back(turret);
    t->fireCreackerShadow.push_back(shadow);
  }

  // Range circle: a 200-pixel picture, so its scale is the range.
  SceneObject* sphere = Child(root, "SphereFire");
  Sprite(*sphere, "range_circle", {2, 2}, kBodyOrder - 2, {1, 1, 1, 0.7f});
  t->sphereFire = sphere;
  t->sphereTextureHeight = 200;

  SceneObject* ready = Child(root, "ObjHellfire", {0.18f, 0.18f, 0});
  Sprite(*ready, "fx_hellfire_ready", {0.2f, 0.2f}, kBodyOrder + 4);
  t->objHellfire = ready;
  SceneObject* burning = Child(root, "ObjectPictureHellFire");
  Sprite(*burning, "fx_hellfire_glow", {0.95f, 0.95f}, kBodyOrder - 1);
  ReplayWhenShown(fx::HellFireAura(*burning));
  t->objectPictureHellFire = burning;
  SceneObject* effect = Child(root, "EffectUplevel");
  Sprite(*effect, "fx_upgrade", {0.7f, 0.7f}, kBodyOrder + 3, {1, 1, 1, 0.55f});  // the tower shows through
  ReplayWhenShown(fx::UpgradeSparkle(*effect));
  t->effectUplevel = effect;
  for (SceneObject* hidden : {sphere, ready, burning, effect}) hidden->SetActive(false);

  SceneObject* text = Child(root, "TextPhanTramUpLevel", {0, 0.32f, 0});
  t->textPhanTramUpLevel = text->AddComponent<TextLabel>();
  t->textPhanTramUpLevel->fontSize = 0.18f;

  if (auto* gun = dynamic_cast<FireStraight*>(t)) {
    gun->timeDelayTurnGunEachLevel = d.timeDelayTurnGunEachLevel;
    gun->timeDelayOneCartrigdeInTurn = d.timeDelayOneCartrigdeInTurn;
    gun->numberCartrigdeOfTurnEachLevel = d.numberCartrigdeOfTurnEachLevel;
  }
  if (auto* launcher = dynamic_cast<FireCrackerRocket*>(t)) {
    launcher->speedMoveCartrigde = d.speedMoveCartrigde;
    // The pooled rockets wait hidden at the launcher; each carries its trail as its first child.
    for (int i = 0; i < d.rocketCount; ++i) {
      SceneObject* rocket = Child(root, "Cartrigde" + std::to_string(i));
      Sprite(*rocket, "rocket", {0.075f, 0.2f}, kBodyOrder + 20);
      SceneObject* trail = Child(*rocket, "Trail", {0, -0.1f, 0});
      Sprite(*trail, "fx_glow", {0.1f, 0.1f}, kBodyOrder + 19, {1, 0.6f, 0.2f, 0.9f});
      ReplayWhenShown(fx::SmokeTrail(*trail));
      auto* r = rocket->AddComponent<CartrigdeRocket>();
      r->clip = {"rocket_hit"};
      rocket->SetActive(false);
      launcher->cartrigdeObject.push_back(rocket);
    }
  }
  if (auto* beam = dynamic_cast<FireLaze*>(t)) BuildWeapon(root, *beam, d);
}

}  // namespace

void RegisterTowerTemplates(Engine& engine, const TowerData& data) {
  for (const TowerKindData& kind : data.kinds) {
    TowerKindData copy = kind;
    engine.RegisterTemplate(kind.kind, [copy](SceneObject& root, const nlohmann::json&) { BuildTower(root, copy); });
  }
}

}  // namespace bm
