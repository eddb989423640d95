// ButtonBuyBar: buy-button unlocking per map, the buy presses, and the bomb and air-strike charges.
#include "battle_ui/buy_bar.h"

#include <algorithm>

#include "battle/command_cost.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "engine/engine.h"
#include "engine/picking.h"
#include "engine/scene_object.h"
#include "sound/sound_manager.h"
#include "towers/fire_creacker_called_first.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// Stands in for the default colour when there is no ButtonGame, and is the colour a charged air
// strike button takes.
constexpr Color kWhite{1, 1, 1, 1};

void SetText(TextLabel* label, const std::string& text) {
  if (label) label->text = text;
}

void PlaySound(const AudioClip& clip) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clip);
}

// Without a game controller the bar behaves as on map 1.
int MapIndex() { return GameController::instan ? GameController::instan->mapIndex : 1; }

}  // namespace

void ButtonBuyBar::Awake() { ClaimInstan(); }

void ButtonBuyBar::Start() {
  // The field is the number of seconds for a full charge. It has to be set before
  // CallFireCreackerFly, which reads it once to fix the interval of its timer.
  if (IsTutorialMap(MapIndex())) time100FireCreacker8 = kTime100FlyTutorial;
  SetMapOpenFireCreacker(MapIndex());
  if (textureButtonBomb) textureButtonBomb->color = ColorNotReady();
  if (textureButtonFly) textureButtonFly->color = ColorNotReady();
}

Color ButtonBuyBar::ColorNotReady() const {
  return GameController::instan ? GameController::instan->colorButtonFireNotMoney : Color{1, 0.4f, 0.4f, 1};
}

Color ButtonBuyBar::ColorDefault() const { return ButtonGame::instan ? ButtonGame::instan->colorObjDefault : kWhite; }

// Returns a reference so that CallFly writes the very counter the wave button tests. The bar's own
// counter serves only when there is no ButtonGame.
int& ButtonBuyBar::ClickWaveCount() { return ButtonGame::instan ? ButtonGame::instan->ClickWaveCount : clickWaveCount_; }

// ---------------------------------------------------------------- unlocking

void ButtonBuyBar::SetMapOpenFireCreacker(int mIndex) {
  const int count = static_cast<int>(objectOpenBuyFireCreaker.size());
  // Map m opens the entries from 2 up to m, limited by the list. With seven entries, map 1 gives n
  // = 2 and opens nothing, while map 3 gives n = 4 and opens entries 2 and 3.
  const int n = std::min(mIndex + 1, count);
  if (n < 3) return;
  for (int i = 2; i < n; ++i) {
    if (i >= count - 1 && mIndex < mapUnlockFireCracker7) continue;  // the last cover is the bomb's
    SceneObject* button = objectOpenBuyFireCreaker[static_cast<size_t>(i)];
    if (!button) continue;
    auto* box = button->GetComponent<Collider3D>();
    // The press is found by a ray, so an unlocked button needs a box before it can be hit at all.
    if (!box) box = button->AddComponent<Collider3D>();
    box->shape = Collider3D::Shape::Box;
    box->size = {lockedButtonBoxSize.x, lockedButtonBoxSize.y, 0};
    for (size_t c = 0; c < button->ChildCount(); ++c) engine().Destroy(button->GetChild(c));
  }
}

// ---------------------------------------------------------------- presses

bool ButtonBuyBar::PressBuyButton(const std::string& hitName) {
  // The name must be the prefix and exactly one more character, so a two-digit ending is refused
  // instead of being read by its last digit.
  if (hitName.size() != kButtonPrefix.size() + 1 || hitName.compare(0, kButtonPrefix.size(), kButtonPrefix) != 0)
    return false;
  switch (hitName.back()) {
    case '1': BuyFireCreacker1(); return true;
    case '2': BuyFireCreacker2(); return true;
    case '3': BuyFireCreacker3(); return true;
    case '4': BuyFireCreacker4(); return true;
    case '5': BuyFireCreacker5(); return true;
    case '6': BuyFireCreacker6(); return true;
    case '7': BuyFireCreacker7(); return true;
    case '8': BuyFireCreacker8(); return true;
    default: return false;
  }
}

