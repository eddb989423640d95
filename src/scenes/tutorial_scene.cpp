// The tutorial's scene objects, built from the map's tutorial markers and the battle screen.
#include "scenes/tutorial_scene.h"

#include <string>

#include "battle_ui/help_hand_guide.h"
#include "battle_ui/tutorial.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"
#include "scenes/battle_layout.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

constexpr int kHandOrder = 150;                // above towers, the panel and the buy bar
constexpr float kHandArt = 1.2f;               // picture size at scale 1 (the hand points at scale 0.46)
constexpr Vec2 kFingertip{0.28f, -0.43f};      // the picture's offset that puts its fingertip on the target
constexpr Color kNotePlate{0.12f, 0.1f, 0.08f, 0.92f};
constexpr Color kNoteText{1, 0.9f, 0.3f, 1};

SceneObject* BuildHand(Engine& e) {
  SceneObject* hand = e.CreateObject("HandTutorial");
  hand->AddComponent<Animator>();  // carries the "isMove" flag
  SceneObject* art = e.CreateObject("HandPicture", hand);
  art->SetLocalPosition({kFingertip.x, kFingertip.y, 0});
  auto* sprite = art->AddComponent<SpriteRenderer>();
  sprite->sprite = "help_hand";
  sprite->size = {kHandArt, kHandArt};
  sprite->sortingOrder = kHandOrder;
  // Presses towards what it points at, on real time (the game is paused while it shows).
  auto* press = art->AddComponent<Animator>();
  press->useRealTime = true;
  AnimationClip clip{.name = "Press", .length = 0.9f, .loop = true};
  // Position keys are offsets from the picture's place: the tip rests on the target and lifts off it.
  const Vec2 rest{0, 0}, lifted{0.1f, -0.15f};
  clip.position = {{0, rest}, {0.45f, lifted}, {0.9f, rest}};
  clip.scale = {{0, {1, 1}}, {0.45f, {0.88f, 0.88f}}, {0.9f, {1, 1}}};
  press->AddClip(std::move(clip));
  hand->SetActive(false);
  return hand;
}

// A hint note: a dark plate with one line of text, hidden until the battle controls show it.
// `order` is the plate's sorting order; the text is drawn just above it.
SceneObject* Note(Engine& e, SceneObject* parent, const std::string& name, const std::string& text, Vec2 at, int order = 95) {
  SceneObject* note = e.CreateObject(name, parent);
  note->SetLayer(layer::UI);
  note->SetLocalPosition({at.x, at.y, 0});
  auto* plate = note->AddComponent<ShapeRenderer>();
  plate->kind = ShapeRenderer::Kind::Rect;
  plate->size = {3.25f, 0.32f};
  plate->color = kNotePlate;
  plate->sortingOrder = order;
  auto* label = note->AddComponent<TextLabel>();
  label->text = text;
  label->fontSize = 0.17f;
  label->color = kNoteText;
  label->sortingOrder = order + 1;
  label->maxWidth = 3.15f;
  note->SetActive(false);
  return note;
}

}  // namespace

void BuildTutorial(Engine& e, const BattleScreen& screen, const MapData& map) {
  const TutorialData markers = map.tutorial.value_or(TutorialData{});
  SceneObject* root = e.CreateObject("Tutorial");
  root->SetLocalPosition(Vec3(markers.position, 0));
  auto* t = root->AddComponent<Tutorial>();
  for (size_t i = 0; i < markers.watch.size(); ++i) {
    SceneObject* m = e.CreateObject("TraCheckEnemy" + std::to_string(i), root);
    m->SetPosition(Vec3(markers.watch[i], 0));
    t->lis_TraCheckEnemy.push_back(m);
  }
  t->radiusCheckEnemy = markers.radiusCheckEnemy;
  t->speedMoveHand = markers.speedMoveHand;
  t->obj_Hand = BuildHand(e);
  const TutorialData::Captions& c = markers.captions;
  t->captionPlace = c.place;
  t->captionTapTower = c.tapTower;
  t->captionUpgrade = c.upgrade;
  t->captionHellFire = c.hellFire;
  t->captionWeakest = c.weakest;
  t->captionAirStrike = c.airStrike;
  // The panel's own buttons and the air-strike card are the markers: they follow every re-layout.
  t->tra_PosUpdate = screen.Get("ButtonUpgrade");
  t->tra_PosHellfire = screen.Get("ButtonHellFire");
  t->tra_TargetWeakest = screen.Get("ButtonTargetWeakest");
  t->tra_Fly = screen.Get("Button_BuyFireCreacker8");
  if (screen.canvas) {
    t->tra_FlyMove = e.CreateObject("TraFlyMove", screen.canvas);
    t->tra_FlyMove->SetLayer(layer::UI);
  }

  if (screen.canvas) t->obj_Caption = Note(e, screen.canvas, "TutorialCaption", "", {0, 0}, kHandOrder + 1);

  auto* notes = e.CreateObject("TutorialVideo")->AddComponent<TutorialVideo>();  // the notes serve every map
  if (screen.canvas) {
    // The settings note sits under the gear, left of the side buttons, and follows it at every
    // window shape; two short lines keep it off the map's middle.
    notes->obj_NoteSetting = Note(e, screen.canvas, "NoteSetting", "A bonus is ready: open the settings", {0.6f, 1.1f});
    if (SceneObject* gear = screen.Get("ButtonSetting")) {
      SceneObject* note = notes->obj_NoteSetting;
      note->SetParent(gear, false);
      const Vec3 s = gear->lossyScale();
      note->SetLocalScale({1 / s.x, 1 / s.y, 1});
      note->SetPosition(gear->position() + Vec3{-1.45f, -0.55f, 0});
      if (auto* plate = note->GetComponent<ShapeRenderer>()) plate->size = {1.75f, 0.5f};
      if (auto* label = note->GetComponent<TextLabel>()) {
        label->maxWidth = 1.65f;
        label->wrap = true;
        label->fontSize = 0.16f;
      }
      SceneObject* dot = e.CreateObject("DotSetting", gear);
      dot->SetLayer(layer::UI);
      dot->SetLocalScale({1 / s.x, 1 / s.y, 1});
      dot->SetPosition(gear->position() + Vec3{0.17f, 0.17f, 0});
      auto* disc = dot->AddComponent<ShapeRenderer>();
      disc->kind = ShapeRenderer::Kind::Circle;
      disc->size = {0.13f, 0.13f};
      disc->color = {0.9f, 0.15f, 0.1f, 1};
      disc->sortingOrder = 120;
      dot->SetActive(false);
      notes->obj_DotSetting = dot;
    }
    // The bonus notes show only while the settings panel is open: they sit on the panel, between its
    // rewards row and its first button, drawn above the panel's own pictures and texts.
    SceneObject* rewards = screen.Get("Rewards");
    SceneObject* onPanel = rewards ? rewards : screen.canvas;
    const Vec2 at = rewards ? Vec2{0, -0.35f} : Vec2{0.6f, 1.1f};
    notes->obj_NoteGetMoney = Note(e, onPanel, "NoteGetMoney", "A short bonus card gives +268$", at, 104);
    notes->obj_NoteGetHelth = Note(e, onPanel, "NoteGetHelth", "A short bonus card gives +4 Health", at, 104);
  }
  if (SceneObject* help = screen.Get("Hand")) help->AddComponent<HelpHandGuide>();
}

}  // namespace bm
