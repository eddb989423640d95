// CameraController and VibrateCamera: panning, pinching, bounds, the start zoom-out, the map-1 hand, the shake.
#include "battle_ui/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/screen_fit.h"
#include "battle_ui/tutorial.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/picking.h"
#include "engine/random.h"
#include "towers/fire_creacker_called_first.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// Turns touches into panning and zooming of the map camera, and shakes an object on request. Start
// derives the map's half extents and the full-view size that the later steps rely on. While
// panning is allowed, Update runs PinchStep, DragStep and then BoundaryStep, which pulls whatever
// the first two did back inside the limits; during the tutorial it pins the full view instead.
// Dragging depends on isClickDown, which a pinch clears, and on positionMouseDown, the map point
// kept under the finger. VibrateCamera's isVibrate suspends dragging but not pinching.
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::string Format(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}

bool IsRelease(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

// Moves from toward to by at most maxStep (x and y only).
Vec2 MoveTowards(Vec2 from, Vec2 to, float maxStep) {
  const Vec2 d = to - from;
  const float len = d.Length();
  // Within one step the target itself is returned, so the move never overshoots. Otherwise the
  // direction is scaled: from (0, 0) to (3, 4) with maxStep 2 the length is 5 and the result (1.2,
  // 1.6).
  if (len <= maxStep || len == 0) return to;
  return from + d * (maxStep / len);
}

}  // namespace

// ---------------------------------------------------------------- VibrateCamera

void VibrateCamera::ActionVibrate() {
  if (isVibrate) return;
  StartRoutine(Vibrate());
}

void VibrateCamera::SetOffVibrate() { isVibrate = false; }

Routine VibrateCamera::Vibrate() {
  isVibrate = true;
  SceneObject* shaken = transCameraVibrate ? transCameraVibrate : &object();
  // Every step offsets this saved position, so the random shifts do not add up, and the last line
  // can restore it exactly.
  const Vec3 p = shaken->localPosition();
  for (int i = 0; i < kSteps; ++i) {
    shaken->SetLocalPosition(p + Vec3(Random::Range(-kAmplitude, kAmplitude), Random::Range(-kAmplitude, kAmplitude), 0));
    co_await WaitForSeconds(kStepSeconds);
  }
  CancelInvoke(&VibrateCamera::SetOffVibrate);
  // isVibrate stays true for another second after the ten steps of 0.01 s. Until then
  // ActionVibrate ignores new calls and the camera cannot be dragged.
  Invoke(&VibrateCamera::SetOffVibrate, kCoolDownSeconds);
  shaken->SetLocalPosition(p);
}

// ---------------------------------------------------------------- CameraController

void CameraController::Start() {
  GameController* gc = GameController::instan;
  if (gc && IsTutorialMap(gc->mapIndex)) {
    // Update allows no panning while isOffHand is false, so on this map the view stays put until
    // other code sets it.
    gc->isOffHand = false;
    Invoke(&CameraController::SetPositionHand, kHandDelay);
  } else if (gc) {
    gc->isOffHand = true;
  }
  screenWith = engine().screenSize.x;
  screenHeigh = engine().screenSize.y;
  // Half the map's width in world units at 100 pixels per unit: 1920 gives 9.6, and the height of
  // 1024 gives 5.12. The map is taken as centred on the origin.
  boudaryMapX = pixelWidthMap / 200;
  boudaryMapY = pixelHeightMap / 200;
  // A wider screen than 4:3 shows more width, so the full view needs less height.
  if (screenWith > 0 && screenHeigh > 0) maxZoomSize = maxZoomSize / ((3 * screenWith) / (4 * screenHeigh));
  Invoke(&CameraController::CheckMoveCamera, kMoveDelay);
  if (!cameraZoom) cameraZoom = &object();
  if (!vibrateCameraScript) vibrateCameraScript = object().GetComponent<VibrateCamera>();
  if (!cameraButton) cameraButton = engine().Find("CameraButton");
  cameraView = cameraZoom->GetComponent<Camera>();
  // Needs the adapted maxZoomSize. At 16:9 it is 5.12 / 1.333 = 3.84, which shows the same half
  // width, about 6.83, as 5.12 does at 4:3.
  if (cameraView) cameraView->orthographicSize = maxZoomSize;
}

void CameraController::OnScreenResize(Vec2 oldSize, Vec2 newSize) {
  if (oldSize.x <= 0 || oldSize.y <= 0 || newSize.x <= 0 || newSize.y <= 0) return;
  const float oldMax = maxZoomSize;
  // Takes the old screen's correction out before putting the new one in: going from 16:9 to 4:3,
  // 3.84 * 1.333 / 1 gives 5.12 again.
  maxZoomSize = maxZoomSize * ((3 * oldSize.x) / (4 * oldSize.y)) / ((3 * newSize.x) / (4 * newSize.y));
  screenWith = newSize.x;
  screenHeigh = newSize.y;
  if (!cameraView || !cameraZoom || oldMax <= 0) return;
  // A view at 1.92 of 3.84 becomes 2.56 of 5.12. BoundaryStep then has to run, because the limits
  // depend on both the zoom and the screen shape.
  cameraView->orthographicSize = std::min(cameraView->orthographicSize * maxZoomSize / oldMax, maxZoomSize);
  BoundaryStep();
}

