// The map list's long press for "Show me", and the notice of a refused replay.
#include "menu/map_list_watch.h"

#include <limits>

#include "battle/replay_watch.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/layers.h"
#include "engine/picking.h"
#include "engine/prefs.h"
#include "engine/presentation.h"
#include "menu/button_scene_begin.h"
#include "menu/set_animation_next_scene.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// Stated for a screen 480 pixels high and scaled in Update: at a height of 960 the press may drift
// 24 pixels.
constexpr float kSlackPixels = 12;

// A map is won once it has stars or a later map is open.
bool Won(Prefs& prefs, int map) {
  return MapWon(prefs, map);
}

}  // namespace

void MapListWatch::Start() {
  const std::string text = ReplayWatch::TakeNotice();
  if (text.empty() || !menu || !menu->cameraView) return;
  Camera* cam = menu->cameraView;
  SceneObject* o = engine().CreateObject("WatchNotice");
  o->SetLayer(cam->object().layer());
  const Vec3 top = cam->ScreenToWorldPoint({engine().screenSize.x / 2, engine().screenSize.y * 0.93f, 0});
  o->SetPosition({top.x, top.y, 0});
  auto* t = o->AddComponent<TextLabel>();
  t->text = text;
  t->color = {1, 0.82f, 0.45f, 1};
  t->fontSize = cam->orthographicSize * 0.075f;
  // orthographicSize is half the view's height, so this is 92% of its width: size 5 and aspect 1.5
  // give a view 15 wide and text up to 13.8.
  t->maxWidth = cam->orthographicSize * 2 * cam->aspect() * 0.92f;
  t->wrap = true;
  t->sortingOrder = 1000;
  notice_ = Ref<TextLabel>(t);
  noticeUntil_ = engine().time.realtimeSinceStartup + kNoticeSeconds;
}

void MapListWatch::Update() {
  Engine& e = engine();
  // Comes before the early return below, so the notice also expires while the pop-up is up or the
  // list is closed.
  if (TextLabel* t = notice_.get(); t && e.time.realtimeSinceStartup > noticeUntil_) t->object().SetActive(false);
  const SetAnimationNextScene* list = SetAnimationNextScene::instan;
  // Forgetting the press here keeps one begun earlier from completing once the list is usable
  // again.
  if (!menu || menu->isLoadScene || !menu->PobUpHidden() || !list || !list->isSelectMap || !menu->cameraView) {
    pressed_ = 0;
    return;
  }
  const Input& in = e.input;
  if (in.PointerDown()) {
    // Cleared first, so a press on empty space or on a map not yet won stays 0 and times nothing.
    pressed_ = 0;
    RaycastHit hit;
    Camera* cam = menu->cameraView;
    const Vec2 p = in.pointerPosition();
    if (cam->ContainsScreenPoint(p) &&
        e.picking().Raycast(cam->ScreenPointToRay(p), std::numeric_limits<float>::infinity(), cam->cullingMask, hit)) {
      const int map = ButtonSceneBegin::MapNumberOf(hit.object->name);
      if (map >= 1 && map <= menu->mapCount && Won(e.prefs(), map)) {
        pressed_ = map;
        pressAt_ = p;
        pressTime_ = e.time.realtimeSinceStartup;
      }
    }
  }
  if (!pressed_) return;
  // Distance is taken from where the press began, not from the last frame, so a slow drift also
  // cancels it.
  if (!in.PointerHeld() || Vec2::Distance(in.pointerPosition(), pressAt_) > kSlackPixels * e.screenSize.y / 480) {
    pressed_ = 0;  // a tap or a swipe: the list's own
    return;
  }
  if (e.time.realtimeSinceStartup - pressTime_ < kLongPressSeconds) return;
  const int map = pressed_;
  // Cleared before the attempt, so one press asks only once even if StartShowMe returns false;
  // isLoadScene then stays unset and the menu goes on handling input.
  pressed_ = 0;
  if (ReplayWatch::StartShowMe(e, map)) menu->isLoadScene = true;  // the release is not a choice any more
}

}  // namespace bm
