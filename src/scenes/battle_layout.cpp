// The battle screen's layout file: its parser with validation, and the builder of the screen.
//
// Sections: parser | builder | wiring
#include "scenes/battle_layout.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/data_reader.h"

#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/camera_controller.h"
#include "battle_ui/hotkeys.h"
#include "battle_ui/screen_fit.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/pause_banner.h"
#include "battle_ui/ui_game.h"
#include "engine/layers.h"
#include "engine/picking.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// Turns the battle screen's JSON text into a checked tree of nodes, builds one scene object per
// node, then hands pointers to those objects to the battle state and the control components. Data
// runs from LoadLayout or ParseLayout through ReadLayout and the recursive ReadNode into a
// LayoutData, and from there through BuildBattleScreen and BuildNode into a BattleScreen. Names
// link the two halves: the parser keeps them unique and complete, and the wiring looks objects up
// by them. The wiring uses some objects without a null check, so BuildBattleScreen expects a
// layout that has passed the parser.
constexpr float kScreenCentreX = 28.79111f;  // the screen layer's region of world space
// Sets both how many numbered names the parser demands and how many slots BuildBattleScreen fills,
// so buyButtons and buyLabels in BattleScreen need at least this many places.
constexpr int kBuyButtons = 8;

// ---------------------------------------------------------------- parser

[[noreturn]] void Fail(const std::string& pointer, const std::string& reason) { DataFail(pointer, reason); }

// The pointer of the document's root is an empty string, which would leave the error message
// without a place.
std::string Where(const std::string& pointer) { return pointer.empty() ? "(root)" : pointer; }

const char* TypeName(const Json& v) { return DataTypeName(v); }

// The integer test looks at how the number is stored, so 2.0 is refused just like 2.5.
int ReadOrder(const Json& v, const std::string& p) {
  if (!v.is_number_integer()) Fail(p, std::string("expected an integer, got ") + TypeName(v));
  return ReadInt(v, p, kOrderRange);
}

// The count is checked here so that the message can name the expected form, such as "[x, y] or [x,
// y, z]"; the single elements and their range are left to ReadFloats.
std::vector<float> ReadNumbers(const Json& v, const std::string& p, size_t minN, size_t maxN, const char* shape,
                               FloatRange range) {
  if (!v.is_array() || v.size() < minN || v.size() > maxN) Fail(p, std::string("expected ") + shape);
  return ReadFloats(v, p, minN, maxN, range);
}

// Channels run from 0 to 1, and a missing alpha means opaque: [1, 0.5, 0] gives {1, 0.5, 0, 1}.
Color ReadColor(const Json& v, const std::string& p) {
  std::vector<float> c = ReadNumbers(v, p, 3, 4, "[r, g, b] or [r, g, b, a]", {0, 1});
  return {c[0], c[1], c[2], c.size() > 3 ? c[3] : 1.0f};
}

Vec2 ReadSize(const Json& v, const std::string& p) {
  std::vector<float> s = ReadNumbers(v, p, 2, 2, "[width, height]", kSizeRange);
  return {s[0], s[1]};
}

