// Battle scene assembly: cameras, the screen layer (labels, alarms, hand, end panel), the
// battle state, and the map and enemy templates built from the designer data.
//
// Sections: palette | helpers | enemy template | map template | screen layer | scenes
#include "scenes/battle_scene.h"
#include "scenes/build_helpers.h"

#include <nlohmann/json.hpp>

#include "battle/battle_recorder.h"
#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/anchor_points.h"
#include "battle_ui/button_game.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/camera_controller.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/ui_game.h"
#include "battle_ui/watch_buttons.h"
#include "enemies/enemy.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "menu/button_scene_begin.h"
#include "engine/log.h"
#include "engine/animator.h"
#include "engine/physics2d.h"
#include "engine/prefs.h"
#include "engine/presentation.h"
#include "engine/shape_renderer.h"
#include "enemies/enemy_tint.h"
#include "roads/draw_path.h"
#include "roads/round_controller.h"
#include "scenes/battle_layout.h"
#include "scenes/buy_bar_wiring.h"
#include "scenes/service_objects.h"
#include "services/service_config.h"
#include "scenes/decoration_templates.h"
#include "scenes/sound_scene.h"
#include "scenes/startup.h"
#include "scenes/tutorial_scene.h"
#include "scenes/effect_recipes.h"
#include "scenes/item_data.h"
#include "scenes/item_templates.h"
#include "scenes/tower_data.h"
#include "scenes/tower_templates.h"
#include "services/ad_korvi.h"
#include "services/ad_mob_class.h"
#include "services/online_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_well_come.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// ---------------------------------------------------------------- palette

constexpr Color kBackground{0.05f, 0.06f, 0.07f, 1};
constexpr Color kLand{0.75f, 1, 0.55f, 0.22f};  // placeable land, shown while a tower is dragged
constexpr Color kTunnel{0.24f, 0.21f, 0.19f, 1};
constexpr Color kHealthBar{0.35f, 0.85f, 0.3f, 1};
constexpr float kEnemyArtScale = 1.35f;  // pictures a little larger than the contact circle, to read at full zoom-out
// BuildCameras centres the screen camera here and BuildUnavailable puts its canvas at the same x.
// The two must stay equal, or the message leaves the camera's view.
constexpr float kScreenCentreX = 28.79111f;  // the screen layer's region of world space
// Used as the screen camera's orthographic size, so its view is 4.8 units tall.
constexpr float kScreenHalfHeight = 2.4f;

// ---------------------------------------------------------------- helpers

TextLabel* Label(Engine& e, SceneObject* parent, const std::string& name, Vec3 local, float size) {
  SceneObject* o = Child(e, parent, name, local);
  // The main camera leaves the UI layer out and the screen camera draws nothing else, so a label
  // left on another layer would miss the screen view.
  o->SetLayer(layer::UI);
  auto* t = o->AddComponent<TextLabel>();
  t->fontSize = size;
  return t;
}


// The generated ground picture of map n: "map_ground_07".
std::string GroundSprite(int n) { return std::string("map_ground_") + (n < 10 ? "0" : "") + std::to_string(n); }

// Turns an area's outline into one collider: the radius counts for a circle, the size for a box.
// The area's centre and angle are not applied here; BuildMap puts them on the object itself.
void AddArea(SceneObject* o, const AreaData& a, bool trigger) {
  auto* c = o->AddComponent<Collider2D>();
  c->isTrigger = trigger;
  if (a.circle) {
    c->shape = Collider2D::Shape::Circle;
    c->radius = a.radius;
  } else {
    c->shape = Collider2D::Shape::Box;
    c->size = a.size;
  }
}

// ---------------------------------------------------------------- enemy template

void BuildEnemyEffects(Enemy& enemy, float enemySize);

