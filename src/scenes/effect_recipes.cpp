// The battle's effect recipes: emitter settings, sprites, colours and sorting for each effect.
#include "scenes/effect_recipes.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm::fx {
namespace {

using Shape = ParticleEffect::Shape;

// Palette: warm and bright, with a clear fade to transparent at the end of life.
constexpr Color kWhite{1.0f, 0.98f, 0.9f, 1};
constexpr Color kYellow{0.965f, 0.816f, 0.29f, 1};
constexpr Color kOrange{0.94f, 0.54f, 0.17f, 1};
constexpr Color kRed{0.82f, 0.28f, 0.235f, 1};
constexpr Color kCyan{0.3f, 0.79f, 0.94f, 1};
constexpr Color kIce{0.85f, 0.96f, 1.0f, 1};
constexpr Color kSmoke{0.55f, 0.52f, 0.5f, 1};
constexpr Color kDark{0.25f, 0.22f, 0.2f, 1};

// The alpha is replaced, not scaled, so Fade(kOrange, 0.2f) is kOrange at alpha 0.2. Recipes pass
// the result as an end colour to let particles die out without a pop.
constexpr Color Fade(Color c, float alpha = 0) { return {c.r, c.g, c.b, alpha}; }

// A child object with a one-shot effect: nothing plays until asked, bursts only.
ParticleEffect* Make(SceneObject& parent, const char* name, const char* sprite, int order) {
  // The effect gets an object of its own below the parent, so recipes can nest: handing in a
  // returned effect's object hangs the next part under it.
  SceneObject* o = parent.engine().CreateObject(name, &parent);
  auto* p = o->AddComponent<ParticleEffect>();
  p->sprite = sprite;
  p->sortingOrder = order;
  // With no emission rate, the recipe's burst count decides how many particles appear. Recipes
  // assign their own values after this call, so whatever they leave alone keeps these settings.
  p->playOnAwake = false;
  p->loop = false;
  p->duration = 0.05f;
  p->emissionRate = 0;
  // World space is the default here: particles already released stay where they are when the
  // parent moves or turns. Recipes that must stick to their object switch it off.
  p->worldSpace = true;
  return p;
}

// A looping effect that runs from its object's first frame until stopped.
ParticleEffect* MakeLooping(SceneObject& parent, const char* name, const char* sprite, int order, float rate) {
  // Starts from the one-shot settings and overrides four of them. World space stays on, which
  // trails and flames rely on.
  ParticleEffect* p = Make(parent, name, sprite, order);
  p->playOnAwake = true;
  p->loop = true;
  p->duration = 1;
  p->emissionRate = rate;
  return p;
}

// Shared by the hit, explosion and lightning recipes. Count, speed and colours vary per caller,
// while size, drag and lifetime are fixed, so a faster spray also reaches further. The full circle
// of spread is only a starting point that a caller may narrow.
ParticleEffect* Sparks(SceneObject& parent, const char* name, int count, FloatRange speed, Color from, Color to) {
  ParticleEffect* p = Make(parent, name, "fx_spark", kOrderSpark);
  p->burst = count;
  p->spread = 360;
  p->startSpeed = speed;
  p->drag = 3;
  p->particleLifetime = 0.3f;
  p->lifetimeMin = 0.15f;
  p->startSize = {0.07f, 0.11f};
  p->endSize = 0.02f;
  p->startColor = from;
  p->endColor = to;
  p->alignToVelocity = true;
  return p;
}

}  // namespace

ParticleEffect* MuzzleFlash(SceneObject& on, float size) {
  ParticleEffect* p = Make(on, "FxMuzzleFlash", "fx_flash", kOrderFlash);
  p->worldSpace = false;  // stays on the barrel as the turret turns
  p->burst = 2;
  p->startSpeed = {0.2f, 0.5f};
  p->spread = 20;
  p->particleLifetime = 0.08f;
  p->lifetimeMin = 0.05f;
  p->startSize = {size * 0.8f, size};
  p->endSize = size * 0.5f;
  p->startAngle = {-15, 15};
  p->startColor = kWhite;
  p->endColor = Fade(kOrange, 0.2f);
  return p;
}

