// Tower templates: the object tree, the simple shape art and the component fields of each tower kind.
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
#include "towers/tower_kinds.h"

namespace bm {
namespace {

constexpr float kBaseSize = 0.3f;      // level 0 body width; each level adds kSizePerLevel
constexpr float kSizePerLevel = 0.04f;
constexpr float kContactSize = 0.4f;   // tap box and trigger circle diameter
constexpr int kBodyOrder = 20;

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

// The longest range of a kind: the flame and the slow area reach that far along the turret.
float LongestRange(const TowerKindData& d) {
  float r = 0;
  for (float v : d.sphereGunPerLevel) r = std::max(r, v);
  return r;
}

// A sprite of length h along the up axis, starting at its parent: stretched by the parent's y scale.
void StretchArt(SceneObject& parent, const std::string& name, float width, float h, Color color) {
  SceneObject* art = Child(parent, name, {0, h / 2, 0});
  Shape(*art, ShapeRenderer::Kind::Rect, {width, h}, color, kBodyOrder + 5);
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
      StretchArt(*ray, "Bolt", 0.04f, h, {0.75f, 0.85f, 1, 0.9f});
      ray->SetActive(false);
    }
  } else if (d.kind == "FireCrackerLaze") {
    StretchArt(*weapon, "Beam", 0.05f, h, {1, 0.2f, 0.35f, 0.9f});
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
    Shape(*art, ShapeRenderer::Kind::Rect, size, flame ? Color{1, 0.5f, 0.1f, 0.6f} : Color{0.5f, 0.8f, 1, 0.4f},
          kBodyOrder + 5);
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

  // One body, turret and shadow per level; the turret's barrel points along its up axis.
  for (int level = 0; level < ParentFireCreacker::kLevelCount; ++level) {
    const float size = kBaseSize + kSizePerLevel * static_cast<float>(level);
    SceneObject* body = Child(root, "Level" + std::to_string(level));
    Shape(*body, ShapeRenderer::Kind::Rect, {size, size}, d.color, kBodyOrder);
    SceneObject* shadow = Child(*body, "Shadow" + std::to_string(level), {0.04f, -0.04f, 0});
    Shape(*shadow, ShapeRenderer::Kind::Rect, {size, size}, {0, 0, 0, 0.35f}, kBodyOrder - 1);
    SceneObject* turret = Child(*body, "Rotat" + std::to_string(level));
    turret->AddComponent<Animator>();
    Shape(*turret, ShapeRenderer::Kind::Circle, {size * 0.6f, size * 0.6f}, d.turretColor, kBodyOrder + 1);
    SceneObject* barrel = Child(*turret, "Barrel", {0, size * 0.45f, 0});
    Shape(*barrel, ShapeRenderer::Kind::Rect, {0.06f + 0.01f * static_cast<float>(level), size * 0.6f}, d.turretColor,
          kBodyOrder + 1);
    body->SetActive(level == 0);
    t->fireCreackerObject.push_back(body);
    t->fireCreackerRotat.push_back(turret);
    t->fireCreackerShadow.push_back(shadow);
  }

  // Range circle: a 200-pixel picture, so its scale is the range.
  SceneObject* sphere = Child(root, "SphereFire");
  sphere->AddComponent<SpriteRenderer>()->sprite = "range_circle";
  Shape(*sphere, ShapeRenderer::Kind::Circle, {2, 2}, {1, 1, 1, 0.2f}, kBodyOrder - 2);
  t->sphereFire = sphere;
  t->sphereTextureHeight = 200;

  SceneObject* ready = Child(root, "ObjHellfire", {0.18f, 0.18f, 0});
  Shape(*ready, ShapeRenderer::Kind::Circle, {0.1f, 0.1f}, {1, 0.2f, 0.1f, 1}, kBodyOrder + 3);
  t->objHellfire = ready;
  SceneObject* burning = Child(root, "ObjectPictureHellFire");
  Shape(*burning, ShapeRenderer::Kind::Circle, {0.6f, 0.6f}, {1, 0.45f, 0.1f, 0.35f}, kBodyOrder + 2);
  t->objectPictureHellFire = burning;
  SceneObject* effect = Child(root, "EffectUplevel");
  Shape(*effect, ShapeRenderer::Kind::Circle, {0.5f, 0.5f}, {1, 1, 0.5f, 0.4f}, kBodyOrder + 2);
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
      Shape(*rocket, ShapeRenderer::Kind::Rect, {0.05f, 0.14f}, {0.9f, 0.9f, 0.85f, 1}, kBodyOrder + 4);
      SceneObject* trail = Child(*rocket, "Trail", {0, -0.1f, 0});
      Shape(*trail, ShapeRenderer::Kind::Rect, {0.03f, 0.08f}, {1, 0.6f, 0.2f, 0.7f}, kBodyOrder + 3);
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