// Builds an enemy of one kind on the root the template hands over. The body, shadow and health bar
// are made at once; the hit and death effects are left to a callback, so an enemy that never needs
// them doesn't pay for them.
void BuildEnemy(SceneObject& root, const EnemyKindData& k) {
  Engine& e = root.engine();
  root.name = "Enemy" + std::to_string(k.kind);
  root.SetTag("Enemy");
  root.SetLayer(layer::Enemy);
  auto* enemy = root.AddComponent<Enemy>();
  enemy->heart = k.heart;
  enemy->getMoney = k.getMoney;
  enemy->speedMove = k.speedMove;
  enemy->speedRotation = k.speedRotation;
  enemy->isBoat = k.isBoat;
  enemy->timeWaiteBoat = k.timeWaiteBoat;
  enemy->timeBurn = k.timeBurn;
  enemy->posShadow = k.posShadow;
  enemy->enemyIndex = root.name.substr(0, 1);
  // Boats go down with a splash; heavy machines crash, light ones pop.
  if (k.isBoat)
    enemy->clipEnemyDie = {AudioClip{"enemy_die_boat"}};
  else if (k.size >= 0.6f)
    enemy->clipEnemyDie = {AudioClip{"enemy_die_2"}, AudioClip{"enemy_die_3"}};
  else
    enemy->clipEnemyDie = {AudioClip{"enemy_die_1"}, AudioClip{"enemy_die_2"}};
  root.AddComponent<Rigidbody2D>()->bodyType = BodyType::Dynamic;
  root.AddComponent<Collider2D>()->radius = k.size / 2;
  // The kind's size is the diameter of the contact circle. A size of 0.6 gives a radius of 0.3 and
  // a picture 0.81 across, so changing the art scale leaves collisions as they were.
  const float look = k.size * kEnemyArtScale;
  enemy->picture = Sprite(&root, "enemy_" + std::to_string(k.kind), {look, look}, 22);

  // Placed at the opposite of posShadow from the body. Order 20 keeps it under the wake at 21 and
  // the picture at 22.
  SceneObject* shadow = Child(e, &root, "Shadow", {-k.posShadow.x, -k.posShadow.y, 0});
  Sprite(shadow, "enemy_shadow", {look * 1.1f, look * 1.1f}, 20);
  enemy->objectShadow = shadow;
  if (k.isBoat) Sprite(Child(e, &root, "Wake", {0, -look * 0.55f, 0}), "boat_wake", {look * 0.8f, look * 1.2f}, 21);

  // The picture reaches 0.5 of its width from the centre, so 0.62 sets the bar just beyond its
  // edge: for a size of 0.6 that is about 0.50 against 0.405. The bar starts hidden.
  SceneObject* heart = Child(e, &root, "Heart", {0, look * 0.62f, 0});
  Shape(heart, ShapeRenderer::Kind::Rect, {k.size, 0.06f}, kHealthBar, 30);
  heart->SetActive(false);
  enemy->heartObject = heart;
  // Captures the size by value, since the callback runs after this function has returned and must
  // not refer to the kind's data.
  enemy->makeEffects = [size = k.size](Enemy& en) { BuildEnemyEffects(en, size); };
}

// The effects an enemy shows when hit, slowed, burning and dying, made on its first need of one.
void BuildEnemyEffects(Enemy& enemy, float enemySize) {
  SceneObject& root = enemy.object();
  Engine& e = root.engine();
  auto effect = [&](const std::string& name, const std::string& sprite, Color c, float size, int order) {
    // Each effect is a child of the enemy and starts hidden; the enemy shows it when it is needed.
    SceneObject* o = Child(e, &root, name);
    Sprite(o, sprite, {size, size}, order, c);
    o->SetActive(false);
    return o;
  };
  // Hit effects are shown by the enemy for a moment; each showing replays its particles.
  for (int i = 0; i < 3; ++i) {
    // Three separate sparks, EfxStraight0 to EfxStraight2, so hits in quick succession need not
    // share one object.
    SceneObject* spark = effect("EfxStraight" + std::to_string(i), "fx_spark", {1, 0.9f, 0.45f, 1}, 0.16f, 41);
    ReplayWhenShown(fx::HitSparks(*spark));
    enemy.efxCartrigdedStraight.push_back(spark);
  }
  enemy.efxCartrigdedRocket = effect("EfxRocket", "fx_explosion", {1, 0.75f, 0.45f, 1}, 0.5f, 42);
  ReplayWhenShown(fx::Explosion(*enemy.efxCartrigdedRocket, 0.3f));
  // Order 23 puts frost and fire just over the enemy's picture at 22 but under a tunnel roof at
  // 30, so they disappear with the enemy inside a tunnel. Sparks and explosions at 41 and 42 are
  // drawn above the roof.
  enemy.efxCartrigdedSlow = effect("EfxSlow", "fx_frost", {0.6f, 0.9f, 1, 0.75f}, enemySize * 1.2f, 23);
  ReplayWhenShown(fx::FrostMist(*enemy.efxCartrigdedSlow, enemySize));
  enemy.efxCartrigdedBurnFire = effect("EfxBurn", "fx_fire", {1, 0.7f, 0.4f, 0.9f}, enemySize * 1.1f, 23);
  ReplayWhenShown(fx::BurnFlames(*enemy.efxCartrigdedBurnFire, enemySize));
  // Order 5 lays the scorch mark over the ground and the land areas, but below the shadows and
  // pictures of other enemies.
  enemy.efxWhenDie = effect("EfxDie", "fx_scorch", {1, 1, 1, 0.85f}, enemySize * 1.3f, 5);
  ReplayWhenShown(fx::DeathBurst(*enemy.efxWhenDie, enemySize));
}