// Refuses fields outside the allowed set, so that a misspelt key is not silently ignored.
void CheckKeys(const Json& j, const std::string& p, std::initializer_list<const char*> allowed) {
  // The type test has to come first: key() below works only on an object's iterator, and the
  // callers go on to look fields up with find(), where a wrong type would pass for a missing
  // field.
  if (!j.is_object()) Fail(Where(p), std::string("expected an object, got ") + TypeName(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known = known || it.key() == a;
    if (!known) Fail(p + "/" + it.key(), "unknown field");
  }
}

// The match is exact, including case. An unknown name gives nullopt instead of an error because
// only the caller knows the pointer to report.
std::optional<TypeAnchor> AnchorByName(const std::string& s) {
  static const std::pair<const char*, TypeAnchor> kNames[] = {
      {"ScaleX", TypeAnchor::ScaleX},
      {"Scale", TypeAnchor::Scale},
      {"PointAnchor", TypeAnchor::PointAnchor},
      {"PointAnchorReverse", TypeAnchor::PointAnchorReverse},
      {"ScaleAndPointAnchor", TypeAnchor::ScaleAndPointAnchor},
      {"ScaleAndPointAnchorX", TypeAnchor::ScaleAndPointAnchorX}};
  for (const auto& [name, value] : kNames)
    if (s == name) return value;
  return std::nullopt;
}

// Reads one node and, by recursion, its whole subtree. The names set is shared by all nodes of the
// file, so a name may occur once at any depth, and it later serves the check for required names.
// Optional fields that are absent leave the defaults of LayoutNode in place.
LayoutNode ReadNode(const Json& j, const std::string& p, std::set<std::string>& names) {
  CheckKeys(j, p, {"name", "pos", "scale", "active", "shape", "sprite", "text", "button", "anchor", "edge", "animator", "children"});
  LayoutNode n;
  // Kept so that CheckEndPanel, which runs after the whole tree is read, can still report where a
  // node stands in the file.
  n.pointer = p;
  auto name = j.find("name");
  if (name == j.end()) Fail(p + "/name", "missing");
  if (!name->is_string()) Fail(p + "/name", std::string("expected a string, got ") + TypeName(*name));
  n.name = name->get<std::string>();
  if (n.name.empty()) Fail(p + "/name", "must not be empty");
  // insert() reports in second whether the name was new. Uniqueness matters because BuildNode
  // files objects by name and the wiring finds them only that way.
  if (!names.insert(n.name).second) Fail(p + "/name", "duplicate object name \"" + n.name + "\"");
  if (auto it = j.find("pos"); it != j.end()) {
    std::vector<float> v = ReadNumbers(*it, p + "/pos", 2, 3, "[x, y] or [x, y, z]", kWorldRange);
    // With two numbers z becomes 0: [3, 1] gives {3, 1, 0}.
    n.pos = {v[0], v[1], v.size() > 2 ? v[2] : 0.0f};
  }
  if (auto it = j.find("scale"); it != j.end()) n.scale = ReadSize(*it, p + "/scale");
  if (auto it = j.find("active"); it != j.end()) {
    if (!it->is_boolean()) Fail(p + "/active", std::string("expected a boolean, got ") + TypeName(*it));
    n.active = it->get<bool>();
  }
  if (auto it = j.find("animator"); it != j.end()) {
    if (!it->is_boolean()) Fail(p + "/animator", std::string("expected a boolean, got ") + TypeName(*it));
    n.animator = it->get<bool>();
  }
  if (auto it = j.find("shape"); it != j.end()) {
    const std::string sp = p + "/shape";
    CheckKeys(*it, sp, {"kind", "size", "color", "order"});
    // Set by the mere presence of the block, so an empty "shape": {} still gives a shape, with the
    // default kind, size, colour and order.
    n.hasShape = true;
    if (auto k = it->find("kind"); k != it->end()) {
      // A kind that is not a string becomes empty text, matches no case and ends in the same error
      // as an unknown word.
      const std::string kind = k->is_string() ? k->get<std::string>() : "";
      if (kind == "rect") n.shapeKind = ShapeRenderer::Kind::Rect;
      else if (kind == "circle") n.shapeKind = ShapeRenderer::Kind::Circle;
      else if (kind == "outline") n.shapeKind = ShapeRenderer::Kind::RectOutline;
      else Fail(sp + "/kind", "expected \"rect\", \"circle\" or \"outline\"");
    }
    if (auto s = it->find("size"); s != it->end()) n.shapeSize = ReadSize(*s, sp + "/size");
    if (auto c = it->find("color"); c != it->end()) n.shapeColor = ReadColor(*c, sp + "/color");
    if (auto o = it->find("order"); o != it->end()) n.shapeOrder = ReadOrder(*o, sp + "/order");
  }
  if (auto it = j.find("sprite"); it != j.end()) {
    // The type test stands first because get<std::string>() throws the library's own error,
    // without this pointer, on any other type.
    if (!it->is_string() || it->get<std::string>().empty()) Fail(p + "/sprite", "expected a sprite name");
    n.sprite = it->get<std::string>();
  }
  if (auto it = j.find("text"); it != j.end()) {
    const std::string tp = p + "/text";
    CheckKeys(*it, tp, {"text", "size", "color", "order", "wrap"});
    n.hasText = true;
    if (auto t = it->find("text"); t != it->end()) {
      if (!t->is_string()) Fail(tp + "/text", std::string("expected a string, got ") + TypeName(*t));
      n.text = t->get<std::string>();
    }
    if (auto s = it->find("size"); s != it->end()) {
      n.fontSize = ReadFloat(*s, tp + "/size", kSizeRange);
    }
    if (auto c = it->find("color"); c != it->end()) n.textColor = ReadColor(*c, tp + "/color");
    if (auto o = it->find("order"); o != it->end()) n.textOrder = ReadOrder(*o, tp + "/order");
    if (auto w = it->find("wrap"); w != it->end()) {
      if (!w->is_boolean()) Fail(tp + "/wrap", std::string("expected a boolean, got ") + TypeName(*w));
      n.textWrap = w->get<bool>();
    }
  }
  if (auto it = j.find("button"); it != j.end()) {
    // The field's value is the size of the tap box itself; there is no separate on/off flag, so
    // leaving the field out is the way to have no button.
    n.hasButton = true;
    n.buttonSize = ReadSize(*it, p + "/button");
  }
  if (auto it = j.find("anchor"); it != j.end()) {
    // The inner assignment both stores the anchor and tests it: an unknown name yields an empty
    // optional and so fails. The string test before it keeps get() from throwing on another type.
    if (!it->is_string() || !(n.anchor = AnchorByName(it->get<std::string>())))
      Fail(p + "/anchor", "expected one of ScaleX, Scale, PointAnchor, PointAnchorReverse, ScaleAndPointAnchor, ScaleAndPointAnchorX");
  }
  if (auto it = j.find("edge"); it != j.end()) {
    const std::string e = it->is_string() ? it->get<std::string>() : "";
    // The edge is stored as a plain int and cast back to ScreenEdge::Edge in BuildNode, so both
    // places must keep to the same enum.
    if (e == "top") n.edge = static_cast<int>(ScreenEdge::Edge::Top);
    else if (e == "bottom") n.edge = static_cast<int>(ScreenEdge::Edge::Bottom);
    else if (e == "fill") n.edge = static_cast<int>(ScreenEdge::Edge::Fill);
    else Fail(p + "/edge", "expected \"top\", \"bottom\" or \"fill\"");
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) Fail(p + "/children", std::string("expected an array, got ") + TypeName(*it));
    // The pointer grows with the depth: the first child of the third top-level node is read under
    // "/nodes/2/children/0".
    for (size_t i = 0; i < it->size(); ++i) n.children.push_back(ReadNode((*it)[i], p + "/children/" + std::to_string(i), names));
  }
  return n;
}

