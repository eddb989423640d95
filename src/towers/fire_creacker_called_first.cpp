// FireCreackerCalledFirst: dragging a bought tower, the land and tower tests, putting it down or cancelling.
#include "towers/fire_creacker_called_first.h"

#include "battle/command_cost.h"
#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics2d.h"
#include "engine/picking.h"
#include "engine/shape_renderer.h"
#include "sound/sound_manager.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// Builds the object a player drags and runs it until the tower stands or the drag is cancelled.
// CreatePlacementObject assembles a sleeping holder with the real tower, a picture copy, a range
// ring and an effect, then switches it on. From there Update follows the pointer and passes its
// position to CallFireCreack, which tests the ground, tints the ring and decides on release.
// Whatever should outlive the drag must be moved out of the holder before EndDrag destroys it. The
// land result in `check` and the start point in `posAppear` are shared between these steps.
EnemyMoveController* Waves() {
  if (GameController::instan) return GameController::instan->Waves();
  return EnemyMoveController::instan;
}

bool OnTutorialMap() { return GameController::instan && IsTutorialMap(GameController::instan->mapIndex); }

// The same lift goes to each copied picture, so they keep their order among themselves.
constexpr int kPreviewOrderLift = 20;

// Copies the pictures of a tower's first level (base, turret, shadow) under parent, so the tower
// itself follows the pointer while its real copy sleeps until it is put down.
void CopyPictures(Engine& engine, const SceneObject& from, SceneObject* parent) {
  // Rebuilds the object tree with sprites alone, so the copy shows the tower without running any
  // of its behaviour.
  SceneObject* to = engine.CreateObject(from.name, parent);
  to->SetLocalPosition(from.localPosition());
  to->SetLocalAngle(from.localAngle());
  to->SetLocalScale(from.localScale());
  if (const auto* art = from.GetComponent<SpriteRenderer>()) {
    auto* copy = to->AddComponent<SpriteRenderer>();
    copy->sprite = art->sprite;
    copy->color = art->color;
    copy->size = art->size;
    copy->flipX = art->flipX;
    copy->flipY = art->flipY;
    copy->sortingOrder = art->sortingOrder + kPreviewOrderLift;  // above the range ring
  }
  // Inactive children are left out together with everything below them; the object passed in first
  // is copied without that test.
  for (size_t i = 0; i < from.ChildCount(); ++i)
    if (const SceneObject* c = from.GetChild(i); c && c->activeSelf()) CopyPictures(engine, *c, to);
}

}  // namespace

void FireCreackerCalledFirst::Awake() { object().SetTag(kTagToBuy); }

void FireCreackerCalledFirst::Start() {
  // Without a wave controller `land` stays empty, and both Start and EndDrag then skip the
  // overlay.
  if (EnemyMoveController* waves = Waves()) land = waves->landPutFireCracker;
  if (SceneObject* l = land.get()) l->SetActive(true);  // the placeable areas show while dragging
  camera = FindMapCamera();
  if (OnTutorialMap()) GameController::instan->OffHandTest();
}

// Returns nullptr while there is no main camera; Update asks again on the next frame.
Camera* FireCreackerCalledFirst::FindMapCamera() const {
  Camera* main = engine().mainCamera();
  if (!main) return nullptr;
  if (SceneObject* zoom = main->object().Find("CameraZoomMove"))
    if (auto* c = zoom->GetComponent<Camera>()) return c;
  return main;
}

void FireCreackerCalledFirst::Update() {
  if (!camera) camera = FindMapCamera();
  if (!camera) return;  // no camera to read the pointer through
  Vec2 screen = engine().input.pointerPosition();
  mousePosition = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
  mousePosition.z = 0;
  object().SetPosition(mousePosition);
  // The start point is the pointer's place on the first frame that has a camera, not where the
  // holder was created. It is set before the decision below, so a release on that same frame
  // measures a move of 0 and cancels.
  if (isFist) {
    posAppear = object().position();
    posAppear.z = 0;
    isFist = false;
  }
  // Virtual: the bomb and air strike placements keep this drag but replace the decision.
  CallFireCreack(mousePosition);
}

// One touching land shape is enough; the circle need not lie wholly on land.
bool FireCreackerCalledFirst::IsOnLand() const {
  return !engine().physics().OverlapCircleAll(object().position().xy(), radius, layerMaskForbid).empty();
}

bool FireCreackerCalledFirst::IsSpotClear() const {
  const LayerMask towers = Layers::MaskOf(layer::FireCreacker);
  const Vec3 here = object().position();
  // The holder and its children are skipped, because the tower being dragged must not block its
  // own spot. The 2D and 3D shapes come from separate queries, so both have to be clean of other
  // towers.
  for (Collider2D* c : engine().physics().OverlapCircleAll(here.xy(), radius, towers))
    if (!c->object().IsChildOf(object()) && &c->object() != &object()) return false;
  for (Collider3D* c : engine().picking().OverlapSphere(here, radius, towers))
    if (!c->object().IsChildOf(object()) && &c->object() != &object()) return false;
  return true;
}