// ---------------------------------------------------------------- map template

void BuildRoads(Engine& e, SceneObject* map, const MapData& m) {
  // The roads hang under the object with the RoundController, and each road's points are its
  // children in the order of the data, so the child order is the path's order.
  SceneObject* registry = Child(e, map, "RoundController");
  registry->AddComponent<RoundController>();
  for (size_t r = 0; r < m.roads.size(); ++r) {
    // The number is the road's place in the whole list, not a count per type: a land road followed
    // by a water road gives RoadLand0 and RoadWater1.
    SceneObject* road = Child(e, registry, "Road" + std::string(m.roads[r].water ? "Water" : "Land") + std::to_string(r));
    road->AddComponent<DrawPath>();
    for (size_t p = 0; p < m.roads[r].points.size(); ++p)
      Child(e, road, "Point" + std::to_string(p), Vec3(m.roads[r].points[p], 0));
  }
}

void BuildMapArt(Engine& e, SceneObject* map, const MapData& m) {
  // The generated picture carries the ground, water, roads, tunnel mouths, land and decorations;
  // the flat colour under it shows only if a map has no picture yet.
  SceneObject* ground = Child(e, map, "Ground");
  ground->SetLayer(layer::Map);
  Shape(ground, ShapeRenderer::Kind::Rect, m.size, GroundColour(m.ground), -1);
  Sprite(ground, GroundSprite(m.index), m.size, 0);
}

void BuildMap(SceneObject& root, const MapData& m, const std::vector<EnemyKindData>& enemyKinds) {
  Engine& e = root.engine();
  root.name = "Map" + std::to_string(m.index);
  BuildMapArt(e, &root, m);
  BuildRoads(e, &root, m);
  BuildDecorations(e, &root, m.decorations);

  SceneObject* land = Child(e, &root, "LandPutFireCracker");
  land->SetLayer(layer::Map);
  for (const AreaData& a : m.land) {
    SceneObject* piece = Child(e, land, "Land", Vec3(a.center, 0));
    piece->SetLocalAngle(a.angle);
    piece->SetLayer(layer::Map);
    AddArea(piece, a, true);
    Shape(piece, a.circle ? ShapeRenderer::Kind::Circle : ShapeRenderer::Kind::Rect,
          a.circle ? Vec2{a.radius * 2, a.radius * 2} : a.size, kLand, 2);
  }
  land->SetActive(false);  // shown while a tower is dragged

  for (const AreaData& t : m.tunnels) {
    SceneObject* tunnel = Child(e, &root, "Subway", Vec3(t.center, 0));
    tunnel->SetLocalAngle(t.angle);
    AddArea(tunnel, t, true);
    // The roof hides the enemies walking under it; the flat colour stays only if the picture is missing.
    const Vec2 roof = t.circle ? Vec2{t.radius * 2, t.radius * 2} : t.size;
    Shape(tunnel, t.circle ? ShapeRenderer::Kind::Circle : ShapeRenderer::Kind::Rect, roof * 0.9f, kTunnel, 29);
    Sprite(tunnel, "tunnel_roof", roof * 1.15f, 30);
  }

  SceneObject* waves = Child(e, &root, "EnemyMoveController");
  SceneObject* enemies = Child(e, &root, battle_names::kEnemyObjects);
  enemies->AddComponent<EnemyTints>();
  SceneObject* pointer = Child(e, &root, "PointMoveTutorial");
  pointer->SetActive(false);
  auto* emc = waves->AddComponent<EnemyMoveController>();
  emc->dataMap = m.waves;
  emc->enemyHealth = m.enemyHealth;
  for (const EnemyKindData& k : enemyKinds) {
    emc->gameObjectMove.push_back("Enemy" + std::to_string(k.kind));
    emc->boatKinds.push_back(k.isBoat);
  }
  for (const RoadData& r : m.roads) emc->waterGroups.push_back(r.water);
  emc->enemyObjects = enemies;
  emc->isTurnAutomatic = m.isTurnAutomatic;
  emc->landPutFireCracker = land;
  emc->pointMoveTutorial = pointer;
}

