// FireCreackerCalledFirst: the placement object that follows the pointer and puts a bought tower down.
#pragma once

#include <functional>
#include <string>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/layers.h"
#include "engine/math.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {

class FireCreackerCalledFirst : public Component {
 public:
  using CheckMoveObj = std::function<void()>;

  // Towers put down since the program started; never reset, so names keep counting across battles.
  static inline int numberFireCracker = 0;
  // Tag of the placement object while it is dragged (the camera does not pan under a drag).
  static inline const std::string kTagToBuy = "ToBuy";
  // Strictly more than this distance between press and release is needed to put a tower down.
  static constexpr float kMinMoveDistance = 0.5f;

  // Designer-set fields.
  CheckMoveObj checkMoveObjDelegate;       // run once when a placement succeeds, before the tower is put down
  AudioClip clipPut{"put_fire_cracker"};
  SceneObject* fireCreackObject = nullptr;  // the tower, an inactive child
  SceneObject* fireCreackSphere = nullptr;  // the range preview circle, a child with a sprite
  float radius = 0.35f;                     // radius of the land and tower queries
  SceneObject* fireCreackEffect = nullptr;  // put-down effect, an inactive child
  LayerMask layerMaskForbid = Layers::MaskOf(layer::Map);  // the placeable-land layers (overlap required)
  int price = 0;  // what the tower costs: the drop asks the battle's price rule again (0: an item, free)

  // Run-time fields.
  Camera* camera = nullptr;
  bool check = false;  // land test of the latest frame
  Ref<SceneObject> land;
  bool isFist = true;
  Vec3 posAppear;
  Vec3 mousePosition;

  static constexpr Color kColorFree{1, 1, 1, 1};
  static constexpr Color kColorForbid{1, 0, 0, 1};

  void Awake() override;
  void Start() override;
  void Update() override;
  // The per-frame decision for the pointer at posMouse (world, z = 0): tint, and on release put down or cancel.
  virtual void CallFireCreack(Vec3 posMouse);

  // No tower shape (2D or 3D, layer "FireCreacker") within radius of the object, other than its own.
  bool IsSpotClear() const;
  // At least one placeable-land shape overlaps the circle of radius around the object.
  bool IsOnLand() const;

 protected:
  void CallSoundPlaySingle(const AudioClip& c);
  // The map camera: "CameraZoomMove" under the main camera when present, else the main camera.
  Camera* FindMapCamera() const;
  // Hides the land overlay, brings the tutorial hand back after a drop off the land, destroys this object.
  void EndDrag();
};

// What a buy button needs to wrap a tower template into a placement object.
struct PlacementLook {
  float radius = 0.35f;          // the placement queries' radius
  float sphereDiameter = 3;      // the range preview circle's diameter in world units
  AudioClip clipPut{"put_fire_cracker"};
  int price = 0;                 // the tower's placing price, asked again at the drop
};

// Builds a placement object at position under parent carrying an inactive copy of towerTemplate,
// a range preview circle and an inactive put-down effect. nullptr when the template is unknown.
SceneObject* CreatePlacementObject(Engine& engine, const std::string& towerTemplate, Vec3 position,
                                   SceneObject* parent, const PlacementLook& look);

}  // namespace bm
