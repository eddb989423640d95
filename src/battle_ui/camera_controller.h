// The battle camera on the main camera's object: one-finger pan, two-finger pinch, the map bounds,
// the full zoom-out at start, the help hand on map 1 (CameraController) and the shell shake (VibrateCamera).
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

namespace bm {

class VibrateCamera : public Component {
 public:
  static constexpr int kSteps = 10;
  static constexpr float kAmplitude = 0.03f;
  static constexpr float kStepSeconds = 0.01f;
  static constexpr float kCoolDownSeconds = 1;

  SceneObject* transCameraVibrate = nullptr;  // the shaken object; this object when unset
  bool isVibrate = false;

  // Shakes unless a shake (or its cool-down) is under way.
  void ActionVibrate();
  void SetOffVibrate();
  Routine Vibrate();
};

class CameraController : public Component {
 public:
  static constexpr float kHandDelay = 0.5f;
  static constexpr float kMoveDelay = 0.1f;
  static constexpr float kBoundaryMargin = 0.1f;
  static constexpr float kCameraZ = -10;

  // Designer-set fields.
  float maxZoomSize = 5.12f;  // designed for a 4:3 screen, adapted to the screen at start
  float minZoomSize = 1;
  float pixelWidthMap = 1920;  // 100 pixels per world unit
  float pixelHeightMap = 1024;
  SceneObject* objHand = nullptr;           // the battle state's hand when unset
  SceneObject* buttonFireNormal = nullptr;  // "Button_BuyFireCreacker1" when unset
  SceneObject* cameraButton = nullptr;      // "CameraButton" when unset
  SceneObject* cameraZoom = nullptr;        // this object when unset
  VibrateCamera* vibrateCameraScript = nullptr;  // this object's shaker when unset
  // Screen-layer units (of the 2.4 reference half height) that the top bar and the buy bar cover:
  // the map may be panned that much further, so that its edges come out from under them.
  float coverTop = 0, coverBottom = 0;

  // Run-time fields.
  float screenWith = 0, screenHeigh = 0;
  float boudaryMapX = 0, boudaryMapY = 0;
  Camera* cameraView = nullptr;
  bool isMoveCamera = false;
  Vec3 positionMouseDown;
  bool isClickDown = false;
  float distanTouchBegan = 0, distanTouchMove = 0;
  float zoom = 0;

  void Start() override;
  // The full view follows the new screen shape; the zoom keeps its share of the full view.
  void OnScreenResize(Vec2 oldSize, Vec2 newSize) override;
  void Update() override;

  // Puts the map camera back to its full view.
  void SetDefaultCamera();
  void SetPositionHand();
  void CheckMoveCamera();

  // The per-frame pieces, public for the battle's tools.
  void DragStep();
  void PinchStep();
  void BoundaryStep();

 private:
  Camera* ButtonCamera() const;
  Vec3 MapWorldPoint(Vec2 screen) const;
  float FingerDistance() const;  // the two fingers apart, in the screen camera's world units
};

}  // namespace bm
