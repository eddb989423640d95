// What the player sees and hears, as data on scene objects: text labels, sprites, animation
// flags and sound clips. Backends draw and play them; the game only sets their fields.
#pragma once

#include <map>
#include <string>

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

// Named animation flags and integers; clips read them.
class Animator : public Component {
 public:
  void SetInteger(const std::string& name, int value) { ints_[name] = value; }
  int GetInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
  }
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }

 private:
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, bool, std::less<>> bools_;
};

}  // namespace bm
