// Hotkeys: the battle's keyboard shortcuts, pressed as taps on the buttons they stand for, and
// the help overlay that lists them.
#pragma once

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/input.h"
#include "engine/scene_object.h"

namespace bm {

// One shortcut: the keys, how the help names them, what it does, and the button it presses.
struct Hotkey {
  std::vector<Key> keys;
  std::string keyText;
  std::string action;
  std::string button;  // object name; empty: not a button (the help itself, or a window key)
  bool hold = false;   // the press stays down and follows the mouse until the next click (buy cards)
};

// Every shortcut of the battle, in the help's order.
const std::vector<Hotkey>& BattleHotkeys();

class Hotkeys : public Component {
 public:
  static constexpr const char* kHelpName = "HelpOverlay";

  Camera* cameraButton = nullptr;  // the screen camera the buttons are pressed through
  SceneObject* canvas = nullptr;   // the help overlay is built under it
  SceneObject* helpOverlay = nullptr;

  void Start() override;
  void Update() override;

  // Presses the named button as a pointer tap would, where the screen camera shows it; false (and
  // nothing pressed) when it is hidden, off screen or under another button.
  bool PressButton(const std::string& name, bool hold);
  void ToggleHelp();

 private:
  void BuildHelp();
  int holdCheckIn_ = -1;  // frames until a buy key's hold is checked for a picked-up card
};

}  // namespace bm