void ButtonBuyBar::BuyTower(int index) {
  // The sound follows only when a placement object was really created.
  if (CheckMoney(index)) PlaySound(clipButtonBuyFireCracker);
}

void ButtonBuyBar::BuyFireCreacker1() { BuyTower(0); }
void ButtonBuyBar::BuyFireCreacker2() {
  // On the tutorial map the slow tower waits until the help hand is off.
  if (IsTutorialMap(MapIndex()) && !(GameController::instan && GameController::instan->isOffHand)) return;
  BuyTower(1);
}
void ButtonBuyBar::BuyFireCreacker3() { BuyTower(2); }
void ButtonBuyBar::BuyFireCreacker4() { BuyTower(3); }
void ButtonBuyBar::BuyFireCreacker5() { BuyTower(4); }
void ButtonBuyBar::BuyFireCreacker6() { BuyTower(5); }

void ButtonBuyBar::BuyFireCreacker7() {
  // Having a bomb is only checked here. MinusBomb takes it when the placement calls back, so
  // picking one up costs nothing yet.
  if (numberFC7 > 0) CreatAt(kIndexBomb);
}

void ButtonBuyBar::BuyFireCreacker8() {
  if (GameController::isEndGame) return;
  PlaySound(clipButtonBuyFireCracker);
  // The press sounds in either case, but an object appears only once CountTimeFly has reported a
  // full charge.
  if (isFlight) CreatAt(kIndexFly);
}

// Decides a purchase in order: battle running, index within the price list, price met, object
// created. A failure at any step returns false.
bool ButtonBuyBar::CheckMoney(int fireCreackerIdex) {
  if (GameController::isEndGame || !GameController::instan) return false;
  if (fireCreackerIdex < 0 || static_cast<size_t>(fireCreackerIdex) >= fireCreackerPrise.size()) return false;
  if (!PayPrice(fireCreackerPrise[static_cast<size_t>(fireCreackerIdex)], CostMode::Test)) return false;
  return CreatAt(fireCreackerIdex) != nullptr;
}

SceneObject* ButtonBuyBar::CreatAt(int index) {
  // A negative index turns into a huge unsigned value, so the one bound test below rejects it too.
  const auto i = static_cast<size_t>(index);
  if (i >= fireCreackerObjectStart.size()) return nullptr;
  // The bar's own position is used when the list is too short or its entry is not set.
  Vec3 at = object().position();
  if (i < positionBuyFireCreacker.size() && positionBuyFireCreacker[i]) at = positionBuyFireCreacker[i]->position();
  return CreatObj(fireCreackerObjectStart[i], at);
}

SceneObject* ButtonBuyBar::CreatObj(const std::string& obj, Vec3 posAppear) {
  if (!engine().HasTemplate(obj)) return nullptr;
  // A tower template is wrapped into a placement object; item templates are placement objects already.
  for (size_t i = 0; i < static_cast<size_t>(kIndexBomb) && i < fireCreackerObjectStart.size(); ++i) {
    if (fireCreackerObjectStart[i] != obj) continue;
    PlacementLook look;
    look.radius = radiusPutFireCreacker;
    look.clipPut = clipPutFireCreacker;
    // Each list is tested for length on its own; a missing entry leaves the default of
    // PlacementLook.
    if (i < fireCreackerPrise.size()) look.price = fireCreackerPrise[i];  // the drop asks the price rule again
    if (i < sphereSizeFireCreacker.size()) look.sphereDiameter = sphereSizeFireCreacker[i];
    return CreatePlacementObject(engine(), obj, posAppear, objectFireCreackerParent, look);
  }
  SceneObject* copy = engine().Instantiate(obj, posAppear, 0, objectFireCreackerParent);
  if (!copy) return nullptr;
  // The air strike's placement derives from the tower placement; its drop resets the charge.
  const bool isFly = fireCreackerObjectStart.size() > static_cast<size_t>(kIndexFly) &&
                     fireCreackerObjectStart[static_cast<size_t>(kIndexFly)] == obj;
  const bool isBombItem = fireCreackerObjectStart.size() > static_cast<size_t>(kIndexBomb) &&
                          fireCreackerObjectStart[static_cast<size_t>(kIndexBomb)] == obj;
  if (auto* placement = copy->GetComponent<FireCreackerCalledFirst>()) {
    // Both callbacks hold a plain pointer to the bar, so the bar must outlive the placements it
    // creates.
    if (isFly) placement->checkMoveObjDelegate = [this] { ResetPersendFly(); };
    if (isBombItem) placement->checkMoveObjDelegate = [this] { MinusBomb(); };
  }
  return copy;
}

