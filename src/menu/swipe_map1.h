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
  // Keys and the wheel scroll by this many world units a second while held (a wheel step counts as 0.1 s).
  float keyScrollSpeed = 9;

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

  // A push along the axis from the desktop's keys or wheel, in world units this frame (set by the menu).
  float keyPush = 0;

 private:
  void Scroll(int axis, bool countTouches);
  float lastMotion_[2] = {0, 0};  // pointer motion of the last held frame that moved, in world units
};

}  // namespace bm
