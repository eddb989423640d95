// Hotkeys: keys to stand-in pointer presses on the buttons' screen points, and the help overlay.
#include "battle_ui/hotkeys.h"

#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/picking.h"
#include "engine/presentation.h"
#include "engine/shape_renderer.h"
#include "towers/fire_creacker_called_first.h"

namespace bm {
namespace {

constexpr float kHelpLine = 0.25f;   // screen-layer units between help lines
constexpr float kHelpFont = 0.18f;
constexpr float kHelpWidth = 5.6f;
constexpr int kHelpOrder = 200;      // above the panels, under the scene cover

}  // namespace

const std::vector<Hotkey>& BattleHotkeys() {
  static const std::vector<Hotkey> kKeys = [] {
    std::vector<Hotkey> k;
    // The button name stays empty because Update builds it from the key's place in the list. The
    // keys must therefore stay in card order.
    Hotkey buy{{}, "1 - 8", "Buy a card, then click where it goes", "", true};
    for (char c = '1'; c <= '8'; ++c) buy.keys.push_back(KeyOfChar(c));
    k.push_back(buy);
    k.push_back({{Key::W}, "W", "Call the next wave", "ButtonWave"});
    k.push_back({{Key::Space, Key::P}, "Space / P", "Pause and resume", "ButtonPause"});
    k.push_back({{Key::F}, "F", "Normal or double speed", "ButtonFaster"});
    k.push_back({{Key::U}, "U", "Upgrade the chosen tower", "ButtonUpgrade"});
    k.push_back({{Key::S}, "S", "Sell the chosen tower", "ButtonSell"});
    k.push_back({{Key::H}, "H", "Hell fire", "ButtonHellFire"});
    k.push_back({{Key::Z}, "Z", "Target the nearest enemy", "ButtonTargetNearest"});
    k.push_back({{Key::X}, "X", "Target the strongest enemy", "ButtonTargetStrong"});
    k.push_back({{Key::C}, "C", "Target the weakest enemy", "ButtonTargetWeakest"});
    k.push_back({{Key::Q}, "Q", "Close the tower panel", "ButtonClosePanel"});
    // Entries without keys only add a line to the help; Update's loop finds nothing to test in
    // them.
    k.push_back({{}, "Esc", "Settings; back to the maps after a battle", ""});
    k.push_back({{}, "F11", "Full screen", ""});
    k.push_back({{Key::F1, Key::Question}, "F1 / ?", "Show or hide these keys", ""});
    k.push_back({{}, "Mouse", "Wheel zooms, right-button drag pans the map", ""});
    return k;
  }();
  return kKeys;
}

void Hotkeys::Start() {
  // Without a camera from here or from the designer, PressButton refuses every key, but the help
  // can still be toggled.
  if (!cameraButton)
    if (SceneObject* o = engine().Find("CameraButton")) cameraButton = o->GetComponent<Camera>();
  if (!helpOverlay) BuildHelp();
}

void Hotkeys::BuildHelp() {
  Engine& e = engine();
  helpOverlay = e.CreateObject(kHelpName, canvas);
  helpOverlay->SetLayer(layer::UI);
  helpOverlay->SetLocalPosition({0, 0, -3});
  const std::vector<Hotkey>& keys = BattleHotkeys();
  // Two lines more than there are entries: one for the title and half a line of border above and
  // below. The 15 entries give 17 * 0.25 = 4.25, with the title at y 1.875 and the last entry at
  // -1.875.
  const float height = kHelpLine * static_cast<float>(keys.size() + 2);
  auto* board = helpOverlay->AddComponent<ShapeRenderer>();
  board->kind = ShapeRenderer::Kind::Rect;
  board->size = {kHelpWidth, height};
  board->color = {0.12f, 0.1f, 0.08f, 0.95f};
  board->sortingOrder = kHelpOrder;
  auto label = [&](const std::string& name, const std::string& text, Vec2 at, TextLabel::Align align, Color color) {
    SceneObject* o = e.CreateObject(name, helpOverlay);
    o->SetLayer(layer::UI);
    o->SetLocalPosition({at.x, at.y, 0});
    auto* t = o->AddComponent<TextLabel>();
    t->text = text;
    t->fontSize = kHelpFont;
    t->color = color;
    t->align = align;
    t->sortingOrder = kHelpOrder + 1;
  };
  const float top = height / 2 - kHelpLine;
  label("HelpTitle", "Keys", {0, top}, TextLabel::Align::Center, {1, 0.85f, 0.35f, 1});
  // Key names end at this x and actions start 0.25 to the right of it. With a width of 5.6 that is
  // -1.5 and -1.25.
  const float keyRight = -kHelpWidth / 2 + 1.3f;
  for (size_t i = 0; i < keys.size(); ++i) {
    const float y = top - kHelpLine * static_cast<float>(i + 1);
    label("HelpKey" + std::to_string(i), keys[i].keyText, {keyRight, y}, TextLabel::Align::Right, {1, 0.85f, 0.35f, 1});
    label("HelpAction" + std::to_string(i), keys[i].action, {keyRight + 0.25f, y}, TextLabel::Align::Left, {1, 1, 1, 1});
  }
  helpOverlay->SetActive(false);
}

void Hotkeys::ToggleHelp() {
  if (helpOverlay) helpOverlay->SetActive(!helpOverlay->activeSelf());
}

bool Hotkeys::PressButton(const std::string& name, bool hold) {
  if (!cameraButton || !cameraButton->enabled() || !cameraButton->object().activeInHierarchy()) return false;
  SceneObject* target = engine().Find(name);  // only active objects are found
  if (!target) return false;
  const Vec2 at = cameraButton->WorldToScreenPoint(target->position()).xy();
  // A button outside the camera's view cannot be tapped, so its key does nothing either.
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !cameraButton->ContainsScreenPoint(at)) return false;
  // The tap must land on this button: a panel lying over it would take the tap instead.
  RaycastHit hit;
  if (!engine().picking().Raycast(cameraButton->ScreenPointToRay(at), std::numeric_limits<float>::infinity(),
                                  cameraButton->cullingMask, hit))
    return false;
  // The collider may sit on a child of the button, so a hit on a child counts as well.
  if (hit.object != target && !hit.object->IsChildOf(*target)) return false;
  engine().input.FeedStandInPress(at, hold ? Input::StandIn::Hold : Input::StandIn::Tap);
  return true;
}

