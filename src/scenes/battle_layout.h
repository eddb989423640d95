// The battle screen's layout: data/layout.json read into LayoutData, and the screen built from it
// under "Canvas" on the screen layer, wired into the battle state and the battle-screen components.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle_ui/anchor_points.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/shape_renderer.h"

namespace bm {

class GameController;
class ButtonGame;
class UiGame;
class MenuButtonParameter;
class ButtonBuyBar;
class Hotkeys;

// One object of the screen, relative to its parent (the canvas for top-level nodes).
struct LayoutNode {
  std::string name;
  std::string pointer;  // where it sits in the file, for messages
  Vec3 pos;
  Vec2 scale{1, 1};
  bool active = true;
  bool hasShape = false;
  ShapeRenderer::Kind shapeKind = ShapeRenderer::Kind::Rect;
  Vec2 shapeSize{1, 1};
  Color shapeColor{1, 1, 1, 1};
  int shapeOrder = 0;
  std::string sprite;  // non-empty: a SpriteRenderer with this sprite
  bool hasText = false;
  std::string text;
  float fontSize = 0.3f;
  Color textColor{1, 1, 1, 1};
  int textOrder = 10;
  bool textWrap = false;  // too long for its plate: onto more lines before it shrinks
  bool hasButton = false;  // a tap box on the screen layer
  Vec2 buttonSize{1, 1};
  std::optional<TypeAnchor> anchor;
  std::optional<int> edge;  // a ScreenEdge::Edge: kept at the top or bottom edge, or stretched over the height
  bool animator = false;
  std::vector<LayoutNode> children;
};

struct LayoutData {
  std::string file;
  Vec2 reference{854, 480};
  float panelSpeed = 20;  // tower panel slide speed (percent of the way, or hundredths of a unit, per frame)
  std::vector<LayoutNode> nodes;
};

// What BuildBattleScreen made, for the scene, tools and tests.
struct BattleScreen {
  SceneObject* canvas = nullptr;
  SceneObject* controls = nullptr;  // the object carrying the battle-screen components
  ButtonGame* buttonGame = nullptr;
  UiGame* uiGame = nullptr;
  MenuButtonParameter* menuButtonParameter = nullptr;
  ButtonBuyBar* buyBar = nullptr;
  Hotkeys* hotkeys = nullptr;
  SceneObject* buttonPause = nullptr;
  SceneObject* buttonFaster = nullptr;
  SceneObject* buttonWave = nullptr;
  SceneObject* buttonSetting = nullptr;
  SceneObject* takeScreenShot = nullptr;
  SceneObject* wellcomClose = nullptr;
  SceneObject* youLose = nullptr;
  SceneObject* towerPanel = nullptr;
  std::array<SceneObject*, 8> buyButtons{};
  std::array<SceneObject*, 8> buyLabels{};
  std::map<std::string, SceneObject*, std::less<>> byName;  // every built object by its layout name

  SceneObject* Get(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  }
};

// The names the builder needs; a layout without any of them is refused.
const std::vector<std::string>& RequiredLayoutNames();

// Parses a layout file's text; on failure returns nothing and sets error to "<file>: <json pointer>: <reason>".
std::optional<LayoutData> ParseLayout(const std::string& text, const std::string& file, std::string& error);
// Reads and parses a layout file.
std::optional<LayoutData> LoadLayout(const std::string& path, std::string& error);

// Builds the battle screen under a root "Canvas" on layer 5 "UI", fills the battle state's label and
// panel fields, and attaches and wires ButtonGame, UiGame, MenuButtonParameter and ButtonBuyBar on the
// object "ButtonGame" (created when absent). Cameras "CameraButton" and "Main Camera" are looked up.
BattleScreen BuildBattleScreen(Engine& engine, const LayoutData& layout, GameController& gc);

}  // namespace bm