// Takes the common spark settings and then narrows the full circle to a 150 degree fan; these two
// assignments must come after Sparks, which sets the spread itself.
ParticleEffect* HitSparks(SceneObject& on) {
  ParticleEffect* p = Sparks(on, "FxHitSparks", 8, {1.5f, 3.0f}, kWhite, Fade(kOrange));
  p->direction = 180;  // back towards the shooter, as a ricochet
  p->spread = 150;
  return p;
}

// Builds four layers, with the flash as the root of the fireball, smoke and sparks. Almost every
// size and speed is a multiple of the radius, so the look keeps its proportions: at radius 0.5 the
// flash grows from 0.6 to 1.1 units. The clamp keeps a zero or negative radius from giving empty
// or negative sizes.
ParticleEffect* Explosion(SceneObject& on, float radius) {
  const float r = std::max(0.05f, radius);
  ParticleEffect* flash = Make(on, "FxExplosion", "fx_explosion", kOrderFlash);
  flash->burst = 1;
  flash->startSpeed = 0;
  flash->particleLifetime = 0.3f;
  flash->startSize = r * 1.2f;
  flash->endSize = r * 2.2f;
  flash->startAngle = {0, 360};
  flash->startColor = kWhite;
  flash->endColor = Fade(kOrange);
  SceneObject& root = flash->object();

  // The other layers hang under the flash's object and not under `on`, so that playing or watching
  // the returned flash covers them too.
  ParticleEffect* fire = Make(root, "Fireball", "fx_puff", kOrderFire);
  fire->burst = 10;
  fire->shape = Shape::Circle;
  fire->radius = r * 0.3f;
  fire->startSpeed = {r * 1.0f, r * 2.5f};
  fire->drag = 4;
  fire->particleLifetime = 0.55f;
  fire->lifetimeMin = 0.3f;
  fire->startSize = {r * 0.5f, r * 0.8f};
  fire->endSize = {r * 0.8f, r * 1.1f};
  fire->startAngle = {0, 360};
  fire->spin = {-90, 90};
  fire->startColor = kYellow;
  fire->endColor = Fade(kRed);

  ParticleEffect* smoke = Make(root, "Smoke", "fx_smoke", kOrderSmoke);
  smoke->burst = 6;
  smoke->shape = Shape::Circle;
  smoke->radius = r * 0.5f;
  smoke->startSpeed = {r * 0.3f, r * 0.8f};
  smoke->drag = 1.5f;
  smoke->gravity = {0, 0.3f};  // drifts up the screen
  // The smoke lives longest, up to 0.9 seconds against 0.55 for the fire and 0.3 for the flash, so
  // it decides when the whole explosion counts as over.
  smoke->particleLifetime = 0.9f;
  smoke->lifetimeMin = 0.6f;
  smoke->startSize = {r * 0.6f, r * 0.8f};
  smoke->endSize = {r * 1.2f, r * 1.6f};
  smoke->startAngle = {0, 360};
  smoke->spin = {-40, 40};
  smoke->startColor = Fade(kSmoke, 0.7f);
  smoke->endColor = Fade(kDark);

  // Only the speed scales with the radius here. At radius 0.5 sparks leave at 2 to 3.5 units a
  // second, and their lifetime of at most 0.3 seconds keeps them within about one unit.
  Sparks(root, "Sparks", 14, {r * 4, r * 7}, kYellow, Fade(kRed));
  return flash;
}