// Searches depth first, a node before its children. The result points into the given vectors, so
// it holds only while the layout lives and its node lists stay unchanged.
const LayoutNode* FindNode(const std::vector<LayoutNode>& nodes, const std::string& name) {
  for (const LayoutNode& n : nodes) {
    if (n.name == name) return &n;
    if (const LayoutNode* c = FindNode(n.children, name)) return c;
  }
  return nullptr;
}

// The end panel's shape is relied on by the battle state: board with four text buttons, star row.
void CheckEndPanel(const LayoutNode& panel) {
  // Each count is checked before the children are indexed, here and below, so a short list ends in
  // an error with a pointer and not in an out-of-range read.
  if (panel.children.size() < 2) Fail(panel.pointer + "/children", "the end panel needs a board (child 0) and a star row (child 1)");
  const LayoutNode& board = panel.children[0];
  if (board.children.size() < 2)
    Fail(board.pointer + "/children", "the board needs its buttons (child 0) and the part hidden on a win (child 1)");
  const LayoutNode& buttons = board.children[0];
  if (buttons.children.size() != 4) Fail(buttons.pointer + "/children", "expected exactly 4 panel buttons");
  for (const LayoutNode& b : buttons.children) {
    if (!b.hasText) Fail(b.pointer, "a panel button needs a text label");
    if (!b.hasButton) Fail(b.pointer, "a panel button needs a tap box");
  }
  // Only a minimum is set for the stars, so a row may hold further children, while the button row
  // must have exactly four.
  const LayoutNode& stars = panel.children[1];
  if (stars.children.size() < 3) Fail(stars.pointer + "/children", "expected at least 3 stars");
}