// ---------------------------------------------------------------- screen layer

void BuildCameras(Engine& e) {
  SceneObject* main = e.CreateObject(battle_names::kMainCamera);
  main->SetTag("MainCamera");
  main->SetLocalPosition({0, 0, -10});
  auto* cam = main->AddComponent<Camera>();
  cam->orthographicSize = 5.12f;
  cam->background = kBackground;
  cam->cullingMask = kAllLayers & ~Layers::MaskOf(layer::UI);
  main->AddComponent<CameraController>();
  main->AddComponent<VibrateCamera>();

  SceneObject* ui = e.CreateObject(battle_names::kCameraButton);
  ui->SetLocalPosition({kScreenCentreX, 0, -10});
  auto* uiCam = ui->AddComponent<Camera>();
  uiCam->orthographicSize = kScreenHalfHeight;
  uiCam->depth = 1;
  uiCam->clearBackground = false;
  uiCam->cullingMask = Layers::MaskOf(layer::UI);
}

void BuildServices(Engine& e) {
  // Managers that survive scene changes: a later copy removes itself.
  BuildSoundManager(e);
  BuildServiceObjects(e);
  // BuildBattleScreen looks for an object of this name and wires the components on it, so this has
  // to run before the screen is built.
  SceneObject* controls = e.CreateObject("ButtonGame");
  controls->AddComponent<ButtonGame>();
  controls->AddComponent<UiGame>();
  controls->AddComponent<MenuButtonParameter>();
}

// The settings panel's switch labels belong to this battle's sound manager (also a copy that is
// about to remove itself: it writes the stored states on them first).
void WireSoundSwitches(Engine& e, const BattleScreen& screen) {
  auto label = [&](const char* name) -> TextLabel* {
    SceneObject* o = screen.Get(name);
    return o ? o->GetComponent<TextLabel>() : nullptr;
  };
  // Goes through all roots instead of stopping at the first manager, because the surviving one and
  // a fresh copy can be present together.
  for (const auto& root : e.roots())
    if (auto* sound = root->GetComponent<SoundManager>()) {
      // A label the layout lacks comes back as null and is stored as such, replacing whatever the
      // manager held before.
      sound->textButtonSoundNormal = label("Button_SoundNormal");
      sound->textButtonSoundTrack = label("Button_SoundTrack");
    }
}

// The scene-change cover: it fades in (with its closing sound) when the battle is left, and a copy
// of it fades out (with its opening sound) as the battle appears. Both clips run on real time.
void AddCoverAnimations(Engine& e, const BattleScreen& screen) {
  SceneObject* closing = screen.wellcomClose;
  if (!closing) return;
  auto* closeSound = closing->AddComponent<SoundWellComeScenePlay>();
  AnimationClip fadeIn{.name = "Close", .length = ButtonGame::kSceneCoverSeconds * 0.6f};
  fadeIn.alpha = {{0, 0}, {fadeIn.length, 1}};
  fadeIn.events.push_back({0, [closeSound] { closeSound->SoundCloseWellCome(); }});
  auto* closeAnim = closing->AddComponent<Animator>();
  closeAnim->useRealTime = true;
  closeAnim->AddClip(std::move(fadeIn));

  SceneObject* opening = e.CreateObject("WellcomOpen", closing->parent());
  opening->SetLayer(closing->layer());
  opening->SetLocalPosition(closing->localPosition());
  opening->SetLocalScale(closing->localScale());
  if (auto* art = closing->GetComponent<SpriteRenderer>()) Sprite(opening, art->sprite, art->size, art->sortingOrder, art->color);
  if (auto* anchor = closing->GetComponent<AnchorPoints>()) {
    auto* same = opening->AddComponent<AnchorPoints>();
    same->typeAnchor = anchor->typeAnchor;
    same->disCameraView = anchor->disCameraView;
  }
  auto* openSound = opening->AddComponent<SoundWellComeScenePlay>();
  AnimationClip fadeOut{.name = "Open", .length = 0.6f};
  fadeOut.alpha = {{0, 1}, {fadeOut.length, 0}};
  fadeOut.events.push_back({0, [openSound] { openSound->SoundOpenWellCome(); }});
  fadeOut.events.push_back({fadeOut.length, [opening] { opening->SetActive(false); }});
  auto* openAnim = opening->AddComponent<Animator>();
  openAnim->useRealTime = true;
  openAnim->AddClip(std::move(fadeOut));
}