void CameraController::SetDefaultCamera() {
  Log::Write("SetDefaultCamera");
  SceneObject* zoomObject = cameraZoom ? cameraZoom : &object();
  zoomObject->SetLocalPosition({0, 0, kCameraZ});
  // The fallbacks let this work even before Start has filled in cameraZoom and cameraView.
  Camera* view = cameraView ? cameraView : zoomObject->GetComponent<Camera>();
  if (view) view->orthographicSize = maxZoomSize;
}

void CameraController::SetPositionHand() {
  if (!objHand && GameController::instan) objHand = GameController::instan->objHand;
  if (!buttonFireNormal) buttonFireNormal = engine().Find("Button_BuyFireCreacker1");
  if (!objHand || !buttonFireNormal) return;
  objHand->SetPosition(buttonFireNormal->position());
  Log::Write(" Pos ButtonNormal " + Format(buttonFireNormal->position()) + " Pos Obj Hand: " + Format(objHand->position()));
  objHand->SetActive(true);
}

void CameraController::CheckMoveCamera() { isMoveCamera = true; }

Camera* CameraController::ButtonCamera() const { return cameraButton ? cameraButton->GetComponent<Camera>() : nullptr; }

Vec3 CameraController::MapWorldPoint(Vec2 screen) const {
  return cameraView ? cameraView->ScreenToWorldPoint({screen.x, screen.y, 0}) : Vec3{};
}

// Needs two touches. It measures through the screen camera because the map camera's scale changes
// during the pinch, which would feed the zoom back into its own measure.
float CameraController::FingerDistance() const {
  const Input& in = engine().input;
  Camera* ui = ButtonCamera();
  const Vec2 a = in.GetTouch(0).position, b = in.GetTouch(1).position;
  if (!ui) return Vec2::Distance(a, b);  // no screen camera: pixels, still a consistent measure
  return Vec2::Distance(ui->ScreenToWorldPoint({a.x, a.y, 0}).xy(), ui->ScreenToWorldPoint({b.x, b.y, 0}).xy());
}

void CameraController::Update() {
  if (!cameraView || !cameraZoom) return;
  GameController* gc = GameController::instan;
  const bool tutorialMap = gc && IsTutorialMap(gc->mapIndex);
  if (tutorialMap && Tutorial::instan && Tutorial::instan->isTutorial) {
    // Held at home, position and zoom, so that every hand points where the player can tap.
    cameraZoom->SetLocalPosition({0, 0, kCameraZ});
    cameraView->orthographicSize = maxZoomSize;
    return;
  }
  const Input& in = engine().input;
  const bool setting = ButtonGame::instan && ButtonGame::instan->isSetting;
  const bool handDown = !gc || gc->isOffHand;
  if (!setting && isMoveCamera && handDown) {
    // Clearing isClickDown here means that a finger still down after a tower was placed does not
    // pan; DragStep waits for a new touch to begin.
    if (in.touchCount() == 0 || engine().FindWithTag(FireCreackerCalledFirst::kTagToBuy)) {
      // Nothing to pan, or a tower is being dragged: the anchor just follows the pointer.
      positionMouseDown = MapWorldPoint(in.pointerPosition());
      isClickDown = false;
    } else {
      PinchStep();
      if (!vibrateCameraScript || !vibrateCameraScript->isVibrate) DragStep();
    }
    BoundaryStep();
    return;
  }
  if (in.PointerDown()) {
    Camera* ui = ButtonCamera();
    RaycastHit hit;
    // With panning off, a press still sets the anchor, unless it lands on something the screen
    // camera can hit.
    const bool onButton = ui && engine().picking().Raycast(ui->ScreenPointToRay(in.pointerPosition()), 1e6f, kAllLayers, hit);
    if (!onButton) positionMouseDown = MapWorldPoint(in.pointerPosition());
  }
}

void CameraController::DragStep() {
  const Input& in = engine().input;
  if (in.touchCount() != 1) return;
  const Touch& touch = in.GetTouch(0);
  if (touch.phase == TouchPhase::Began) {
    positionMouseDown = MapWorldPoint(touch.position);
    isClickDown = true;
  }
  if (isClickDown) {
    const Vec3 now = MapWorldPoint(touch.position);
    Vec3 p = cameraZoom->position();
    // The camera moves against the finger, which brings the anchor back under it, so the anchor
    // needs no update. With the anchor at x 2 and the finger now over 2.5, the camera goes 0.5 to
    // the left and the finger is over 2 again.
    p.x -= now.x - positionMouseDown.x;
    p.y -= now.y - positionMouseDown.y;
    if (Finite(p.xy())) cameraZoom->SetPosition(p);  // absurd finger positions leave the view as it was
  }
  if (IsRelease(touch.phase)) isClickDown = false;
}

