// The air strike: FlyCallFirst (dragging it onto the map), Fly (the plane), CartrigdeFly (its shells),
// and the Shadow / ShadowFly followers that keep shadow sprites offset from flying objects.
#pragma once

#include <vector>

#include "engine/layers.h"
#include "engine/physics2d.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "towers/fire_creacker_called_first.h"
#include "towers/fire_straight.h"

namespace bm {

// The air strike's placement object. Its `checkMoveObjDelegate` (inherited, so the buy bar's
// ResetPersendFly wiring reaches it) runs on a real drop; `fireCreackObject` is the plane.
class FlyCallFirst : public FireCreackerCalledFirst {
 public:
  static constexpr float kMapBackgroundHeigh = 5.12f;
  static inline const std::string kTutorialPlaneName = "PhaoMayBay";

  float mapBackgroundHeigh = kMapBackgroundHeigh;  // half the map height, the map centred on the origin

  void Start() override;
  void CallFireCreack(Vec3 posMouse) override;
  // A point on a map edge from which the plane flies across towards p.
  Vec3 PosFlightAppear(Vec3 p) const;
};

class Fly : public Component {
 public:
  static constexpr float kLifeSeconds = 18;      // the plane switches off this long after it starts
  static constexpr float kAfterLastSeconds = 5;  // ... or this long after its last shell
  static inline const std::string kLogAllOut = "Het ten lua";

  Vec3 posWhenClickUp;  // the target point
  // Designer-set fields.
  AudioClip clipFlyFly{"fly_fly"};
  float minDistan = -0.6f;  // per-axis scatter of each shell's aim
  float maxDistan = 0.8f;
  float speedMoveFlight = 3;
  float sphereFireFlight = 1.5f;
  float speedMoveCartrigdeFlight = 4;
  float damageCartrigdeFlight = 60;
  float timePluseCartrige = 0.15f;
  std::vector<SceneObject*> cartrigdeFlightObject;  // inactive children carrying CartrigdeFly, released in order

  // Run-time fields.
  int countCartrigded = 0;
  float t = 0;  // game-clock time of the next allowed release
  bool isUpdate = false;

  void Start() override;
  void Update() override;
  Vec3 RandomTargetToCartrigde(Vec3 p) const;
  void SetOffThis();
};

class CartrigdeFly : public CartrigdeRocket {
 public:
  static constexpr float kArriveDistance = 0.2468f;
  static constexpr float kEfxSeconds = 20;

  Vec3 posTarget;
  // Designer-set fields.
  AudioClip clipBombRocket{"bomb_rocket"};
  SceneObject* efxCartrigdeFly = nullptr;  // the explosion effect, an inactive child
  float radius = 0.6f;
  LayerMask layerEnemy = Layers::MaskOf(layer::Enemy);

  // Run-time fields.
  std::vector<Ref<Collider2D>> lisEnemy;

  void Start() override {}
  void Update() override;
  void SetOffEfx();

 private:
  SceneObject* efxHome_ = nullptr;  // where the effect goes back to
  void Explode();
};

// Keeps `shadow` at the position of `parent` minus `posShadow`, every frame.
class Shadow : public Component {
 public:
  SceneObject* parent = nullptr;
  SceneObject* shadow = nullptr;
  Vec3 posShadow;
  void Update() override;
};

// Places `shadow` once, 0.1 s of game clock after it starts.
class ShadowFly : public Component {
 public:
  static constexpr float kDelay = 0.1f;
  SceneObject* parent = nullptr;
  SceneObject* shadow = nullptr;
  Vec3 posShadow;
  void Start() override;
  void SetPosShadow();
};

}  // namespace bm