void Hotkeys::Update() {
  Input& in = engine().input;
  // A buy key whose card was refused (locked, too dear, the tutorial) must not keep the pointer down.
  if (holdCheckIn_ >= 0 && --holdCheckIn_ < 0 && !engine().FindWithTag(FireCreackerCalledFirst::kTagToBuy))
    in.EndStandInHold();
  if (!in.AnyKeyDown()) return;  // most frames: nothing to look up
  for (const Hotkey& k : BattleHotkeys()) {
    for (size_t i = 0; i < k.keys.size(); ++i) {
      if (!in.GetKeyDown(k.keys[i])) continue;
      // Every entry that has keys but neither a button nor hold ends up here, so a new key for
      // some other action needs a test of its own.
      if (k.button.empty() && !k.hold) {
        ToggleHelp();  // the one key list entry with keys but no button
      } else if (k.hold) {
        // Key 3 has index 2 and presses "Button_BuyFireCreacker3". The countdown starts only if
        // the press was fed, as otherwise there is no hold to end.
        if (PressButton("Button_BuyFireCreacker" + std::to_string(i + 1), true)) holdCheckIn_ = 2;
      } else {
        PressButton(k.button, false);
      }
      break;  // one action per entry and frame, however many of its keys went down
    }
  }
}

}  // namespace bm