// At 40 puffs a second living 0.4 to 0.6 seconds, some 16 to 24 are visible at once. They stay in
// world space, which is what leaves a trail behind a moving object; in local space they would
// travel along with it.
ParticleEffect* SmokeTrail(SceneObject& on) {
  ParticleEffect* p = MakeLooping(on, "FxSmokeTrail", "fx_smoke", kOrderSmoke, 40);
  p->direction = 180;  // out of the rocket's tail
  p->spread = 30;
  p->startSpeed = {0.2f, 0.4f};
  p->drag = 1;
  p->particleLifetime = 0.6f;
  p->lifetimeMin = 0.4f;
  p->startSize = {0.08f, 0.12f};
  p->endSize = {0.25f, 0.35f};
  p->startAngle = {0, 360};
  p->spin = {-60, 60};
  p->startColor = Fade(kIce, 0.75f);
  p->endColor = Fade(kSmoke);
  return p;
}

// Here `size` is the enemy's width, so the flames start within 0.35 of it from the centre. World
// space together with the gravity keeps them rising when the enemy turns.
ParticleEffect* BurnFlames(SceneObject& on, float size) {
  ParticleEffect* p = MakeLooping(on, "FxBurnFlames", "fx_fire", kOrderFire, 18);
  p->shape = Shape::Circle;
  p->radius = size * 0.35f;
  p->startSpeed = {0.05f, 0.2f};
  p->gravity = {0, 0.9f};  // flames lick up the screen whichever way the enemy faces
  p->particleLifetime = 0.45f;
  p->lifetimeMin = 0.3f;
  p->startSize = {size * 0.35f, size * 0.5f};
  p->endSize = size * 0.15f;
  p->startColor = kYellow;
  p->endColor = Fade(kRed);
  p->alignToVelocity = true;
  return p;
}

// Eight crystals a second living 0.6 to 0.9 seconds keep roughly five to seven on the enemy,
// spread over a circle as wide as the enemy itself.
ParticleEffect* FrostMist(SceneObject& on, float size) {
  ParticleEffect* p = MakeLooping(on, "FxFrostMist", "fx_frost", kOrderFrost, 8);
  p->worldSpace = false;  // the crystals cling to the enemy
  p->shape = Shape::Circle;
  p->radius = size * 0.5f;
  p->startSpeed = {0.05f, 0.15f};
  p->spread = 360;
  p->particleLifetime = 0.9f;
  p->lifetimeMin = 0.6f;
  p->startSize = {size * 0.2f, size * 0.3f};
  p->endSize = size * 0.1f;
  p->startAngle = {0, 360};
  p->spin = {-90, 90};
  p->startColor = Fade(kIce, 0.9f);
  p->endColor = Fade(kCyan);
  return p;
}

// The debris is the root, with a flash and smoke below it. Speeds scale with `size` as well, so at
// 0.5 the pieces fly off at 1 to 2.5 units a second.
ParticleEffect* DeathBurst(SceneObject& on, float size) {
  ParticleEffect* parts = Make(on, "FxDeathBurst", "white", kOrderDebris);
  parts->burst = 12;
  parts->shape = Shape::Circle;
  parts->radius = size * 0.3f;
  parts->startSpeed = {size * 2, size * 5};
  parts->drag = 3;
  parts->particleLifetime = 0.7f;
  parts->lifetimeMin = 0.4f;
  parts->startSize = {size * 0.08f, size * 0.18f};
  parts->endSize = {size * 0.05f, size * 0.12f};
  parts->startAngle = {0, 360};
  parts->spin = {-720, 720};
  // Both colours share one tint, so the pieces keep their look and only turn transparent.
  parts->startColor = kDark;
  parts->endColor = Fade(kDark);
  SceneObject& root = parts->object();

  ParticleEffect* flash = Make(root, "Flash", "fx_glow", kOrderFlash);
  flash->burst = 1;
  flash->startSpeed = 0;
  flash->particleLifetime = 0.2f;
  flash->startSize = size * 1.2f;
  flash->endSize = size * 2;
  flash->startColor = Fade(kYellow, 0.9f);
  flash->endColor = Fade(kOrange);

  ParticleEffect* smoke = Make(root, "Smoke", "fx_smoke", kOrderSmoke);
  smoke->burst = 5;
  smoke->shape = Shape::Circle;
  smoke->radius = size * 0.4f;
  smoke->startSpeed = {size * 0.3f, size * 0.8f};
  smoke->drag = 1.5f;
  smoke->gravity = {0, 0.3f};
  smoke->particleLifetime = 0.9f;
  smoke->lifetimeMin = 0.6f;
  smoke->startSize = {size * 0.5f, size * 0.7f};
  smoke->endSize = {size * 1.0f, size * 1.4f};
  smoke->startAngle = {0, 360};
  smoke->spin = {-40, 40};
  smoke->startColor = Fade(kSmoke, 0.75f);
  smoke->endColor = Fade(kDark);
  return parts;
}

