// SwipeMap1: drag, fling and spring-back of the map list along one axis.
#pragma once

#include "engine/component.h"
#include "engine/scene_object.h"

namespace bm {

enum class StypeSwipe { Horizontal = 0, Vertical = 1 };

class SwipeMap1 : public Component {
 public:
  StypeSwipe stypeSwipe = StypeSwipe::Horizontal;
  float speed = 6;  // spring-back rate: the list covers frame time x speed of the way to its rest marker per frame
  float force = 40;  // fling: the list's speed (units a second) per world unit the pointer moved in its last frame
  SceneObject* selectMapObject = nullptr;  // the list, with its 2D body
  SceneObject* posAnchorLeft = nullptr;    // hard limits (lower, upper) of the list's coordinate
  SceneObject* posAnchorRight = nullptr;
  SceneObject* posMoveLeft = nullptr;  // rest positions (lower, upper) the list springs back to
  SceneObject* posMoveRight = nullptr;
  // Desktop scrolling: arrow keys move the list this many world units a second while held, a wheel
  // step moves it wheelStep units and Page Up / Page Down a whole page (both glide there).
  float keyScrollSpeed = 8;
  float wheelStep = 0.8f;
  float pageStep = 6;

  float xFloat = 0, yFloat = 0;  // grab offset: pointer coordinate minus list coordinate
  int touchIndex = 0;            // touches seen last frame (a held mouse counts as one)

  void Update() override;
  void ScrollMapTouchX();
  void ScrollMapTouchY();
  void ScrollMapX();
  void ScrollMapY();
  void CheckPosMapX();
  void CheckPosMapY();
  void CheckPosAnchorX();
  void CheckPosAnchorY();
  void MoveFlowPos(SceneObject* posTarget);


 private:
  void Scroll(int axis, bool countTouches);
  void DesktopScroll(int axis);
  float glide_ = 0;  // what is left of a wheel or page scroll, in world units along the axis
  float lastMotion_[2] = {0, 0};  // pointer motion of the last held frame that moved, in world units
};

}  // namespace bm