// The help hand presses towards what it points at, over and over, on real time (it also shows
// while the game is paused).
void AddHandAnimation(const BattleScreen& screen) {
  SceneObject* hand = screen.Get("HandAnimation");
  Animator* anim = hand ? hand->GetComponent<Animator>() : nullptr;
  // The animator comes from the layout; if the hand or its animator is absent, the hand simply
  // stays still.
  if (!anim) return;
  anim->useRealTime = true;
  AnimationClip press{.name = "Press", .length = 0.9f, .loop = true};
  // The last key equals the first in both position and scale, so the loop restarts without a jump.
  // The press is deepest halfway, at 0.45 seconds, when the hand is at 88% of its size.
  press.position = {{0, {0, 0}}, {0.45f, {-0.06f, 0.09f}}, {0.9f, {0, 0}}};
  press.scale = {{0, {1, 1}}, {0.45f, {0.88f, 0.88f}}, {0.9f, {1, 1}}};
  anim->AddClip(std::move(press));
}

// ---------------------------------------------------------------- scenes

// Everything a battle is built from, loaded once.
struct BattleData {
  // Shared with the map templates, which capture the same pointer and read a map's data each time
  // one is built.
  std::shared_ptr<const GameData> game;
  TowerData towers;
  ItemData items;
  LayoutData layout;
  // Keeps the first failure in loading order: towers, then items, then layout. While it is
  // non-empty, BuildBattle shows the unavailable screen instead of a battle.
  std::string error;  // towers or layout that did not load
};

void ConfigurePhysics(Engine& e) {
  // Walkers meet triggers (tunnels, flames, slow areas), never each other; an enemy keeps
  // meeting its tunnel while it walks inside it on the default layer.
  Physics2D& p = e.physics();
  p.SetLayerCollision(layer::Enemy, layer::Enemy, false);
  p.SetLayerCollision(layer::Enemy, layer::EnemyDead, false);
  p.SetLayerCollision(layer::EnemyDead, layer::EnemyDead, false);
  p.SetLayerCollision(layer::Default, layer::EnemyDead, false);
  // A tower's own contact circle is for taps and placing; no walker reacts to touching it.
  p.SetLayerCollision(layer::Enemy, layer::FireCreacker, false);
  p.SetLayerCollision(layer::EnemyDead, layer::FireCreacker, false);
  p.SetLayerCollision(layer::Default, layer::FireCreacker, false);
}

// The screen of a map that cannot be played: the Back key or a tap returns to the map list.
class UnavailableScreen : public Component {
 public:
  void Update() override {
    const Input& in = engine().input;
    if (leaving_ || !(in.GetBackDown() || in.PointerUp())) return;
    leaving_ = true;
    ButtonSceneBegin::isBackFromGamePlay = true;
    engine().LoadScene("Menu");
  }

 private:
  bool leaving_ = false;
};

void BuildUnavailable(Engine& e, int mapIndex, const std::string& why) {
  BuildCameras(e);
  SceneObject* canvas = e.CreateObject("Canvas");
  canvas->SetLocalPosition({kScreenCentreX, 0, 0});
  TextLabel* t = Label(e, canvas, "LabelUnavailable", {}, 0.25f);
  t->text = "Map " + std::to_string(mapIndex) + " is unavailable";
  TextLabel* back = Label(e, canvas, "LabelUnavailableBack", {0, -0.5f, 0}, 0.18f);
  back->text = "Tap or press Back for the map list";
  canvas->AddComponent<UnavailableScreen>();
  Log::Error(why);
}