// One ring grows from 0.5 to 1.3 units while sparkles rise from a circle of radius 0.4 around the
// same centre.
ParticleEffect* UpgradeSparkle(SceneObject& on) {
  ParticleEffect* ring = Make(on, "FxUpgradeSparkle", "fx_upgrade", kOrderRing);
  ring->burst = 1;
  ring->startSpeed = 0;
  ring->particleLifetime = 0.6f;
  ring->startSize = 0.5f;
  ring->endSize = 1.3f;
  ring->startColor = kYellow;
  ring->endColor = Fade(kOrange);

  ParticleEffect* sparkle = Make(ring->object(), "Sparkle", "fx_spark", kOrderSparkle);
  // Unlike the plain bursts, this part also emits over time: 50 a second for 0.3 seconds is about
  // 15 sparkles on top of the burst of 6.
  sparkle->duration = 0.3f;
  sparkle->emissionRate = 50;
  sparkle->burst = 6;
  sparkle->shape = Shape::Circle;
  sparkle->radius = 0.4f;
  sparkle->direction = 0;
  sparkle->startSpeed = {0.6f, 1.2f};
  sparkle->particleLifetime = 0.6f;
  sparkle->lifetimeMin = 0.35f;
  sparkle->startSize = {0.08f, 0.14f};
  sparkle->endSize = 0.02f;
  sparkle->spin = {-180, 180};
  sparkle->startColor = kWhite;
  sparkle->endColor = Fade(kYellow);
  sparkle->gravity = {0, 1.0f};  // rises up the screen
  return ring;
}

// Three glows a second, each living one second, overlap so that the aura has no gaps. The burst of
// one adds a glow at the start, before the rate has produced its first.
ParticleEffect* HellFireAura(SceneObject& on) {
  ParticleEffect* glow = MakeLooping(on, "FxHellFireAura", "fx_hellfire_glow", kOrderGlow, 3);
  glow->worldSpace = false;
  glow->burst = 1;
  glow->startSpeed = 0;
  glow->particleLifetime = 1.0f;
  glow->startSize = 1.3f;
  glow->endSize = 1.7f;
  glow->startAngle = {0, 360};
  glow->spin = {-20, 20};
  glow->startColor = Fade(kOrange, 0.55f);
  glow->endColor = Fade(kRed);

  // The embers keep world space, unlike the glow, so they drift up the screen even when the
  // tower's object is rotated.
  ParticleEffect* embers = MakeLooping(glow->object(), "Embers", "fx_spark", kOrderSpark, 12);
  embers->shape = Shape::Circle;
  embers->radius = 0.45f;
  embers->startSpeed = {0.1f, 0.3f};
  embers->spread = 360;
  embers->gravity = {0, 0.8f};
  embers->particleLifetime = 0.8f;
  embers->lifetimeMin = 0.5f;
  embers->startSize = {0.05f, 0.09f};
  embers->endSize = 0.02f;
  embers->startColor = kYellow;
  embers->endColor = Fade(kRed);
  return glow;
}