// The order of the checks matters: the nodes are read first to collect their names, then the
// required names are compared, and only then is the end panel examined. A required object may sit
// at any depth, since the set holds nested names too.
LayoutData ReadLayout(const Json& j, const std::string& file) {
  CheckKeys(j, "", {"reference", "panelSpeed", "nodes"});
  LayoutData d;
  d.file = file;
  if (auto it = j.find("reference"); it != j.end()) d.reference = ReadSize(*it, "/reference");
  if (auto it = j.find("panelSpeed"); it != j.end()) {
    d.panelSpeed = ReadFloat(*it, "/panelSpeed", {0, 100, true});
  }
  auto nodes = j.find("nodes");
  if (nodes == j.end()) Fail("/nodes", "missing");
  if (!nodes->is_array()) Fail("/nodes", std::string("expected an array, got ") + TypeName(*nodes));
  std::set<std::string> names;
  for (size_t i = 0; i < nodes->size(); ++i) d.nodes.push_back(ReadNode((*nodes)[i], "/nodes/" + std::to_string(i), names));
  for (const std::string& required : RequiredLayoutNames())
    if (!names.count(required)) Fail("/nodes", "missing object \"" + required + "\"");
  // FindNode cannot return null here because "YouLose" is among the required names checked just
  // above; taking it off that list would break this dereference.
  CheckEndPanel(*FindNode(d.nodes, "YouLose"));
  return d;
}

// ---------------------------------------------------------------- builder

void BuildNode(Engine& e, const LayoutNode& n, SceneObject* parent, BattleScreen& screen) {
  // Creates the object under its parent before its own children, so positions and scales in the
  // file are relative to the parent node, and those of top-level nodes to the canvas.
  SceneObject* o = e.CreateObject(n.name, parent);
  o->SetLayer(layer::UI);
  o->SetLocalPosition(n.pos);
  o->SetLocalScale({n.scale.x, n.scale.y, 1});
  screen.byName.emplace(n.name, o);
  if (!n.sprite.empty()) {
    // A picture takes the place of the node's flat shape, at the shape's size and order.
    auto* sprite = o->AddComponent<SpriteRenderer>();
    sprite->sprite = n.sprite;
    // A picture without a shape block keeps the renderer's own size and order. The shape's kind
    // and colour have no effect once a sprite is named.
    if (n.hasShape) {
      sprite->size = n.shapeSize;
      sprite->sortingOrder = n.shapeOrder;
    }
  } else if (n.hasShape) {
    auto* s = o->AddComponent<ShapeRenderer>();
    s->kind = n.shapeKind;
    s->size = n.shapeSize;
    s->color = n.shapeColor;
    s->sortingOrder = n.shapeOrder;
  }
  if (n.hasText) {
    auto* t = o->AddComponent<TextLabel>();
    t->text = n.text;
    t->fontSize = n.fontSize;
    t->color = n.textColor;
    t->sortingOrder = n.textOrder;
    // The margin is 8% of the plate: a shape 2 wide limits the text to 1.84. A label without a
    // shape keeps the component's own limit.
    if (n.hasShape) t->maxWidth = n.shapeSize.x * 0.92f;  // a label on its own plate stays inside it
    t->wrap = n.textWrap;
  }
  if (n.hasButton) {
    auto* box = o->AddComponent<Collider3D>();
    box->shape = Collider3D::Shape::Box;
    box->size = {n.buttonSize.x, n.buttonSize.y, 1};
  }
  if (n.animator) o->AddComponent<Animator>();
  if (n.anchor) {
    auto* a = o->AddComponent<AnchorPoints>();
    a->typeAnchor = *n.anchor;
    // The same x at which BuildBattleScreen places the canvas, so both follow if the constant
    // changes.
    a->disCameraView = kScreenCentreX;
    a->keepReferenceWidth = true;  // the screen camera keeps the reference width in view
  }
  if (n.edge) o->AddComponent<ScreenEdge>()->edge = static_cast<ScreenEdge::Edge>(*n.edge);
  for (const LayoutNode& c : n.children) BuildNode(e, c, o, screen);
  // Comes last, so the node's components and its whole subtree are created and registered by name
  // before the branch is switched off; hidden objects can therefore be wired like the others.
  if (!n.active) o->SetActive(false);
}