void CameraController::PinchStep() {
  const Input& in = engine().input;
  if (in.touchCount() != 2) return;
  // When one finger lifts after a pinch, the other must not go on panning from an old anchor.
  isClickDown = false;
  const Touch& a = in.GetTouch(0);
  const Touch& b = in.GetTouch(1);
  if (a.phase == TouchPhase::Began || b.phase == TouchPhase::Began) distanTouchBegan = FingerDistance();
  if (a.phase != TouchPhase::Moved && b.phase != TouchPhase::Moved) return;

  const Vec2 m = (MapWorldPoint(a.position).xy() + MapWorldPoint(b.position).xy()) / 2;
  distanTouchMove = FingerDistance();
  // Spreading the fingers makes the view smaller, which zooms in: size 3 with the distance going
  // from 2 to 2.5 gives 2.5.
  zoom = cameraView->orthographicSize + (distanTouchBegan - distanTouchMove);
  if (!std::isfinite(zoom)) return;  // fingers at absurd positions measure no distance worth zooming by
  if (zoom >= maxZoomSize) {
    cameraView->orthographicSize = maxZoomSize;
    if (distanTouchMove < distanTouchBegan) {
      distanTouchBegan = distanTouchMove;  // spreading again zooms in at once
      return;
    }
  } else if (zoom <= minZoomSize) {
    // Taking the current distance as the new start drops the surplus spread. From size 1.2, going
    // from 2 to 2.5 would give 0.7, so the size stops at 1; closing to 2.4 then gives 1.1 at once.
    cameraView->orthographicSize = minZoomSize;
    if (distanTouchMove > distanTouchBegan) {
      distanTouchBegan = distanTouchMove;
      return;
    }
  }
  cameraView->orthographicSize = zoom;
  // Must be read after the size is set: the gap between m and m2 is how far the zoom alone shifted
  // the map under the fingers.
  const Vec2 m2 = (MapWorldPoint(a.position).xy() + MapWorldPoint(b.position).xy()) / 2;
  const bool zoomingIn = distanTouchBegan <= distanTouchMove;
  // Zooming in moves the camera towards m by that gap, which keeps the same map point between the
  // fingers. With the camera at 0, m at 4 and the size going from 4 to 3, m2 is 3; the camera
  // moves to 1 and the middle is at 4 again. Zooming out heads for the point mirrored through the
  // origin.
  const Vec2 target = zoomingIn ? m : -m;
  Vec3 p = cameraZoom->position();
  const Vec2 moved = MoveTowards(p.xy(), target, Vec2::Distance(m, m2));
  if (Finite(moved)) cameraZoom->SetPosition({moved.x, moved.y, p.z});
  distanTouchBegan = distanTouchMove;
}

// Needs cameraView and cameraZoom set; Update and OnScreenResize test them first.
void CameraController::BoundaryStep() {
  const float s = cameraView->orthographicSize;
  const float aspect = screenHeigh > 0 ? screenWith / screenHeigh : 1;
  Vec3 p = cameraZoom->position();
  // The camera may move by the part of the half map that the view does not show, less the margin.
  // At size 3 on 16:9 that is 9.6 - 5.33 - 0.1, about 4.17 to each side.
  const float xLimit = std::fabs(boudaryMapX - s * aspect) - kBoundaryMargin;
  if (p.x > std::fabs(xLimit)) p.x = std::fabs(xLimit);
  if (p.x < -xLimit) p.x = -xLimit;
  // The bars' cover in map units: the screen layer's half height shows s map units.
  const float perScreenUnit = s / ScreenHalfHeight({screenWith, screenHeigh});
  const float top = coverTop * perScreenUnit, bottom = coverBottom * perScreenUnit;
  if (2 * s - top - bottom >= 2 * boudaryMapY) {
    p.y = (top - bottom) / 2;  // the whole map height fits between the bars: centred between them
  } else {
    // Under a bar the edge may come all the way out to the bar; elsewhere it keeps the margin.
    const float reach = std::fabs(boudaryMapY - s), yLimit = reach - kBoundaryMargin;
    // With no bars and size 3, y stays within 2.02 of the centre. If reach is smaller than the
    // margin, yLimit turns negative, and fabs keeps the upper bound from falling below the lower
    // one, which std::clamp requires.
    p.y = std::clamp(p.y, bottom > 0 ? -reach - bottom : -yLimit, top > 0 ? reach + top : std::fabs(yLimit));
  }
  if (s >= maxZoomSize - 0.0001f) p.x = 0;  // fully zoomed out: always centred
  cameraZoom->SetPosition(p);
}

}  // namespace bm
