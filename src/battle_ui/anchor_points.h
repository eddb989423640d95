// AnchorPoints: adapts one object of the battle screen to screens wider or narrower than 854 x 480.
#pragma once

#include "engine/component.h"

namespace bm {

enum class TypeAnchor { ScaleX = 0, Scale = 1, PointAnchor = 2, PointAnchorReverse = 3, ScaleAndPointAnchor = 4, ScaleAndPointAnchorX = 5 };

class AnchorPoints : public Component {
 public:
  TypeAnchor typeAnchor = TypeAnchor::PointAnchor;
  float disCameraView = 28.79111f;  // x of the vertical line about which positions stretch
  float widthDefault = 854;
  float heightDefault = 480;
  float heighSprite = 4.48f;  // height used by the vertical correction

  void Start() override;

  // The stretch factor for a screen of w x h pixels: 1 on the reference screen, above 1 when wider.
  float Stretch(float w, float h) const;
};

}  // namespace bm