// Reuses a component that is already there, so controls and cameras set up beforehand keep theirs
// and do not get a second one.
template <class T>
T* GetOrAdd(SceneObject* o) {
  if (T* t = o->GetComponent<T>()) return t;
  return o->AddComponent<T>();
}

// Gives null both for an unknown name and for an object without a text label. The parser demands
// most of these names but not their text block, so a label field may still end up null.
TextLabel* LabelOf(const BattleScreen& s, const std::string& name) {
  SceneObject* o = s.Get(name);
  return o ? o->GetComponent<TextLabel>() : nullptr;
}

Camera* CameraOf(Engine& e, const char* name) {
  SceneObject* o = e.Find(name);
  return o ? o->GetComponent<Camera>() : nullptr;
}

// ---------------------------------------------------------------- wiring

void WireBattleState(BattleScreen& s, GameController& gc) {
  // Needs s.youLose to be filled in already, as it is dereferenced below without a check.
  gc.labelMoney = LabelOf(s, "LabelMoney");
  gc.labelHealth = LabelOf(s, "LabelHealth");
  gc.labelWave = LabelOf(s, "LabelWave");
  gc.labelMap = LabelOf(s, "LabelMap");
  gc.labelCountTimeNextWave = LabelOf(s, "LabelCountTimeNextWave");
  gc.tex_NumberEnemyInWave = LabelOf(s, "TextNumberEnemyInWave");
  gc.obj_BackgroundTextNumberEnemy = s.Get("BackgroundTextNumberEnemy");
  gc.objectAlarm = s.Get("Alarm");
  gc.alarmNewWaveEnemy = s.Get("AlarmNewWave");
  gc.objHand = s.Get("Hand");
  gc.youLose = s.youLose;
  gc.textGetMoney = LabelOf(s, "TextGetMoney");
  gc.textGetHealt = LabelOf(s, "TextGetHealth");
  gc.textPanelTitle = LabelOf(s, "PanelTitle");
  gc.obj_StarSlots = s.Get("StarSlots");
  // Child 0 is the board, as CheckEndPanel requires. A sprite named in the layout wins;
  // gc.spritePause is used only when the board has no sprite renderer.
  if (SceneObject* board = s.youLose->GetChild(0))
    if (!board->GetComponent<SpriteRenderer>()) board->AddComponent<SpriteRenderer>()->sprite = gc.spritePause;
}

