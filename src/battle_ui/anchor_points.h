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
  // Under a screen camera that keeps the reference width in view (ScreenFit), narrower screens
  // need no squeeze: the stretch never goes below 1.
  bool keepReferenceWidth = false;

  void Start() override;
  // Undoes the stretch made for the old screen and makes the new one, keeping any move since.
  void OnScreenResize(Vec2 oldSize, Vec2 newSize) override;

  // The stretch factor for a screen of w x h pixels: 1 on the reference screen, above 1 when wider.
  float Stretch(float w, float h) const;

 private:
  // Moves and scales the object for a change of stretch from `from` to `to`; `first` at the start.
  void Restretch(float from, float to, bool first);
};

}  // namespace bm
