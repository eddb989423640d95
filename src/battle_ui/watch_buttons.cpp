// The end panels' watch buttons: shown beside the panel once it is up, pressed with the pointer.
#include "battle_ui/watch_buttons.h"

#include <cmath>

#include "battle/battle_recorder.h"
#include "battle/game_controller.h"
#include "battle/replay_watch.h"
#include "engine/engine.h"
#include "engine/input.h"

namespace bm {
namespace {

// Beside the panel on its right, clear of its buttons and the side buttons; reference pixels from the centre.
constexpr Vec2 kReplayAt{268, 36}, kShowMeAt{268, -10}, kSize{128, 36};

Vec2 Pixel(Engine& e, Vec2 offset) {
  const float u = e.screenSize.y / 480;
  return {e.screenSize.x / 2 + offset.x * u, e.screenSize.y / 2 + offset.y * u};
}

bool Pressed(Engine& e, Vec2 offset) {
  const Input& in = e.input;
  if (!in.PointerDown()) return false;
  const float u = e.screenSize.y / 480;
  const Vec2 c = Pixel(e, offset), p = in.pointerPosition();
  return std::fabs(p.x - c.x) <= kSize.x * u / 2 && std::fabs(p.y - c.y) <= kSize.y * u / 2;
}

}  // namespace

void WatchButtons::Start() {
  replay_ = Ref<SceneObject>(MakeOverlayButton(engine(), watch_names::kButtonReplay, "Replay"));
  showMe_ = Ref<SceneObject>(MakeOverlayButton(engine(), watch_names::kButtonShowMe, "Show me"));
  replay_->SetActive(false);
  showMe_->SetActive(false);
}

void WatchButtons::Update() {
  Engine& e = engine();
  const GameController* gc = GameController::instan;
  // Up with the decided battle's panel; never while a battle is being watched.
  const bool panel = gc && GameController::isEndGame && (gc->isWinDone || gc->isLoseDone) && gc->youLose &&
                     gc->youLose->activeInHierarchy() && !Replays().watching;
  const bool canReplay = panel && !Replays().lastSaved.empty() && (!BattleRecorder::instan || BattleRecorder::instan->finished());
  const bool canShow = panel && gc->isLoseDone && gc->helth <= 0 && ShowMeMaker();
  const float u = e.screenSize.y / 480;
  if (SceneObject* b = replay_.get()) {
    b->SetActive(canReplay);
    if (canReplay) PlaceOverlayButton(e, *b, Pixel(e, kReplayAt), kSize * u);
  }
  if (SceneObject* b = showMe_.get()) {
    b->SetActive(canShow);
    if (canShow) PlaceOverlayButton(e, *b, Pixel(e, kShowMeAt), kSize * u);
  }
  if (canReplay && Pressed(e, kReplayAt)) ReplayWatch::StartFile(e, Replays().lastSaved, Replays().dataVersion);
  else if (canShow && Pressed(e, kShowMeAt)) ReplayWatch::StartShowMe(e, gc->mapIndex);
}

}  // namespace bm