// ---------------------------------------------------------------- charges

void ButtonBuyBar::CallFly() {
  int& clicks = ClickWaveCount();
  if (clicks != 0) return;
  // Marks the start as done, so a second call returns above and the wave button goes on to its
  // later-wave branch.
  clicks = 1;
  CallFireCreackerFly();
}

void ButtonBuyBar::CallFireCreackerFly() {
  // Comes before the return below, because the bomb has its own guard and must start even if the
  // air strike is already charging.
  CallBomb();
  // The timer is never cancelled here, and after a strike the percentage is 0 again while it still
  // runs. The second test then prevents a second timer, which would double the charging speed.
  if (percentageFireFight != 0 || IsInvoking(&ButtonBuyBar::CountTimeFly)) return;
  const float interval = time100FireCreacker8 / 100;
  CountTimeFly();
  InvokeRepeating(&ButtonBuyBar::CountTimeFly, interval, interval);
}

void ButtonBuyBar::CallBomb() {
  // isBomb means that the bomb timer has been started, not that a bomb is in stock.
  if (isBomb || MapIndex() < mapUnlockFireCracker7) return;
  const float interval = time100FireCreacker7 / 100;
  CountTimeBomb();
  InvokeRepeating(&ButtonBuyBar::CountTimeBomb, interval, interval);
  isBomb = true;
}

void ButtonBuyBar::CountTimeBomb() {
  // With a full stock the timer keeps running but counts nothing; counting goes on from the kept
  // percentage once MinusBomb makes room.
  if (numberFC7 >= kMaxBombs) {
    if (textureButtonBomb) textureButtonBomb->color = ColorDefault();
    return;
  }
  // Counts before it writes the label, so the hundredth tick shows 100%, adds a bomb and resets
  // the count, and the next tick shows 1%.
  ++percentFC7;
  SetText(percentageFireCreacker7, std::to_string(percentFC7) + "%");
  if (percentFC7 >= 100) {
    ++numberFC7;
    SetText(textNumberFC7, std::to_string(numberFC7));
    percentFC7 = 0;
  }
  if (textureButtonBomb) textureButtonBomb->color = numberFC7 >= 1 ? ColorDefault() : ColorNotReady();
}

void ButtonBuyBar::CountTimeFly() {
  // Writes the label before counting. From 0, the first tick shows 0% and the hundredth 99%; the
  // next shows 100% and sets isFlight. As the first tick of CallFireCreackerFly comes at once,
  // that is 100 intervals, the full charge time.
  SetText(percentageFireCreacker8, std::to_string(percentageFireFight) + "%");
  if (percentageFireFight < 100) {
    if (textureButtonFly && textureButtonFly->color == ColorDefault()) textureButtonFly->color = ColorNotReady();
    ++percentageFireFight;
  } else {
    if (textureButtonFly && textureButtonFly->color == ColorNotReady()) textureButtonFly->color = kWhite;
    isFlight = true;
    percentageFireFight = 100;
  }
}

void ButtonBuyBar::MinusBomb() {
  // Never goes below zero. The button's colour is not touched here but follows at the next
  // CountTimeBomb tick.
  numberFC7 = std::max(0, numberFC7 - 1);
  SetText(textNumberFC7, std::to_string(numberFC7));
}

void ButtonBuyBar::ResetPersendFly() {
  isFlight = false;
  // The running timer starts the next charge from this value, and its next tick brings the label
  // and the colour up to date.
  percentageFireFight = 0;
}

}  // namespace bm