void WireControls(Engine& e, BattleScreen& s, const LayoutData& layout) {
  // The cameras come from the scene by name, not from the layout, so they must exist before this
  // runs. A missing one is passed on as null and its own setup is skipped.
  Camera* screenCamera = CameraOf(e, "CameraButton");
  Camera* mapCamera = CameraOf(e, "Main Camera");

  s.hotkeys->cameraButton = screenCamera;
  if (screenCamera) GetOrAdd<ScreenFit>(&screenCamera->object());
  // The map pans out from under the top bar and the buy bar by the height they cover.
  if (mapCamera)
    if (auto* cc = mapCamera->object().GetComponent<CameraController>()) {
      // Neither name is required by the parser, so each may be absent; the matching cover value is
      // then left as it was.
      const LayoutNode* bar = FindNode(layout.nodes, "HudBar");
      const LayoutNode* tray = FindNode(layout.nodes, "BuyBarBack");
      // Distance from the view's top to the bar's lower edge, never negative. With a half height
      // of 5, a bar at y 4.5 and 1 high ends at 4 and covers 1. The node's own position and
      // unscaled size are used, which fits a top-level node at scale 1.
      if (bar && bar->hasShape) cc->coverTop = std::max(0.0f, kReferenceHalfHeight - (bar->pos.y - bar->shapeSize.y / 2));
      // The mirror case measures up to the tray's upper edge: with a half height of 5, a tray at y
      // -4 and 1 high reaches -3.5 and covers 1.5.
      if (tray && tray->hasShape) cc->coverBottom = std::max(0.0f, kReferenceHalfHeight + (tray->pos.y + tray->shapeSize.y / 2));
    }

  ButtonGame& b = *s.buttonGame;
  b.cameraButtonFireCreacker1 = screenCamera;
  b.cameraButtonFireCreacker = screenCamera;
  b.buttonPause = s.buttonPause;
  b.buttonFaster = s.buttonFaster;
  b.buttonWave = s.buttonWave;
  b.buttonSetting = s.buttonSetting;
  b.obj_TackScreenShot = s.takeScreenShot;
  b.wellcomClose = s.wellcomClose;

  MenuButtonParameter& m = *s.menuButtonParameter;
  m.cameraButton = screenCamera;
  m.cameraZoomMove = mapCamera;
  m.menuButton = s.towerPanel;
  m.posMenuButtonAppear = s.Get("PosMenuButtonAppear");
  m.posMenuButtonEnable = s.Get("PosMenuButtonEnable");
  m.speedMoveMenuButton = layout.panelSpeed;
  m.textDamage = LabelOf(s, "TextDamage");
  m.textDamageUp = LabelOf(s, "TextDamageUp");
  m.textDamageNumber = LabelOf(s, "TextDamageNumber");
  m.textSpeedFireNumber = LabelOf(s, "TextSpeedFireNumber");
  m.textDamageUpNumber = LabelOf(s, "TextDamageUpNumber");
  m.textSpeedFireNumberUp = LabelOf(s, "TextSpeedFireNumberUp");
  m.textMultilDamageHellfire = LabelOf(s, "TextMultilDamageHellfire");
  m.textName = LabelOf(s, "TextName");
  // This and the next labels are the texts on the buttons themselves, so those button nodes need a
  // text block in the layout.
  m.textPriseSell = LabelOf(s, "ButtonSell");
  m.textUpgrade = LabelOf(s, "ButtonUpgrade");
  m.textHellFire = LabelOf(s, "ButtonHellFire");
  m.textTargetNearest = LabelOf(s, "ButtonTargetNearest");
  m.textTargetStrongest = LabelOf(s, "ButtonTargetStrong");
  m.textTargetWeak = LabelOf(s, "ButtonTargetWeakest");
  m.obj_Level = s.Get("LevelBadge");
  m.obj_ScaleHellfire = s.Get("ScaleHellfire");
  m.lis_SpriteLevel = {"level_1", "level_2", "level_3", "level_4", "level_5"};

  ButtonBuyBar& bar = *s.buyBar;
  // The air strike is never locked: the lockable buttons end with the bomb's.
  bar.objectOpenBuyFireCreaker.assign(s.buyButtons.begin(), s.buyButtons.begin() + ButtonBuyBar::kIndexBomb + 1);
  // A button laid out with only a flat shape has no sprite renderer yet, so one is added for the
  // bar to work with.
  if (SceneObject* bomb = s.buyButtons[ButtonBuyBar::kIndexBomb]) bar.textureButtonBomb = GetOrAdd<SpriteRenderer>(bomb);
  if (SceneObject* fly = s.buyButtons[ButtonBuyBar::kIndexFly]) bar.textureButtonFly = GetOrAdd<SpriteRenderer>(fly);
  // The percentage fields of the bomb and the air strike point at these buttons' price labels;
  // they have no nodes of their own.
  if (SceneObject* l = s.buyLabels[ButtonBuyBar::kIndexBomb]) bar.percentageFireCreacker7 = l->GetComponent<TextLabel>();
  if (SceneObject* l = s.buyLabels[ButtonBuyBar::kIndexFly]) bar.percentageFireCreacker8 = l->GetComponent<TextLabel>();
  bar.textNumberFC7 = LabelOf(s, "NumberBombBuyFireCreacker7");
}

}  // namespace