void FireCreackerCalledFirst::CallFireCreack(Vec3 /*posMouse*/) {
  // Holds the land test alone, as EndDrag reads it later: a drop on land but too close to another
  // tower does not count as off the land. The tower query is skipped when the land test already
  // failed.
  check = IsOnLand();
  const bool valid = check && IsSpotClear();
  if (fireCreackSphere) {
    const Color tint = valid ? kColorFree : kColorForbid;
    if (auto* s = fireCreackSphere->GetComponent<SpriteRenderer>()) s->color = tint;
    if (auto* shape = fireCreackSphere->GetComponent<ShapeRenderer>())  // the drawn circle keeps its see-through alpha
      shape->color = {tint.r, tint.g, tint.b, shape->color.a};
  }

  if (!engine().input.PointerUp()) return;

  const Vec3 here = object().position();
  // Measured in a straight line: 0.3 across and 0.3 up is about 0.42 and cancels, while 0.4 and
  // 0.4 is about 0.57 and passes.
  const float moved = Vec2::Distance(posAppear.xy(), here.xy());
  // The money is asked again at the drop: it may have fallen below the price during the drag (an item is free).
  if (valid && moved > kMinMoveDistance && fireCreackObject &&
      (price <= 0 || PayPrice(price, CostMode::Test))) {
    if (checkMoveObjDelegate) checkMoveObjDelegate();
    ++numberFireCracker;
    fireCreackObject->name = "FireCreacker" + std::to_string(numberFireCracker);
    // Moved to the holder's own parent, keeping its world position, because EndDrag destroys the
    // holder. It also has to leave before it is switched on, so that it wakes in its final place
    // in the tree.
    fireCreackObject->SetParent(object().parent(), true);
    fireCreackObject->SetActive(true);
    if (fireCreackEffect) {
      // The effect would be lost with the holder too, so it goes along with the tower.
      fireCreackEffect->SetParent(fireCreackObject, true);
      fireCreackEffect->SetActive(true);
    }
    CallSoundPlaySingle(clipPut);
  }
  // Runs for a placed tower and a cancelled drag alike; after a cancel the tower is still a child
  // and goes with the holder.
  EndDrag();
}

void FireCreackerCalledFirst::EndDrag() {
  if (SceneObject* l = land.get()) l->SetActive(false);
  GameController* gc = GameController::instan;
  // The hand returns only if the latest land test failed and the controller has not marked it as
  // off.
  if (gc && !gc->isOffHand && !check && IsTutorialMap(gc->mapIndex)) gc->OnHandTest();
  engine().Destroy(&object());
}

void FireCreackerCalledFirst::CallSoundPlaySingle(const AudioClip& c) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(c);
}

SceneObject* CreatePlacementObject(Engine& engine, const std::string& towerTemplate, Vec3 position,
                                   SceneObject* parent, const PlacementLook& look) {
  // Checked before anything is created, so an unknown name leaves no half-built holder behind.
  if (!engine.HasTemplate(towerTemplate)) return nullptr;
  SceneObject* holder = engine.CreateObject("FireCreackerCalledFirst", parent);
  holder->SetActive(false);  // the tower copy must not wake before it is put down
  holder->SetPosition(position);
  holder->SetAngle(0);

  SceneObject* tower = engine.Instantiate(towerTemplate, position, 0, holder);
  // The tower needs its own inactive flag, since switching the holder on at the end would
  // otherwise wake it.
  if (tower) tower->SetActive(false);

  // A template without a "Level0" child still gives a working placement, just with no picture
  // under the pointer.
  if (SceneObject* firstLevel = tower ? tower->Find("Level0") : nullptr) {
    SceneObject* preview = engine.CreateObject("FireCreackPreview", holder);
    CopyPictures(engine, *firstLevel, preview);
  }

  // The ring shows the first level's range: its picture is drawn at the range's diameter.
  SceneObject* sphere = engine.CreateObject("FireCreackSphere", holder);
  auto* sprite = sphere->AddComponent<SpriteRenderer>();
  sprite->sprite = "range_circle";
  sprite->size = {look.sphereDiameter, look.sphereDiameter};
  sprite->sortingOrder = 30;
  auto* circle = sphere->AddComponent<ShapeRenderer>();
  circle->kind = ShapeRenderer::Kind::Circle;
  circle->size = {look.sphereDiameter, look.sphereDiameter};
  // CallFireCreack changes the red, green and blue of this colour each frame and leaves the 0.25
  // alpha alone.
  circle->color = {1, 1, 1, 0.25f};
  circle->sortingOrder = 30;

  SceneObject* effect = engine.CreateObject("FireCreackEffect", holder);
  effect->SetActive(false);

  auto* placement = holder->AddComponent<FireCreackerCalledFirst>();
  placement->fireCreackObject = tower;
  placement->fireCreackSphere = sphere;
  placement->fireCreackEffect = effect;
  placement->radius = look.radius;
  placement->clipPut = look.clipPut;
  placement->price = look.price;
  // Last on purpose: the component's fields must be filled before it wakes and starts following
  // the pointer.
  holder->SetActive(true);
  return holder;
}

}  // namespace bm
