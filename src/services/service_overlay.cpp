// The service overlay: building its cards, the input they take, the bonus countdown and the toast.
//
// Sections: building | hooks and input | cards | panels | toast
#include "services/service_overlay.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/picking.h"
#include "engine/shape_renderer.h"
#include "services/ad_korvi.h"
#include "services/links.h"
#include "services/safe_call.h"
#include "services/service_config.h"
#include "util/time_util.h"

namespace bm {
namespace {

// Builds the cards, panels and toast once, hidden, under a camera of their own, and shows them
// when a provider or a menu asks. Awake builds first and then installs the input filter, which
// uses the cards without null checks. The filter connects the providers' present hooks, closes
// cards whose provider has finished, and turns a tap into the name of the object hit, which OnHit
// acts on according to the open card. One card or panel is open at a time, while the toast lives
// beside them and blocks nothing. A card's callback is stored while it is up and cleared before it
// is called, so it is answered once.
constexpr int kOrder = 500;  // above everything a scene draws
constexpr Color kShade{0.03f, 0.03f, 0.04f, 0.82f};
constexpr Color kGold{1, 0.86f, 0.45f, 1};
constexpr Color kCream{0.96f, 0.92f, 0.82f, 1};
constexpr Color kDim{0.55f, 0.5f, 0.45f, 1};

// PresentHouseCard picks from this list modulo 3, so that number must change with the count of
// tips.
const char* kTips[] = {
    "Tip: a slow tower in front of the\nminiguns doubles their work.",
    "Tip: hell fire charges while a tower\nfights; save it for the big waves.",
    "Tip: drag the bomb onto a crowd at\na bend of the road.",
};

// Depth first, and o itself is not compared. The first match wins, so names under the overlay must
// be unique. Inactive objects are found too, which the cards need to show a hidden button again.
SceneObject* FindDeep(SceneObject* o, const std::string& name) {
  for (size_t i = 0; o && i < o->ChildCount(); ++i) {
    SceneObject* c = o->GetChild(i);
    if (c->name == name) return c;
    if (SceneObject* d = FindDeep(c, name)) return d;
  }
  return nullptr;
}

SceneObject* Node(Engine& e, SceneObject* parent, const std::string& name, Vec3 local) {
  SceneObject* o = e.CreateObject(name, parent);
  // The service camera draws this layer alone and the tap ray tests the same mask, so an object on
  // another layer would be neither seen nor hit.
  o->SetLayer(layer::UI);
  o->SetLocalPosition(local);
  return o;
}

TextLabel* Text(Engine& e, SceneObject* parent, const std::string& name, Vec3 local, const std::string& text, float size,
                Color color = kCream, float maxWidth = 0) {
  SceneObject* o = Node(e, parent, name, local);
  auto* t = o->AddComponent<TextLabel>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  // Text lies over button plates (kOrder + 3), which lie over boards (kOrder + 1) and the backdrop
  // (kOrder).
  t->sortingOrder = kOrder + 5;
  t->maxWidth = maxWidth;
  return t;
}

void Picture(SceneObject* o, const std::string& sprite, Vec2 size, int order, Color color = {1, 1, 1, 1}) {
  auto* s = o->AddComponent<SpriteRenderer>();
  s->sprite = sprite;
  s->size = size;
  s->sortingOrder = order;
  s->color = color;
}

void Box(SceneObject* o, Vec2 size) {
  auto* box = o->AddComponent<Collider3D>();
  box->size = {size.x, size.y, 1};
}

// A plate button with its label; taps reach it by its name.
SceneObject* Button(Engine& e, SceneObject* parent, const std::string& name, Vec3 local, const std::string& label, Vec2 size = {1.5f, 0.38f}) {
  // The caller's z is replaced: -0.2 brings the button nearer to the camera at z = -10 than its
  // board, so the tap ray meets the button before the board's box.
  SceneObject* b = Node(e, parent, name, {local.x, local.y, -0.2f});
  Picture(b, "button_panel", size, kOrder + 3);
  Box(b, size);
  Text(e, b, name + "Label", {0, 0, 0}, label, 0.19f, kCream, size.x * 0.9f);
  return b;
}

// A board in the game's panel style over a dimmed screen.
SceneObject* Board(Engine& e, SceneObject* parent, const std::string& name, Vec2 size, const std::string& title, TextLabel** titleOut) {
  SceneObject* card = Node(e, parent, name, {0, 0, -0.1f});
  Picture(card, "panel_pause", size, kOrder + 1);
  // Catches taps between the buttons. Without it they would reach the backdrop behind, and a tap
  // on the leaderboard's own text would close the panel.
  Box(card, size);
  TextLabel* t = Text(e, card, name + "Title", {0, size.y / 2 - 0.3f, -0.01f}, title, 0.26f, kGold, size.x * 0.85f);
  if (titleOut) *titleOut = t;
  card->SetActive(false);
  return card;
}

}  // namespace

// ---------------------------------------------------------------- building

void ServiceOverlay::Awake() {
  // A copy that loses the claim builds nothing and leaves the input filter to the first one.
  if (!ClaimInstan(true)) return;
  Build();
  Ref<ServiceOverlay> self(this);
  engine().inputFilter = [self](Input& in) {
    if (self) self->HandleInput(in);
  };
}

void ServiceOverlay::OnDestroy() {
  // Only the overlay that holds instan removes the hooks; a duplicate going away must not
  // disconnect the live one. Clearing them also lets a later overlay connect, since Hook fills
  // empty hooks only.
  if (instan != this) return;
  engine().inputFilter = nullptr;
  ServicePlatform& s = Services();
  if (s.interstitial) s.interstitial->present = nullptr;
  if (s.video) s.video->present = nullptr;
  if (s.share) s.share->present = nullptr;
}

void ServiceOverlay::Build() {
  Engine& e = engine();
  SceneObject& root = object();
  // Local positions below count from this shifted root, the camera's included, so the whole
  // overlay moves together.
  root.SetLocalPosition({kRegionX, 0, 0});

  // Must stay the first child created: HandleInput fetches the camera with GetChild(0).
  SceneObject* cam = Node(e, &root, "ServiceCamera", {0, 0, -10});
  auto* camera = cam->AddComponent<Camera>();
  camera->orthographicSize = 2.4f;
  camera->depth = 100;
  // Clearing would wipe the scene already drawn, which is meant to show through the shade and
  // around the toast.
  camera->clearBackground = false;
  camera->cullingMask = Layers::MaskOf(layer::UI);

  backdrop = Node(e, &root, "ServiceBackdrop", {0, 0, 0});
  auto* shade = backdrop->AddComponent<ShapeRenderer>();
  shade->size = {40, 8};
  shade->color = kShade;
  shade->sortingOrder = kOrder;
  // Takes the taps beside a card: they close the house card and the two panels, while the bonus
  // card ignores them.
  Box(backdrop, {40, 8});
  backdrop->SetActive(false);

  // The title label is kept because PresentHouseCard rewrites it and OnHit reads it to tell a
  // sequel card from a tip.
  houseCard = Board(e, &root, "HouseCard", {4.6f, 3.2f}, "Brakmoor 2", &houseTitle);
  houseBody = Text(e, houseCard, "HouseCardBody", {0, 0.2f, -0.01f}, "", 0.2f, kCream, 4);
  Button(e, houseCard, "HouseCardSequel", {-0.85f, -1.0f, 0}, "See the sequel");
  Button(e, houseCard, "HouseCardClose", {0.85f, -1.0f, 0}, "Close");

  bonusCard = Board(e, &root, "BonusCard", {4.6f, 3.2f}, "Bonus", &bonusTitle);
  Text(e, bonusCard, "BonusCardBody", {0, 0.45f, -0.01f},
       "The game's own bonus card, not an advert.\nWatch the short countdown to the end\nand the bonus is yours.", 0.17f, kCream, 4);
  bonusCount = Text(e, bonusCard, "BonusCount", {0, -0.35f, -0.01f}, "", 0.4f, kGold);
  Button(e, bonusCard, "BonusWatch", {-0.85f, -1.0f, 0}, "Watch");
  Button(e, bonusCard, "BonusClose", {0.85f, -1.0f, 0}, "Close");

  leaderboardPanel = Board(e, &root, "LeaderboardPanel", {4.6f, 3.2f}, "Leaderboard", nullptr);
  leaderboardBest = Text(e, leaderboardPanel, "LeaderboardBest", {0, 0.45f, -0.01f}, "", 0.3f, kCream, 4);
  leaderboardDate = Text(e, leaderboardPanel, "LeaderboardDate", {0, -0.1f, -0.01f}, "", 0.18f, kCream, 4);
  Button(e, leaderboardPanel, "LeaderboardAchievements", {-0.85f, -1.0f, 0}, "Achievements");
  Button(e, leaderboardPanel, "LeaderboardClose", {0.85f, -1.0f, 0}, "Close");

  achievementsPanel = Board(e, &root, "AchievementsPanel", {6.4f, 3.9f}, "Achievements", nullptr);
  achievementsCount = Text(e, achievementsPanel, "AchievementsCount", {0, 1.1f, -0.01f}, "", 0.17f, kCream);
  // Maps 2 to 22 make 21 tiles in three rows of seven. ShowAchievements finds the map as tile
  // index + 2, so a new first map must be changed there as well.
  const int first = 2, last = 22, columns = 7;
  for (int m = first; m <= last; ++m) {
    const int i = m - first;
    // Columns are centred on x = 0. Map 2 (i = 0) lands at -2.4, 0.55; map 10 (i = 8) in column 1
    // of the second row at -1.6, 0; map 22 (i = 20) at 2.4, -0.55.
    const float x = (static_cast<float>(i % columns) - (columns - 1) / 2.0f) * 0.8f;
    const float y = 0.55f - static_cast<float>(i / columns) * 0.55f;
    SceneObject* tile = Node(e, achievementsPanel, "Achievement" + std::to_string(m), {x, y, -0.02f});
    Picture(tile, "button_small", {0.72f, 0.44f}, kOrder + 3);
    Text(e, tile, "AchievementLabel" + std::to_string(m), {0, 0, -0.01f}, "Map " + std::to_string(m), 0.14f, kCream, 0.66f);
    achievementTiles.push_back(tile);
  }
  Button(e, achievementsPanel, "AchievementsLeaderboard", {-0.85f, -1.45f, 0}, "Leaderboard");
  Button(e, achievementsPanel, "AchievementsClose", {0.85f, -1.45f, 0}, "Close");

  // Above the buy bar and without a tap box of its own: only its button takes a tap, so the buy
  // cards and the map under it keep theirs.
  toast = Node(e, &root, "ScreenshotToast", {0, -0.86f, -0.3f});
  Picture(toast, "label_back", {7.2f, 0.62f}, kOrder + 1);
  toastText = Text(e, toast, "ScreenshotToastText", {-0.95f, 0, -0.01f}, "", 0.15f, kCream, 4.9f);
  Button(e, toast, "ToastOpenFolder", {2.65f, 0, 0}, "Open folder", {1.5f, 0.4f});
  toast->SetActive(false);

  flash = Node(e, &root, "ScreenshotFlash", {0, 0, -0.5f});
  auto* white = flash->AddComponent<ShapeRenderer>();
  white->size = {40, 8};
  white->color = {1, 1, 1, 0};
  white->sortingOrder = kOrder + 50;
  flash->SetActive(false);
}

// ---------------------------------------------------------------- hooks and input

void ServiceOverlay::Hook() {
  // Runs on each input pass, so a provider created or replaced after Awake is still connected. A
  // hook that is already set stays as it is.
  ServicePlatform& s = Services();
  Ref<ServiceOverlay> self(this);
  if (s.interstitial && !s.interstitial->present)
    s.interstitial->present = [self](std::function<void()> close) {
      // With the overlay gone the provider is answered at once, so it does not wait for a card
      // that cannot appear.
      if (self) self->PresentHouseCard(std::move(close));
      else close();
    };
  if (s.video && !s.video->present)
    s.video->present = [self](std::function<void(VideoResult)> answer) {
      if (self) self->PresentBonusCard(std::move(answer));
      else answer(VideoResult::Failed);
    };
  if (s.share && !s.share->present)
    s.share->present = [self](const ShareRequest& r) {
      if (self) self->PresentToast(r);
    };
}

// The toast is left out on purpose: it must not stop the game's input.
bool ServiceOverlay::Modal() const {
  for (SceneObject* card : {houseCard, bonusCard, leaderboardPanel, achievementsPanel})
    if (card && card->activeSelf()) return true;
  return false;
}

void ServiceOverlay::HandleInput(Input& in) {
  Hook();
  // A provider that answered by itself (the simulator, a test) takes its card away.
  const ServicePlatform& s = Services();
  // The stored answer is dropped, not called, because the provider has already finished and would
  // otherwise be answered twice. The countdown stops first so that it cannot report Finished
  // later.
  if (bonusCard->activeSelf() && !(s.video && s.video->IsShowing())) {
    StopRoutine(countdown_);
    answerVideo_ = nullptr;
    CloseAll();
  }
  if (houseCard->activeSelf() && !(s.interstitial && s.interstitial->IsShowing())) {
    closeHouse_ = nullptr;
    CloseAll();
  }
  // Read after the two checks above, so a card they have just closed no longer counts.
  const bool modal = Modal();
  // The tap that closed a card ends with its release: nothing under the card sees either half.
  if (swallowUntilUp_) {
    // Also ends when nothing is held, in case the release itself was missed. The input of this
    // last pass is still swallowed.
    if (in.PointerUp() || !in.PointerHeld()) swallowUntilUp_ = false;
    in.Swallow();
    return;
  }
  if (houseCard->activeSelf() && (in.GetKeyDown(Key::Space) || in.GetKeyDown(Key::Enter))) {
    OnHit("Back");
    in.Swallow();
    return;
  }
  if (in.PointerDown()) {
    SceneObject* cam = object().GetChild(0);
    Camera* camera = cam ? cam->GetComponent<Camera>() : nullptr;
    RaycastHit hit;
    const Vec2 p = in.pointerPosition();
    // Tested even with no card up, since the toast's button needs it. A tap that hits nothing goes
    // on to the scene unless a card is open.
    if (camera && camera->ContainsScreenPoint(p) &&
        engine().picking().Raycast(camera->ScreenPointToRay(p), std::numeric_limits<float>::infinity(), camera->cullingMask, hit)) {
      in.Swallow();
      const bool wasModal = modal;
      OnHit(hit.object->name);
      // Needed only when this tap closed the last card and the pointer is still down. Going from
      // the leaderboard to the achievements keeps Modal() true, and a press and release in one
      // pass leaves nothing to swallow.
      swallowUntilUp_ = wasModal && !Modal() && !in.PointerUp();
      return;
    }
  }
  // With no card open the input passes through whole, the Back key included; with one open,
  // nothing reaches the scene.
  if (!modal) return;
  if (in.GetBackDown()) OnHit("Back");
  in.Swallow();
}

// Acts as a tap on the named object, without the ray. False means it is unknown or hidden, as
// BonusWatch is during the countdown; true says only that the name was passed to OnHit.
bool ServiceOverlay::Press(const std::string& name) {
  SceneObject* o = FindDeep(&object(), name);
  if (!o || !o->activeInHierarchy()) return false;
  OnHit(name);
  return true;
}

void ServiceOverlay::OnHit(const std::string& name) {
  // The open card is examined before the name, so the toast's button opens the folder only when no
  // card is up.
  if (houseCard->activeSelf()) {
    // The sequel's button opens its page; any other tap or the Back key closes the card.
    if (name == "HouseCardSequel" && houseTitle->text == "Brakmoor 2") OpenLink(ServiceSettings().sequelPage);
    CloseHouseCard();
  } else if (bonusCard->activeSelf()) {
    if (name == "BonusWatch") {
      // A second press while the countdown runs must not start another one beside it.
      if (!IsRunning(countdown_)) countdown_ = StartRoutine(Countdown());
    } else if (name == "BonusClose" || name == "Back") {
      // Closing during the countdown also counts as skipped; AnswerVideo stops the routine, so
      // Finished cannot follow.
      AnswerVideo(VideoResult::Skipped);
    }
  } else if (leaderboardPanel->activeSelf() || achievementsPanel->activeSelf()) {
    if (name == "LeaderboardAchievements") ShowAchievements();
    else if (name == "AchievementsLeaderboard") ShowLeaderboard();
    else if (name == "LeaderboardClose" || name == "AchievementsClose" || name == "Back" || name == "ServiceBackdrop") CloseAll();
  } else if (name == "ToastOpenFolder" && !toastFolder_.empty()) {
    // Our own data folder, as a file address for the desktop's opener.
    std::string url = "file://";
    // Bytes outside the plain set become % and two hex digits: a space (0x20) gives %20. The
    // unsigned type matters, as a negative char would be invalid for isalnum and would index
    // outside hex.
    for (unsigned char c : toastFolder_) {
      static const char* hex = "0123456789ABCDEF";
      if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') url += static_cast<char>(c);
      else url += {'%', hex[c >> 4], hex[c & 15]};
    }
    Log::Write("Open folder " + toastFolder_);
    CallSafely("Opening the screenshot folder", [&] {
      if (OsBridge* os = Services().os.get()) os->OpenUrl(url);
    });
  }
}

void ServiceOverlay::Open(SceneObject* card) {
  // Closing the others first keeps to one visible card at a time.
  CloseAll();
  backdrop->SetActive(true);
  card->SetActive(true);
}

// Hides the cards only. Pending callbacks and the countdown are left alone, so code that ends a
// house or bonus card must settle those itself.
void ServiceOverlay::CloseAll() {
  for (SceneObject* card : {houseCard, bonusCard, leaderboardPanel, achievementsPanel}) card->SetActive(false);
  backdrop->SetActive(false);
}

// ---------------------------------------------------------------- cards

void ServiceOverlay::PresentHouseCard(std::function<void()> close) {
  if (Modal()) {  // another card is up: this one is not shown
    close();
    return;
  }
  // Counted after the Modal check, so a refused card does not advance the turn of the tips.
  ++housesShown_;
  const bool tip = housesShown_ % static_cast<int>(kTipEvery) == 0;
  houseTitle->text = tip ? "Brakmoor tips" : "Brakmoor 2";
  // The first tip card has index 0, the next ones 1 and 2, and the fourth starts again at 0. The
  // division is exact here because tip is true only on multiples of kTipEvery.
  houseBody->text = tip ? kTips[(housesShown_ / static_cast<int>(kTipEvery) - 1) % 3]
                        : "The sequel is out: new maps, new towers\nand a longer campaign.\n\nA house card of this game; tap to close.";
  SceneObject* sequel = FindDeep(houseCard, "HouseCardSequel");
  // Set on each showing, because the same card serves both uses and a tip would otherwise leave
  // the button hidden for the next sequel card.
  if (sequel) sequel->SetActive(!tip);
  closeHouse_ = std::move(close);
  Open(houseCard);
}

void ServiceOverlay::CloseHouseCard() {
  // Hidden before the callback runs, so a callback that asks for another card finds Modal() false.
  CloseAll();
  if (auto close = std::move(closeHouse_)) {
    // Cleared before the call: a moved-from function has no defined content, and clearing
    // afterwards could erase a callback stored by a new card.
    closeHouse_ = nullptr;
    close();
  }
}

void ServiceOverlay::PresentBonusCard(std::function<void(VideoResult)> answer) {
  // The card already up keeps its place and its callback; the newcomer is answered Failed at once.
  if (Modal()) {
    answer(VideoResult::Failed);
    return;
  }
  const std::string offer = AdKorvi::instan ? AdKorvi::instan->offerText : "";
  bonusTitle->text = offer.empty() ? "Bonus" : "Bonus: " + offer;
  bonusCount->text = "";
  // An earlier countdown hid this button, and the card is reused.
  if (SceneObject* watch = FindDeep(bonusCard, "BonusWatch")) watch->SetActive(true);
  answerVideo_ = std::move(answer);
  Open(bonusCard);
}

// The single way a bonus card gives its result, shared by the Close button, the Back key and the
// countdown's end. With no stored answer it only stops the countdown and closes.
void ServiceOverlay::AnswerVideo(VideoResult result) {
  StopRoutine(countdown_);
  CloseAll();
  if (auto answer = std::move(answerVideo_)) {
    answerVideo_ = nullptr;
    answer(result);
  }
}

Routine ServiceOverlay::Countdown() {
  if (SceneObject* watch = FindDeep(bonusCard, "BonusWatch")) watch->SetActive(false);
  // The time is rounded up to whole steps, which then share it equally: 3 gives 3, 2, 1 at one
  // second each, and 2.5 gives three steps of about 0.83 seconds. The minimum of 1 keeps the
  // division below valid for a setting of 0.
  const int seconds = std::max(1, static_cast<int>(std::ceil(ServiceSettings().bonusSeconds)));
  for (int left = seconds; left > 0; --left) {
    bonusCount->text = std::to_string(left);
    co_await TimeUtil::WaitForRealSeconds(ServiceSettings().bonusSeconds / static_cast<float>(seconds));
  }
  // Reached only after the last wait, so the bonus is never reported as finished early.
  AnswerVideo(VideoResult::Finished);
}

// ---------------------------------------------------------------- panels

void ServiceOverlay::ShowLeaderboard() {
  const std::string id = ServiceSettings().leaderboardId;
  // Stays empty without a client or a stored score, and the panel then explains how to get one.
  std::optional<ScoreEntry> best;
  CallSafely("Reading the leaderboard", [&] {
    if (GameServicesClient* c = Services().gameServices.get()) best = c->BestScore(id);
  });
  const int lastMap = ServiceSettings().mapAchievementLast;
  // With a last map of 22, a score of 23 reads as all maps won, while 22 still shows as the best
  // map.
  if (best && best->score > lastMap) {
    // The score is the highest map unlocked: one past the last map means every map is won.
    leaderboardBest->text = "Best: all " + std::to_string(lastMap) + " maps won";
    leaderboardDate->text = "reached on " + best->date + "\nevery map won on this computer";
  } else if (best) {
    leaderboardBest->text = "Best: map " + std::to_string(best->score);
    leaderboardDate->text = "reached on " + best->date + "\nthe highest map unlocked on this computer";
  } else {
    leaderboardBest->text = "No score yet";
    leaderboardDate->text = "Win a map to unlock the next one:\nthe highest map unlocked is your score.";
  }
  Open(leaderboardPanel);
}

void ServiceOverlay::ShowAchievements() {
  const ServiceConfig& cfg = ServiceSettings();
  GameServicesClient* c = Services().gameServices.get();
  int unlocked = 0;
  for (size_t i = 0; i < achievementTiles.size(); ++i) {
    const int map = static_cast<int>(i) + 2;
    // Declared inside the loop so that no tile inherits the date of the one before; with no client
    // the tile shows as locked.
    std::optional<std::string> date;
    CallSafely("Reading an achievement", [&] {
      if (c) date = c->UnlockedOn(cfg.MapAchievementId(map));
    });
    // Having a value is what counts as unlocked. An empty date still adds to the total, but the
    // tile then shows just the map's name.
    const bool on = date.has_value();
    unlocked += on;
    SceneObject* tile = achievementTiles[i];
    if (auto* s = tile->GetComponent<SpriteRenderer>()) s->color = on ? Color{1, 1, 1, 1} : Color{0.45f, 0.42f, 0.4f, 1};
    if (auto* t = tile->GetComponentInChildren<TextLabel>(true)) {  // the panel is still closed here
      t->color = on ? kGold : kDim;
      // An unlocked tile shows the day it was reached under the map's name.
      t->text = "Map " + std::to_string(map) + (on && !date->empty() ? "\n" + *date : "");
    }
  }
  achievementsCount->text = "Welcome to maps 2 to 22: " + std::to_string(unlocked) + " of " + std::to_string(achievementTiles.size()) +
                            " unlocked";
  Open(achievementsPanel);
}

// ---------------------------------------------------------------- toast

void ServiceOverlay::PresentToast(const ShareRequest& request) {
  // A bare file name has no parent folder; the empty result makes OnHit ignore the button.
  toastFolder_ = std::filesystem::path(request.filePath).parent_path().string();
  toastText->text = "Screenshot saved: " + request.filePath;
  toast->SetActive(true);
  // Without this the timer of an earlier screenshot would hide the new toast before its full time.
  StopRoutine(toastTimer_);
  toastTimer_ = StartRoutine(HideToastLater());
}

Routine ServiceOverlay::HideToastLater() {
  // Waits in real seconds, like the bonus countdown.
  co_await TimeUtil::WaitForRealSeconds(kToastSeconds);
  toast->SetActive(false);
}

}  // namespace bm