void BuildBattle(Engine& e, const BattleData& battle) {
  const GameData& data = *battle.game;
  const int count = static_cast<int>(data.maps.size());
  const int chosen = ChosenMapIndex(e, data);
  if (count == 0 || !data.enemiesError.empty() || !battle.error.empty() || !data.maps[static_cast<size_t>(chosen - 1)]) {
    std::string why = count == 0                     ? "No map files were found"
                      : !data.enemiesError.empty() ? data.enemiesError
                      : !battle.error.empty()      ? battle.error
                                                   : data.mapErrors[static_cast<size_t>(chosen - 1)];
    BuildUnavailable(e, chosen, why);
    return;
  }
  const MapData& m = *data.maps[static_cast<size_t>(chosen - 1)];
  const uint64_t seed = SeedBattle();  // the battle's randomness starts here, recorded or replayed
  StartBattleClock(e);
  ConfigurePhysics(e);
  BuildAlwaysPresent(e);
  BuildCameras(e);
  if (auto* cc = e.Find(battle_names::kMainCamera)->GetComponent<CameraController>()) {
    cc->pixelWidthMap = m.size.x * 100;
    cc->pixelHeightMap = m.size.y * 100;
  }
  BuildServices(e);

  SceneObject* gcObject = e.CreateObject(battle_names::kGameController);
  auto* gc = gcObject->AddComponent<GameController>();
  if (!Replays().folder.empty() && !Replays().watching) {
    auto* recorder = gcObject->AddComponent<BattleRecorder>();
    recorder->seed = seed;
    recorder->map = chosen;
  }
  gcObject->AddComponent<WatchButtons>();  // the end panels' "Replay" and "Show me"
  gc->setMoney.assign(1, 0);
  for (int i = 0; i < count; ++i) {
    gc->objectMap.push_back("Map" + std::to_string(i + 1));
    gc->setMoney.push_back(data.maps[static_cast<size_t>(i)] ? data.maps[static_cast<size_t>(i)]->setMoney : 120);
  }
  gc->leaderboardId = ServiceSettings().leaderboardId;
  gc->helth = m.helth;
  gc->timeEndGame = m.timeEndGame;
  gc->numberRoadRandom = m.numberRoadRandom;
  gc->widthRoad = m.widthRoad;
  for (Vec2 s : m.spots) gc->lis_PosTutorialPut.push_back(Vec3(s, 0));
  gc->clipNewWave = {"new_wave"};
  gc->clipWin = {"win"};
  gc->clipStarWin = {"star_win"};
  gc->clipFalse = {"lose"};
  BattleScreen screen = BuildBattleScreen(e, battle.layout, *gc);
  WireSoundSwitches(e, screen);
  AddCoverAnimations(e, screen);
  AddHandAnimation(screen);
  WireBuyBar(e, screen, *gc, battle.towers, battle.items);
  BuildTutorial(e, screen, m);
}

}  // namespace

Color GroundColour(const std::string& ground) {
  if (ground == "sand") return {0.82f, 0.72f, 0.5f, 1};
  if (ground == "snow") return {0.88f, 0.92f, 0.95f, 1};
  // Any other name, including an empty or misspelt one, falls through to this green.
  return {0.33f, 0.58f, 0.27f, 1};
}

Color BattleBackground() { return kBackground; }

// The result is a map number starting at 1, so callers subtract 1 to index data.maps.
int ChosenMapIndex(Engine& engine, const GameData& data) {
  return GameController::ChooseMapIndex(StoredMap(engine.prefs()), static_cast<int>(data.maps.size()));
}

std::string RegisterBattleScenes(Engine& engine, std::shared_ptr<const GameData> data) {
  auto battle = std::make_shared<BattleData>();
  battle->game = data;
  const std::string dir = data->dataDir.empty() ? DefaultDataDir() : data->dataDir;
  std::string error;
  if (auto towers = LoadTowerData(dir, error)) {
    battle->towers = std::move(*towers);
    RegisterTowerTemplates(engine, battle->towers);
  } else {
    battle->error = error;
  }
  if (auto items = LoadItemData(dir, error)) {
    battle->items = std::move(*items);
    RegisterItemTemplates(engine, battle->items);
  } else if (battle->error.empty()) {
    battle->error = error;
  }
  if (auto layout = LoadLayout(dir + "/layout.json", error))
    battle->layout = std::move(*layout);
  else if (battle->error.empty())
    battle->error = error;
  RegisterDecorationTemplates(engine);
  for (const EnemyKindData& k : data->enemies)
    engine.RegisterTemplate("Enemy" + std::to_string(k.kind), [k](SceneObject& root, const nlohmann::json&) { BuildEnemy(root, k); });
  for (size_t i = 0; i < data->maps.size(); ++i) {
    if (!data->maps[i]) continue;
    engine.RegisterTemplate("Map" + std::to_string(i + 1), [data, i](SceneObject& root, const nlohmann::json&) {
      BuildMap(root, *data->maps[i], data->enemies);
    });
  }
  engine.RegisterScene("GamePlay", [battle](Engine& e) { BuildBattle(e, *battle); });
  return battle->error;
}

}  // namespace bm