// The list is built once, on the first call, and the reference stays valid afterwards. PanelTitle,
// StarSlots, PausedBanner, HudBar and BuyBarBack are looked up by the code but not listed, so a
// layout without them still parses.
const std::vector<std::string>& RequiredLayoutNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> n = {
        "ButtonPause", "ButtonFaster", "ButtonWave", "ButtonSetting", "TakeScreenShot", "WellcomClose",
        "LabelMoney", "LabelHealth", "LabelWave", "LabelMap", "LabelCountTimeNextWave", "BackgroundTextNumberEnemy",
        "TextNumberEnemyInWave", "Alarm", "AlarmNewWave", "Hand", "YouLose", "TextGetMoney", "TextGetHealth",
        "MenuButton", "PosMenuButtonAppear", "PosMenuButtonEnable", "TextName", "LevelBadge", "TextDamage",
        "TextDamageUp", "TextDamageNumber", "TextDamageUpNumber", "TextSpeedFireNumber", "TextSpeedFireNumberUp",
        "TextMultilDamageHellfire", "ScaleHellfire", "ButtonSell", "ButtonUpgrade", "ButtonHellFire",
        "ButtonTargetNearest", "ButtonTargetStrong", "ButtonTargetWeakest", "NumberBombBuyFireCreacker7"};
    // Names count from 1 while the arrays in BattleScreen count from 0: the name ending in 1 fills
    // slot 0, the one ending in 8 fills slot 7.
    for (int i = 1; i <= kBuyButtons; ++i) {
      n.push_back(ButtonBuyBar::kButtonPrefix + std::to_string(i));
      n.push_back("PriceBuyFireCreacker" + std::to_string(i));
    }
    return n;
  }();
  return kNames;
}

// Works on text already in memory; file is only carried along as a label for the errors and for
// LayoutData::file. A result of nullopt means the text was refused.
std::optional<LayoutData> ParseLayout(const std::string& text, const std::string& file, std::string& error) {
  return ReadDataText<LayoutData>(text, file, error, [&](const Json& j) { return ReadLayout(j, file); });
}

std::optional<LayoutData> LoadLayout(const std::string& path, std::string& error) {
  std::optional<std::string> text = ReadDataFile(path, error);
  return text ? ParseLayout(*text, path, error) : std::nullopt;
}

// The steps depend on each other: the nodes must exist before they are looked up, and the control
// components before the wiring, which dereferences them unchecked.
BattleScreen BuildBattleScreen(Engine& engine, const LayoutData& layout, GameController& gc) {
  BattleScreen s;
  s.canvas = engine.CreateObject("Canvas");
  // Shifts the whole screen into its own region of the world: a top-level node at x 0 in the file
  // stands at 28.79111.
  s.canvas->SetLocalPosition({kScreenCentreX, 0, 0});
  s.canvas->SetLayer(layer::UI);
  for (const LayoutNode& n : layout.nodes) BuildNode(engine, n, s.canvas, s);

  s.buttonPause = s.Get("ButtonPause");
  s.buttonFaster = s.Get("ButtonFaster");
  s.buttonWave = s.Get("ButtonWave");
  s.buttonSetting = s.Get("ButtonSetting");
  s.takeScreenShot = s.Get("TakeScreenShot");
  s.wellcomClose = s.Get("WellcomClose");
  s.youLose = s.Get("YouLose");
  s.towerPanel = s.Get("MenuButton");
  for (int i = 0; i < kBuyButtons; ++i) {
    s.buyButtons[static_cast<size_t>(i)] = s.Get(ButtonBuyBar::kButtonPrefix + std::to_string(i + 1));
    s.buyLabels[static_cast<size_t>(i)] = s.Get("PriceBuyFireCreacker" + std::to_string(i + 1));
  }

  // An existing controls object is taken over with its components, and a new one is made only when
  // the scene has none.
  s.controls = engine.Find("ButtonGame");
  if (!s.controls) s.controls = engine.CreateObject("ButtonGame");
  s.buttonGame = GetOrAdd<ButtonGame>(s.controls);
  s.uiGame = GetOrAdd<UiGame>(s.controls);
  s.menuButtonParameter = GetOrAdd<MenuButtonParameter>(s.controls);
  s.buyBar = GetOrAdd<ButtonBuyBar>(s.controls);
  s.hotkeys = GetOrAdd<Hotkeys>(s.controls);
  s.hotkeys->canvas = s.canvas;
  GetOrAdd<PauseBanner>(s.controls)->banner = s.Get("PausedBanner");

  WireBattleState(s, gc);
  WireControls(engine, s, layout);
  return s;
}

}  // namespace bm
