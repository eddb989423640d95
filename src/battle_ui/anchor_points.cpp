// AnchorPoints: one stretch or shift of the object's scale and position when it starts.
#include "battle_ui/anchor_points.h"

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

float AnchorPoints::Stretch(float w, float h) const {
  const float d = widthDefault * h;
  return d != 0 ? (heightDefault * w) / d : 1.0f;  // an empty screen leaves the layout alone
}

void AnchorPoints::Start() {
  SceneObject& o = object();
  const Vec2 screen = engine().screenSize;
  const float k = Stretch(screen.x, screen.y);
  auto stretchX = [&] {
    Vec3 p = o.position();
    p.x = k * (p.x - disCameraView) + disCameraView;
    o.SetPosition(p);
  };
  auto scaleXY = [&] {
    o.localScale.x *= k;
    o.localScale.y *= k;
  };
  switch (typeAnchor) {
    case TypeAnchor::ScaleX:
      o.localScale.x *= k;
      break;
    case TypeAnchor::Scale:
      scaleXY();
      break;
    case TypeAnchor::PointAnchor:
      stretchX();
      break;
    case TypeAnchor::PointAnchorReverse: {
      Vec3 p = o.position();
      if (k != 0) p.x = (p.x - disCameraView) / k + disCameraView + 0.2f;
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
      p.y += (heighSprite - k * heighSprite) * 0.5f;
      o.SetPosition(p);
      scaleXY();
      break;
    }
    default:
      break;
  }
}

}  // namespace bm
