// What the player sees and hears, as data on scene objects: text labels, sprites and sound
// clips (the Animator lives in animator.h and comes along with this header).
// Backends draw and play them; the game only sets their fields.
#pragma once

#include <map>
#include <string>

#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/component.h"

namespace bm {

// A sound, named by its clip id; an empty name is no sound.
struct AudioClip {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const AudioClip&) const = default;
};

// A text label in the world or on the screen layer.
class TextLabel : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 0.3f;  // world units of the line height
  int sortingOrder = 10;
  enum class Align { Center, Left, Right };
  Align align = Align::Center;  // horizontal placement of the line around the object's position
  bool outline = true;          // a dark rim keeps light text readable on any ground
  float maxWidth = 0;           // world units (before scale); a longer line is drawn smaller to fit; 0: no limit
  bool wrap = false;            // a line longer than maxWidth first breaks at its spaces, then shrinks
};

// A picture by sprite name, tinted by colour.
class SpriteRenderer : public Component {
 public:
  std::string sprite;
  Color color{1, 1, 1, 1};
  int sortingOrder = 0;
  bool flipX = false, flipY = false;
  Vec2 size{0, 0};  // world units before the object's scale; 0 keeps the picture's own size
};

}  // namespace bm
