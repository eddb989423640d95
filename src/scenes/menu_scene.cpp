// Menu scene assembly: camera, backdrop, title screen, the map list with its icons and markers, the quit
// pop-up, the service buttons, the cover and the menu's sound; also the first and the loading scene.
//
// Sections: look | helpers | map list | pop-up and buttons | cover | scenes
#include "scenes/menu_scene.h"

#include <algorithm>
#include <cstdio>

#include "battle_ui/screen_fit.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/picking.h"
#include "engine/presentation.h"
#include "menu/map_list_watch.h"
#include "menu/button_scene_begin.h"
#include "menu/controller_sene_begin.h"
#include "menu/first_scene_start.h"
#include "menu/load_scene_play.h"
#include "menu/menu_button.h"
#include "menu/set_animation_next_scene.h"
#include "menu/swipe_map1.h"
#include "scenes/build_helpers.h"
#include "scenes/service_objects.h"
#include "scenes/sound_scene.h"
#include "scenes/startup.h"
#include "services/button_brakmoor2.h"
#include "services/button_screen_shot_leader_board.h"
#include "sound/sound_well_come.h"

namespace bm {
namespace {

// ---------------------------------------------------------------- look

constexpr Color kBackground{0.07f, 0.09f, 0.08f, 1};
constexpr float kHalfHeight = 2.4f;         // the menu camera shows 4.8 units (480 reference pixels)
constexpr float kColumnStep = 2.05f;        // icons stand in two rows, column after column
constexpr float kRowTop = 0.5f, kRowBottom = -1.2f;
constexpr Vec2 kIconSize{1.8f, 1.45f};
constexpr Vec2 kPictureSize{1.56f, 1.17f};  // the map's own picture inside the frame (4:3, as the maps)
constexpr float kFirstColumnX = -2.9f;      // where the first column rests, and the last one at the mirror place
constexpr float kAnchorMargin = 2.5f;       // how far past a rest marker the list may be pulled
constexpr float kListDrop = 6;              // the list panel waits this far below the screen
constexpr float kOpenSeconds = 0.55f, kCloseSeconds = 0.6f, kCoverSeconds = 0.6f;
constexpr float kPobUpHiddenY = 6;
constexpr float kNearZ = -3;                // the pop-up's hit volumes stand in front of the list's

std::string Two(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// ---------------------------------------------------------------- helpers

Collider3D* HitBox(SceneObject* o, Vec2 size) {
  auto* c = o->AddComponent<Collider3D>();
  c->size = {size.x, size.y, 0.2f};
  return c;
}

TextLabel* Text(Engine& e, SceneObject* parent, const std::string& name, Vec3 local, const std::string& text, float size,
                int order, Color color = {1, 1, 1, 1}) {
  auto* t = Child(e, parent, name, local)->AddComponent<TextLabel>();
  t->text = text;
  t->fontSize = size;
  t->sortingOrder = order;
  t->color = color;
  return t;
}

SceneObject* Button(Engine& e, SceneObject* parent, const std::string& name, Vec3 local, const std::string& sprite, Vec2 size,
                    int order, std::function<void()> onClick = {}) {
  SceneObject* o = Child(e, parent, name, local);
  Sprite(o, sprite, size, order);
  HitBox(o, size);
  if (onClick) o->AddComponent<MenuButton>()->onClick = std::move(onClick);
  return o;
}

Vec3 TileAt(int index) {  // index 0 is the list's first tile
  return {static_cast<float>(index / 2) * kColumnStep, index % 2 == 0 ? kRowTop : kRowBottom, 0};
}

// ---------------------------------------------------------------- map list

struct MenuParts {
  SceneObject* title = nullptr;
  SceneObject* selectMap = nullptr;
  SceneObject* list = nullptr;
  SceneObject* target = nullptr;
  SceneObject* coverClose = nullptr;
};

// Icon "n": frame sprite (locked look until the menu marks it), child 0 the stars, child 1 the
// number plate shown once the map is open, child 2 the map's picture.
void BuildIcon(Engine& e, SceneObject* list, int n, const GameData& data) {
  const int maps = static_cast<int>(data.maps.size());
  SceneObject* icon = Child(e, list, std::to_string(n), TileAt(n - 1));
  Sprite(icon, "menu_icon_locked", kIconSize, 12);
  HitBox(icon, kIconSize);
  Sprite(Child(e, icon, "Star", {0, -0.6f, 0}), "menu_stars_none", {1.05f, 0.36f}, 14);
  SceneObject* plate = Child(e, icon, "Open", {-0.62f, 0.5f, 0});
  Sprite(plate, "menu_plate", {0.5f, 0.4f}, 13);
  Text(e, plate, "Number", {0, -0.01f, 0}, std::to_string(n), 0.26f, 14);
  plate->SetActive(false);
  SceneObject* picture = Child(e, icon, "Picture", {0, 0.02f, 0});
  if (n <= maps) {
    Sprite(picture, "map_thumb_" + Two(n), kPictureSize, 11);
    if (!data.maps[static_cast<size_t>(n - 1)]) Text(e, picture, "Unavailable", {0, 0.1f, 0}, "file broken", 0.18f, 15, {1, 0.6f, 0.5f, 1});
  } else {
    Sprite(picture, "menu_icon_more", kPictureSize, 11);  // every map won: more to come
  }
}

MenuParts BuildMapList(Engine& e, const GameData& data) {
  MenuParts parts;
  const int maps = static_cast<int>(data.maps.size());
  const int icons = maps + 1;
  SceneObject* panel = e.CreateObject(menu_names::kSelectMap);
  parts.selectMap = panel;
  auto* next = panel->AddComponent<SetAnimationNextScene>();
  Text(e, panel, "ListTitle", {0, 1.88f, 0}, "Choose a map", 0.34f, 20, {1, 0.88f, 0.55f, 1});

  SceneObject* list = Child(e, panel, menu_names::kMapList, {kFirstColumnX, 0, 0});
  parts.list = list;
  auto* body = list->AddComponent<Rigidbody2D>();
  body->bodyType = BodyType::Dynamic;
  body->linearDamping = 3;
  auto* shape = list->AddComponent<Collider2D>();
  shape->isTrigger = true;
  shape->radius = 0.05f;
  for (int n = 1; n <= icons; ++n) BuildIcon(e, list, n, data);
  SceneObject* sibling = Button(e, list, "Brakmoor99", TileAt(icons), "menu_tile_sibling", kIconSize, 12);
  Text(e, sibling, "Label", {0, -0.55f, 0}, "Brakmoor99", 0.2f, 14);

  SceneObject* target = Child(e, list, menu_names::kTarget);
  parts.target = target;
  // At the icon's top-right corner, clear of the stars of the icon above it in the list.
  Sprite(Child(e, target, "Arrow", {0.72f, 0.42f, 0}), "menu_target", {0.5f, 0.62f}, 18);
  auto* bob = target->AddComponent<Animator>();
  AnimationClip idle{.name = "Bob", .length = 1.0f, .loop = true};
  idle.position = {{0, {0, 0}}, {0.5f, {0, 0.1f}}, {1.0f, {0, 0}}};
  bob->AddClip(std::move(idle));
  AnimationClip click{.name = "Click", .length = 0.3f};
  click.scale = {{0, {1, 1}}, {0.15f, {1.4f, 1.4f}}, {0.3f, {1.15f, 1.15f}}};
  bob->AddClip(std::move(click));
  bob->AddTransition("Bob", "Click", AnimatorCondition::If("isClicktarget"));

  // Rest markers and hard limits of the list's x; the last column rests at the mirror of the first.
  const int lastColumn = icons / 2;  // the sibling tile's column
  const float restRight = kFirstColumnX;
  const float restLeft = std::min(restRight, -kFirstColumnX - static_cast<float>(lastColumn) * kColumnStep);
  SceneObject* moveLeft = Child(e, panel, "PosMoveLeft", {restLeft, 0, 0});
  SceneObject* moveRight = Child(e, panel, "PosMoveRight", {restRight, 0, 0});
  SceneObject* anchorLeft = Child(e, panel, "PosAnchorLeft", {restLeft - kAnchorMargin, 0, 0});
  SceneObject* anchorRight = Child(e, panel, "PosAnchorRight", {restRight + kAnchorMargin, 0, 0});
  SceneObject* display = Child(e, panel, "PositionDisplayTarget", {-0.9f, 0, 0});
  next->posGooglePlus = Child(e, panel, "PosGooglePlus", {3.6f, 1.9f, 0});

  auto* swipe = e.CreateObject(menu_names::kSwipeMap)->AddComponent<SwipeMap1>();
  swipe->stypeSwipe = StypeSwipe::Horizontal;
  swipe->speed = 6;
  swipe->force = 40;
  swipe->selectMapObject = list;
  swipe->posAnchorLeft = anchorLeft;
  swipe->posAnchorRight = anchorRight;
  swipe->posMoveLeft = moveLeft;
  swipe->posMoveRight = moveRight;

  auto* marks = e.CreateObject("ControllerSeneBegin")->AddComponent<ControllerSeneBegin>();
  marks->objectTarget = target;
  marks->objectSelectMap = list;
  marks->iconCount = icons;
  marks->spriteMapTarget = "menu_icon_target";
  marks->spriteMapFinished = "menu_icon_finished";
  marks->spriteStar = {"menu_stars_1", "menu_stars_2", "menu_stars_3"};
  marks->positionDisplayTarget = display;
  return parts;
}

// The panel's animations: it waits below the screen, slides up when "isSelectMap" is set (the title
// goes), and slides away when "isClose" is set, loading the battle at the end.
void AnimateMapList(MenuParts& parts) {
  SetAnimationNextScene* next = parts.selectMap->GetComponent<SetAnimationNextScene>();
  auto* anim = parts.selectMap->AddComponent<Animator>();
  AnimationClip hidden{.name = "Hidden", .length = 1, .loop = true};
  hidden.position = {{0, {0, -kListDrop}}};
  anim->AddClip(std::move(hidden));
  AnimationClip open{.name = "Open", .length = kOpenSeconds};
  open.position = {{0, {0, -kListDrop}}, {kOpenSeconds * 0.8f, {0, 0.12f}}, {kOpenSeconds, {0, 0}}};
  SceneObject* title = parts.title;
  open.events.push_back({0, [title] {
                           if (title) title->SetActive(false);
                         }});
  open.events.push_back({kOpenSeconds, [next] { next->FinishAnimationSelectMap(); }});
  anim->AddClip(std::move(open));
  anim->AddClip(AnimationClip{.name = "Shown", .length = 1, .loop = true});
  AnimationClip close{.name = "Close", .length = kCloseSeconds};
  close.position = {{0, {0, 0}}, {kCloseSeconds * 0.25f, {0, 0.15f}}, {kCloseSeconds, {0, -kListDrop}}};
  SceneObject* cover = parts.coverClose;
  close.events.push_back({0, [cover] {
                            if (cover) cover->SetActive(true);
                          }});
  close.events.push_back({kCloseSeconds, [next] { next->WhenCloseLoadScenePlay(); }});
  anim->AddClip(std::move(close));
  anim->AddTransition("Hidden", "Open", AnimatorCondition::If("isSelectMap"));
  anim->AddTransition("Open", "Shown", AnimatorCondition::ClipEnded());
  anim->AddTransition("Shown", "Close", AnimatorCondition::If("isClose"));
  anim->useRealTime = true;
}

// ---------------------------------------------------------------- pop-up and buttons

void BuildPobUp(Engine& e, ButtonSceneBegin& menu) {
  SceneObject* shown = e.CreateObject("PosAppearPobUp");
  shown->SetLocalPosition({0, 0, kNearZ});
  SceneObject* hidden = e.CreateObject("PosEnablePobUp");
  hidden->SetLocalPosition({0, kPobUpHiddenY, kNearZ});
  SceneObject* pob = e.CreateObject(menu_names::kPobUp);
  pob->SetLocalPosition(hidden->localPosition());
  Sprite(pob, "menu_popup", {4.4f, 2.7f}, 60);
  Shape(Child(e, pob, "Veil", {0, 0, 1}), ShapeRenderer::Kind::Rect, {16, 6}, {0, 0, 0, 0.45f}, 55);  // dims the menu behind
  Text(e, pob, "Question", {0, 0.55f, 0}, "Quit the game?", 0.34f, 62);
  SceneObject* yes = Button(e, pob, "Yes", {-0.95f, -0.55f, 0}, "button_small", {1.5f, 0.62f}, 61);
  Text(e, yes, "Label", {0, -0.02f, 0}, "Yes", 0.28f, 62);
  SceneObject* more = Button(e, pob, "Moregame", {0.95f, -0.55f, 0}, "button_small", {1.5f, 0.62f}, 61);
  Text(e, more, "Label", {0, -0.02f, 0}, "More games", 0.22f, 62);
  menu.pobUp = pob;
  menu.posAppearPobUp = shown;
  menu.posEnablePobUp = hidden;
}

// The service buttons: the camera and the leaderboard, the sequel's icon and its download pop-up.
void BuildServiceButtons(Engine& e) {
  SceneObject* bar = e.CreateObject("ServiceButtons");
  Button(e, bar, "TakeScreenShot", {3.75f, 1.95f, -1}, "button_screenshot", {0.62f, 0.62f}, 30)
      ->AddComponent<ButtonScreenShotLeaderBoard>()->type = typeB::screenShot;
  Button(e, bar, "Leaderboard", {3.05f, 1.95f, -1}, "menu_button_leaderboard", {0.62f, 0.62f}, 30)
      ->AddComponent<ButtonScreenShotLeaderBoard>()->type = typeB::leaderBoard;
  auto* icon = Button(e, bar, "ClickIcon", {-3.75f, 1.95f, -1}, "menu_sequel_icon", {0.62f, 0.62f}, 30)->AddComponent<ButtonBrakmoor2>();
  SceneObject* offer = Child(e, bar, "YesNoDownLoad", {0, 0, kNearZ - 1});
  Sprite(offer, "menu_popup", {4.4f, 2.7f}, 70);
  Shape(Child(e, offer, "Veil", {0, 0, 1}), ShapeRenderer::Kind::Rect, {16, 6}, {0, 0, 0, 0.45f}, 65);
  Text(e, offer, "Question", {0, 0.55f, 0}, "Get the sequel?", 0.32f, 72);
  SceneObject* get = Button(e, offer, "DownloadBrakmoor2", {-0.95f, -0.55f, 0}, "button_small", {1.5f, 0.62f}, 71);
  get->AddComponent<ButtonBrakmoor2>()->type = typeBBrakmoor2::clickYes;
  Text(e, get, "Label", {0, -0.02f, 0}, "Download", 0.22f, 72);
  SceneObject* no = Button(e, offer, "OffThisPobup", {0.95f, -0.55f, 0}, "button_small", {1.5f, 0.62f}, 71);
  no->AddComponent<ButtonBrakmoor2>()->type = typeBBrakmoor2::clickNo;
  Text(e, no, "Label", {0, -0.02f, 0}, "No", 0.28f, 72);
  offer->SetActive(false);
  icon->obj_YesNoDownLoad = offer;
}

// ---------------------------------------------------------------- cover

// The scene-change cover: fades out as the menu appears, and in (from the list's closing) as it is left.
SceneObject* BuildCover(Engine& e) {
  SceneObject* opening = e.CreateObject("WellcomOpen");
  opening->SetLocalPosition({0, 0, -5});
  Sprite(opening, "cover", {16, 2 * kHalfHeight + 0.2f}, 100);
  auto* openSound = opening->AddComponent<SoundWellCome>();
  auto* openAnim = opening->AddComponent<Animator>();
  openAnim->useRealTime = true;
  AnimationClip fadeOut{.name = "Open", .length = kCoverSeconds};
  fadeOut.alpha = {{0, 1}, {kCoverSeconds, 0}};
  fadeOut.events.push_back({0, [openSound] { openSound->SoundOpenWellCome(); }});
  fadeOut.events.push_back({kCoverSeconds, [opening] { opening->SetActive(false); }});
  openAnim->AddClip(std::move(fadeOut));

  SceneObject* closing = e.CreateObject("WellcomClose");
  closing->SetLocalPosition({0, 0, -5});
  Sprite(closing, "cover", {16, 2 * kHalfHeight + 0.2f}, 100);
  auto* closeSound = closing->AddComponent<SoundWellCome>();
  auto* closeAnim = closing->AddComponent<Animator>();
  closeAnim->useRealTime = true;
  AnimationClip fadeIn{.name = "Close", .length = kCloseSeconds};
  fadeIn.alpha = {{0, 0}, {kCloseSeconds, 1}};
  fadeIn.events.push_back({0, [closeSound] { closeSound->SoundCloseWellCome(); }});
  closeAnim->AddClip(std::move(fadeIn));
  closing->SetActive(false);
  return closing;
}

// ---------------------------------------------------------------- scenes

void BuildMenu(Engine& e, const GameData& data) {
  BuildAlwaysPresent(e);  // the menu can be the first scene of a run too (brakmoor-sim --scene menu)
  SceneObject* camObject = e.CreateObject("Main Camera");
  camObject->SetTag("MainCamera");
  camObject->SetLocalPosition({0, 0, -10});
  auto* cam = camObject->AddComponent<Camera>();
  cam->orthographicSize = kHalfHeight;
  cam->background = kBackground;
  camObject->AddComponent<ScreenLetterbox>();  // narrow and portrait windows see the whole menu, banded

  SceneObject* backdrop = e.CreateObject("Backdrop");
  backdrop->SetLocalPosition({0, 0, 5});
  Sprite(backdrop, "menu_backdrop", {11.2f, 2 * kHalfHeight}, -10);
  HitBox(backdrop, {40, 20});  // a tap beside everything still lands somewhere (it hides the pop-up)

  SceneObject* title = e.CreateObject("Title");
  Sprite(Child(e, title, "Logo", {0, 0.85f, 0}), "menu_title", {6.2f, 1.9f}, 5);
  SceneObject* play = Button(e, title, "ButtonPlay", {0, -1.05f, 0}, "menu_button_play", {2.3f, 0.95f}, 6);
  Text(e, play, "Label", {0.12f, -0.02f, 0}, "PLAY", 0.42f, 7);

  MenuParts parts = BuildMapList(e, data);
  parts.title = title;
  parts.coverClose = BuildCover(e);
  AnimateMapList(parts);

  BuildSoundSceneBegin(e);
  auto* menu = e.CreateObject(menu_names::kButtonSceneBegin)->AddComponent<ButtonSceneBegin>();
  menu->SelectMap = parts.selectMap;
  menu->target = parts.target;
  menu->cameraView = cam;
  menu->mapCount = static_cast<int>(data.maps.size());
  for (const auto& m : data.maps) menu->mapUnavailable.push_back(!m);
  BuildPobUp(e, *menu);
  menu->object().AddComponent<MapListWatch>()->menu = menu;  // long press for "Show me", a refused replay's notice
  BuildServiceButtons(e);
  BuildServiceObjects(e);  // already there when the first scene made them; a menu started on its own makes them
}

}  // namespace

void BuildFirstScene(Engine& e) {
  // Objects that live for the whole run, made once here: frame pacing and calibration, the advert controller.
  BuildAlwaysPresent(e);
  BuildServiceObjects(e);
  e.CreateObject("SceneBegin")->AddComponent<FirstSceneStart>();
}

// The loading scene: a line and a progress bar on the menu's background while the map's art arrives (on the
// desktop it is all there and the battle loads at once).
void BuildLoading(Engine& e) {
  SceneObject* camObject = e.CreateObject("Main Camera");
  camObject->SetLocalPosition({0, 0, -10});
  auto* cam = camObject->AddComponent<Camera>();
  cam->orthographicSize = kHalfHeight;
  cam->background = kBackground;
  camObject->AddComponent<ScreenLetterbox>();

  constexpr float kBarWidth = 5.0f, kBarHeight = 0.22f;
  SceneObject* bar = e.CreateObject("LoadingBar");
  bar->SetLocalPosition({0, -0.3f, 0});
  Shape(bar, ShapeRenderer::Kind::Rect, {kBarWidth, kBarHeight}, {0.2f, 0.22f, 0.2f, 1}, 1);
  Shape(Child(e, bar, "Rim"), ShapeRenderer::Kind::RectOutline, {kBarWidth, kBarHeight}, {0.9f, 0.78f, 0.4f, 1}, 3);
  SceneObject* fill = Child(e, bar, "Fill", {-kBarWidth / 2, 0, 0});
  Shape(Child(e, fill, "Shape", {kBarWidth / 2, 0, 0}), ShapeRenderer::Kind::Rect, {kBarWidth, kBarHeight},
        {0.95f, 0.72f, 0.2f, 1}, 2);
  fill->SetLocalScale({0, 1, 1});

  auto* loader = e.CreateObject("LoadScenePlay")->AddComponent<LoadScenePlay>();
  loader->barFill = fill;
  loader->label = Text(e, bar, "Label", {0, 0.45f, 0}, "", 0.3f, 4);
}

void RegisterMenuScenes(Engine& engine, std::shared_ptr<const GameData> data) {
  engine.RegisterScene(menu_names::kFirstScene, [](Engine& e) { BuildFirstScene(e); });
  engine.RegisterScene("Menu", [data](Engine& e) { BuildMenu(e, *data); });
  engine.RegisterScene("SceneLoading", [](Engine& e) { BuildLoading(e); });
}

}  // namespace bm
