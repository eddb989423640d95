// AnchorPoints: one stretch or shift of the object's scale and position when it starts.
#include "battle_ui/anchor_points.h"

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

float AnchorPoints::Stretch(float w, float h) const {
  const float d = widthDefault * h;
  const float k = d != 0 ? (heightDefault * w) / d : 1.0f;  // an empty screen leaves the layout alone
  return keepReferenceWidth && k < 1 ? 1.0f : k;
}

void AnchorPoints::Start() {
  const Vec2 screen = engine().screenSize;
  Restretch(1, Stretch(screen.x, screen.y), true);
}

void AnchorPoints::OnScreenResize(Vec2 oldSize, Vec2 newSize) {
  Restretch(Stretch(oldSize.x, oldSize.y), Stretch(newSize.x, newSize.y), false);
}

// Each adaptation is linear in the stretch k, so going from one k to another is the ratio of the
// two applied to the object as it stands now.
void AnchorPoints::Restretch(float from, float to, bool first) {
  if (from == 0 || (to == from && !first)) return;
  SceneObject& o = object();
  const float ratio = to / from;
  auto stretchX = [&] {
    Vec3 p = o.position();
    p.x = ratio * (p.x - disCameraView) + disCameraView;
    o.SetPosition(p);
  };
  auto scaleXY = [&] {
    const Vec3 s = o.localScale();
    o.SetLocalScale({s.x * ratio, s.y * ratio, s.z});
  };
  switch (typeAnchor) {
    case TypeAnchor::ScaleX: {
      const Vec3 s = o.localScale();
      o.SetLocalScale({s.x * ratio, s.y, s.z});
      break;
    }
    case TypeAnchor::Scale:
      scaleXY();
      break;
    case TypeAnchor::PointAnchor:
      stretchX();
      break;
    case TypeAnchor::PointAnchorReverse: {
      // x = (x0 - c) / k + c + 0.2: the start adds the 0.2 once, a resize keeps it.
      Vec3 p = o.position();
      if (to != 0) p.x = (p.x - disCameraView - (first ? 0 : 0.2f)) * from / to + disCameraView + 0.2f;
      o.SetPosition(p);
      break;
    }
    case TypeAnchor::ScaleAndPointAnchor:
      stretchX();
      scaleXY();
      break;
    case TypeAnchor::ScaleAndPointAnchorX: {
      stretchX();
      Vec3 p = o.position();
      p.y += (to - from) * -heighSprite * 0.5f;  // the start's (1 - k) * h / 2, from one k to the other
      o.SetPosition(p);
      scaleXY();
      break;
    }
    default:
      break;
  }
}

}  // namespace bm
