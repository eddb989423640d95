// Ready-made particle effects of the battle: flashes, sparks, explosions, trails, status auras.
//
// Each recipe adds a child object to `on` carrying a configured ParticleEffect (a few have
// more effects on grandchildren; Play/Stop/IsAlive on the returned one reach them all) and
// returns it. One-shot effects wait for Play; looping ambient ones (trails, burning, frost,
// aura) play as soon as their object starts. Sizes are world units; "up" is the object's up.
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/particle_effect.h"

namespace bm {
class Engine;
class SceneObject;
}  // namespace bm

namespace bm::fx {

// Sorting orders inside the particle band (40-49), back to front.
inline constexpr int kOrderGlow = 40;
inline constexpr int kOrderSmoke = 41;
inline constexpr int kOrderFrost = 42;
inline constexpr int kOrderFire = 43;
inline constexpr int kOrderDebris = 44;
inline constexpr int kOrderFlash = 45;
inline constexpr int kOrderSpark = 46;
inline constexpr int kOrderRing = 47;
inline constexpr int kOrderSparkle = 48;

// A short star-shaped flash at a barrel tip, pointing up; follows the barrel.
ParticleEffect* MuzzleFlash(SceneObject& on, float size = 0.35f);
// A spray of bright sparks where a bullet hits.
ParticleEffect* HitSparks(SceneObject& on);
// Flash, fireball puffs, smoke and sparks filling about `radius`.
ParticleEffect* Explosion(SceneObject& on, float radius);
// Grey smoke left behind a flying rocket (world space, looping).
ParticleEffect* SmokeTrail(SceneObject& on);
// Flickering flames on a burning enemy of about `size` (looping).
ParticleEffect* BurnFlames(SceneObject& on, float size = 0.5f);
// Drifting ice crystals on a slowed enemy of about `size` (looping).
ParticleEffect* FrostMist(SceneObject& on, float size = 0.5f);
// Pieces of a destroyed enemy of about `size` flying apart, with smoke.
ParticleEffect* DeathBurst(SceneObject& on, float size = 0.5f);
// Rising sparkles and a chevron ring when a tower levels up.
ParticleEffect* UpgradeSparkle(SceneObject& on);
// A red-orange glow with rising embers while a tower's hell fire is ready (looping).
ParticleEffect* HellFireAura(SceneObject& on);
// The flame tower's cone of fire, `length` long, pointing up; loops while played.
ParticleEffect* FlameJet(SceneObject& on, float length = 1.6f);
// An icy ring spreading to `radius` with a few crystals, one per slowing pulse.
ParticleEffect* SlowPulse(SceneObject& on, float radius = 1.2f);
// A burst of blue-white sparks and a glow where a lightning bolt strikes.
ParticleEffect* LightningSparks(SceneObject& on);

// Destroys its object once the effect on it (children included) has stopped.
class DestroyWhenStopped : public Component {
 public:
  ParticleEffect* effect = nullptr;
  void Update() override;
};

// A one-shot effect on a fresh root object at `at`: built by `recipe`, played at once and
// destroyed when it is over. Returns the object.
SceneObject* Spawn(Engine& engine, Vec3 at, float angle, const std::function<ParticleEffect*(SceneObject&)>& recipe);

}  // namespace bm::fx