// Sets the looping fields by hand instead of calling MakeLooping, because playOnAwake has to stay
// off: the jet must wait for Play.
ParticleEffect* FlameJet(SceneObject& on, float length) {
  ParticleEffect* p = Make(on, "FxFlameJet", "fx_fire", kOrderFire);
  p->worldSpace = false;  // the cone turns with the nozzle
  p->loop = true;
  p->duration = 1;
  p->emissionRate = 60;
  p->shape = Shape::Cone;
  p->coneAngle = 24;
  p->radius = 0.04f;
  p->particleLifetime = 0.35f;
  p->lifetimeMin = 0.28f;
  // Speed is length divided by lifetime, varied by a tenth either way: for 1.6 that is about 4.1
  // to 5.0 units a second. The 0.35 is the particleLifetime above, so the two have to change
  // together or the jet no longer matches `length`.
  p->startSpeed = {length / 0.35f * 0.9f, length / 0.35f * 1.1f};
  p->drag = 0.5f;
  p->startSize = {0.12f, 0.18f};
  p->endSize = {length * 0.3f, length * 0.4f};
  p->startColor = kWhite;
  p->endColor = Fade(kRed);
  p->alignToVelocity = true;
  return p;
}

ParticleEffect* SlowPulse(SceneObject& on, float radius) {
  ParticleEffect* ring = Make(on, "FxSlowPulse", "fx_ring", kOrderRing);
  ring->worldSpace = false;
  ring->burst = 1;
  ring->startSpeed = 0;
  ring->particleLifetime = 0.6f;
  ring->startSize = 0.2f;
  // Sizes are full widths, hence twice the radius: a pulse of radius 1.2 ends 2.4 units wide.
  ring->endSize = radius * 2;
  ring->startColor = Fade(kIce, 0.9f);
  ring->endColor = Fade(kCyan);

  ParticleEffect* crystals = Make(ring->object(), "Crystals", "fx_frost", kOrderFrost);
  crystals->burst = 8;
  crystals->shape = Shape::Circle;
  crystals->radius = 0.2f;
  crystals->startSpeed = {radius * 1.2f, radius * 1.8f};
  crystals->drag = 2.5f;
  crystals->particleLifetime = 0.6f;
  crystals->lifetimeMin = 0.4f;
  crystals->startSize = {0.12f, 0.18f};
  crystals->endSize = 0.06f;
  crystals->startAngle = {0, 360};
  crystals->spin = {-180, 180};
  crystals->startColor = kIce;
  crystals->endColor = Fade(kCyan);
  return ring;
}

// The glow is gone after 0.18 seconds while its child sparks last up to 0.3, so the end of the
// effect depends on the sparks.
ParticleEffect* LightningSparks(SceneObject& on) {
  ParticleEffect* glow = Make(on, "FxLightningSparks", "fx_glow", kOrderGlow);
  glow->burst = 1;
  glow->startSpeed = 0;
  glow->particleLifetime = 0.18f;
  glow->startSize = 0.5f;
  glow->endSize = 0.8f;
  glow->startColor = Fade(kIce, 0.9f);
  glow->endColor = Fade(kCyan);
  Sparks(glow->object(), "Sparks", 10, {2.0f, 4.0f}, kWhite, Fade(kYellow));
  return glow;
}

// Without an effect set this does nothing. The pointer is cleared before the object is destroyed,
// so a further update cannot ask for the destruction twice.
void DestroyWhenStopped::Update() {
  if (effect && !effect->IsAlive()) {
    effect = nullptr;
    engine().Destroy(&object());
  }
}

// The caller must not hold on to the returned object, since it goes away when the effect ends.
// Recipes given here should be one-shot: a looping one stays alive until something stops it.
SceneObject* Spawn(Engine& engine, Vec3 at, float angle, const std::function<ParticleEffect*(SceneObject&)>& recipe) {
  SceneObject* root = engine.CreateObject("Fx");
  root->SetLocalPosition(at);
  root->SetLocalAngle(angle);
  ParticleEffect* p = recipe(*root);
  if (!p) {
    engine.Destroy(root);
    return root;
  }
  // Play has to come before the watcher is added: an effect that has not started yet would look
  // finished, and its object would be destroyed at the first update.
  p->Play();
  // Added after the effects, so it looks at them once they have stepped this frame.
  root->AddComponent<DestroyWhenStopped>()->effect = p;
  return root;
}

}  // namespace bm::fx
