// Fitting the battle screen to any window shape: the screen camera keeps the 854 x 480 reference
// width in view (so narrow and portrait windows scale the interface to their shorter side), and
// objects pinned to the top or bottom edge follow the extra height such windows show.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace bm {

inline constexpr float kReferenceHalfHeight = 2.4f;  // screen-layer units: 480 reference pixels
inline constexpr float kReferenceAspect = 854.0f / 480.0f;

// The screen camera's half height for a screen of this many pixels: the reference 2.4 on screens
// as wide as 854 x 480 or wider, more on narrower ones so that the reference width still fits.
float ScreenHalfHeight(Vec2 screenPixels);

// On the screen camera: sets its orthographic size for the screen, at the start and on every resize.
class ScreenFit : public Component {
 public:
  void Start() override;
  void OnScreenResize(Vec2 oldSize, Vec2 newSize) override;
};

// On a camera that shows a fixed reference picture (the menu): on screens narrower than the reference
// shape it draws into a centred band of the reference shape, so nothing parked above or below the
// picture comes into view; wider screens see more at the sides, as before.
class ScreenLetterbox : public Component {
 public:
  void Start() override;
  void OnScreenResize(Vec2 oldSize, Vec2 newSize) override;
};

// The viewport (fractions of the screen) of such a band for a screen of this many pixels.
Rect LetterboxViewport(Vec2 screenPixels);

// Keeps an object at its distance from the top or bottom edge of the screen layer (Top, Bottom),
// or stretches it over the whole height (Fill, for covers), as the visible height changes.
class ScreenEdge : public Component {
 public:
  enum class Edge { Top, Bottom, Fill };
  Edge edge = Edge::Top;

  void Start() override;
  void OnScreenResize(Vec2 oldSize, Vec2 newSize) override;

 private:
  void Refit(float fromHalfHeight, float toHalfHeight);
};

}  // namespace bm
