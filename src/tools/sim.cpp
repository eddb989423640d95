// brakmoor-sim: options, the script of timed actions, the headless run and the JSON-lines trace.
//
// Sections: options | script | trace | run
#include "tools/sim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "enemies/enemy.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/tutorial.h"
#include "towers/fire_creacker_called_first.h"
#include "towers/fire_straight.h"
#include "towers/parent_fire_creacker.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/picking.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "platform/frame_capture.h"
#include "platform/local_services.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "scenes/battle_scene.h"
#include "util/data_reader.h"
#include "scenes/game_data.h"
#include "scenes/menu_scene.h"
#include "menu/button_scene_begin.h"
#include "menu/controller_sene_begin.h"
#include "menu/set_animation_next_scene.h"
#include "platform/application.h"
#include "services/service_config.h"
#include "services/service_overlay.h"
#include "scenes/tower_data.h"
#include "tools/bot.h"

namespace bm {
namespace {

constexpr int kFramesPerSecond = 50;
constexpr int kShotWidth = 854, kShotHeight = 480;  // the reference screen
constexpr float kFrameSeconds = 1.0f / kFramesPerSecond;

// ---------------------------------------------------------------- options

enum class Until { None, Win, Loss, End };

struct SimOptions {
  std::optional<int> map;
  uint64_t seed = 1;
  std::string prefsPath;
  std::string dataDir;
  double maxSeconds = 1800;
  Until until = Until::None;
  std::string scriptPath;
  std::string tracePath;
  std::string bot;
  float healthFactor = 1;  // every enemy kind's health is multiplied by it (the balance report's search)
  std::vector<std::pair<double, std::string>> screenshots;  // simulated second, PNG file
  std::string scene = "battle";  // where the run starts: battle, first or menu
  bool help = false;
};

const char* kUsage =
    "usage: brakmoor-sim [options]\n"
    "Runs the battle scene (or the game from its first scene) headless at 50 frames per second\n"
    "of simulated time.\n"
    "  --scene S          start at: battle (the default), first (the first scene, then the\n"
    "                     menu) or menu; the state line then carries \"menu\" while it shows\n"
    "  --map N            play map N (stored under \"Map\" before the scene loads)\n"
    "  --seed S           seed of the random source (default 1)\n"
    "  --prefs FILE       the preference file (default: one in a private temporary folder,\n"
    "                     removed when the run ends); saved atomically after each frame\n"
    "                     that changes it, without waiting for the disk\n"
    "  --data DIR         the data folder (default: the project's data/)\n"
    "  --max-seconds T    stop after T seconds of simulated real time (default 1800)\n"
    "  --until win|loss|end  stop once the battle is won, lost or either, after its end delay\n"
    "                     (a battle decided the other way also stops: its outcome is final)\n"
    "  --script FILE      timed actions, one per line: <seconds> <action> [arguments]\n"
    "                     actions: wave (a press of the wave button), timescale X,\n"
    "                     tap X Y (a world point of the map camera), tapscreen PX PY (a pixel\n"
    "                     from the top-left, as in a screenshot), drag X1 Y1 X2 Y2 (world points,\n"
    "                     over ten frames), buy K X Y (press buy button K of 1-8, drag to X Y,\n"
    "                     release), button NAME (tap the object of that name; the rest of the line), key back,\n"
    "                     key K (a hotkey: f1, space, or one letter, digit or ?),\n"
    "                     pan PX1 PY1 PX2 PY2 (one finger, pixels), pinch CX CY D1 D2 (two fingers\n"
    "                     about a centre pixel, their distance going from D1 to D2 pixels)\n"
    "  --bot NAME         let a player bot play: reference (a competent player), idle (two\n"
    "                     miniguns, never upgraded) or only:KIND (the competent player with one\n"
    "                     tower kind: only:minigun, only:laser, ...); its actions go into the\n"
    "                     trace as \"script\" lines, which replay as a script\n"
    "  --health-factor F  multiply every enemy's health by F (default 1)\n"
    "  --trace FILE|-     write the JSON-lines trace to FILE or standard output\n"
    "  --screenshot T FILE  draw the frame at simulated second T into FILE as an 854x480 PNG\n"
    "                     (repeatable; needs the built art)\n";

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc{} && ptr == end;
}

bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--map") {
      int n = 0;
      if (!value(v)) return false;
      if (!ParseNumber(v, n) || n < 1 || n > 999) return error = "--map needs a map number from 1 to 999, not '" + v + "'", false;
      o.map = n;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.seed)) return error = "--seed needs a whole number, not '" + v + "'", false;
    } else if (a == "--prefs") {
      if (!value(o.prefsPath)) return false;
    } else if (a == "--data") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--max-seconds") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.maxSeconds) || !(o.maxSeconds > 0) || o.maxSeconds > 1e6)
        return error = "--max-seconds needs a number of seconds above 0, not '" + v + "'", false;
    } else if (a == "--until") {
      if (!value(v)) return false;
      if (v == "win") o.until = Until::Win;
      else if (v == "loss") o.until = Until::Loss;
      else if (v == "end") o.until = Until::End;
      else return error = "--until needs win, loss or end, not '" + v + "'", false;
    } else if (a == "--script") {
      if (!value(o.scriptPath)) return false;
    } else if (a == "--bot") {
      if (!value(o.bot)) return false;
      if (!IsBotName(o.bot)) return error = "--bot needs reference, idle or only:KIND, not '" + o.bot + "'", false;
    } else if (a == "--health-factor") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.healthFactor) || !(o.healthFactor > 0) || o.healthFactor > 1000)
        return error = "--health-factor needs a number above 0 and at most 1000, not '" + v + "'", false;
    } else if (a == "--trace") {
      if (!value(o.tracePath)) return false;
    } else if (a == "--screenshot") {
      std::string file;
      double t = 0;
      if (!value(v) || !value(file)) return false;
      if (!ParseNumber(v, t) || !(t >= 0) || t > 1e6)
        return error = "--screenshot needs a time in seconds and a file, not '" + v + "'", false;
      o.screenshots.emplace_back(t, file);
    } else if (a == "--scene") {
      if (!value(v)) return false;
      if (v != "battle" && v != "first" && v != "menu") return error = "--scene needs battle, first or menu, not '" + v + "'", false;
      o.scene = v;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- script

struct Action {
  double seconds = 0;
  std::string name;
  std::vector<std::string> args;
  int line = 0;
};

bool AllNumbers(const std::vector<std::string>& args, size_t from, size_t count) {
  if (args.size() != from + count) return false;
  for (size_t i = from; i < args.size(); ++i) {
    float x = 0;
    if (!ParseNumber(args[i], x) || !std::isfinite(x)) return false;
  }
  return true;
}

// A script's key name to the engine's key: "f1", "space", "?", or one letter or digit; nothing if unknown.
std::optional<Key> KeyCodeOf(const std::string& name) {
  if (name == "f1") return Key::F1;
  if (name == "space") return Key::Space;
  if (name == "?") return Key::Question;
  if (name.size() == 1 && KeyOfChar(name[0]) != Key::Count) return KeyOfChar(name[0]);
  return std::nullopt;
}

// Empty when the action and its arguments are well formed, else the reason.
std::string CheckAction(const Action& a) {
  const auto& v = a.args;
  if (a.name == "wave") return v.empty() ? "" : "wave takes no arguments";
  if (a.name == "timescale") {
    float x = 0;
    return v.size() == 1 && ParseNumber(v[0], x) && x >= 0 && x <= 100 ? "" : "timescale needs one number from 0 to 100";
  }
  if (a.name == "tap") return AllNumbers(v, 0, 2) ? "" : "tap needs a world point X Y";
  if (a.name == "tapscreen") return AllNumbers(v, 0, 2) ? "" : "tapscreen needs a screen pixel PX PY";
  if (a.name == "drag") return AllNumbers(v, 0, 4) ? "" : "drag needs two world points X1 Y1 X2 Y2";
  if (a.name == "key") return v.size() == 1 && (v[0] == "back" || KeyCodeOf(v[0])) ? "" : "key needs back, f1 or one letter, digit or ?";
  if (a.name == "pan") return AllNumbers(v, 0, 4) ? "" : "pan needs two screen pixels PX1 PY1 PX2 PY2";
  if (a.name == "pinch") return AllNumbers(v, 0, 4) ? "" : "pinch needs a screen centre CX CY and two finger distances D1 D2";
  if (a.name == "button") return !v.empty() ? "" : "button needs an object name";
  if (a.name == "video")
    return v.size() == 1 && (v[0] == "finished" || v[0] == "skipped" || v[0] == "failed") ? "" : "video needs finished, skipped or failed";
  if (a.name == "buy") {
    int k = 0;
    return AllNumbers(v, 1, 2) && ParseNumber(v[0], k) && k >= 1 && k <= 8 ? "" : "buy needs a button 1 to 8 and a world point X Y";
  }
  return "unknown action '" + a.name + "'";
}

// One action line without its time ("buy 1 2.5 -1.75"), as a bot writes it; empty when well formed.
std::string ParseActionText(const std::string& text, double seconds, Action& a) {
  std::istringstream words(text);
  a.seconds = seconds;
  if (!(words >> a.name)) return "needs an action after the time";
  for (std::string w; words >> w;) a.args.push_back(w);
  return CheckAction(a);
}

bool ParseScriptText(const std::string& all, const std::string& path, std::vector<Action>& out, std::string& error) {
  std::istringstream in(all);
  std::string text;
  int lineNo = 0;
  double last = 0;
  while (std::getline(in, text)) {
    ++lineNo;
    if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string when;
    if (!(words >> when)) continue;
    Action a;
    a.line = lineNo;
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    if (!ParseNumber(when, a.seconds) || !(a.seconds >= 0)) return error = where + "needs a time in seconds first, not '" + when + "'", false;
    if (a.seconds < last) return error = where + "actions must be in time order", false;
    last = a.seconds;
    if (!(words >> a.name)) return error = where + "needs an action after the time", false;
    for (std::string w; words >> w;) a.args.push_back(w);
    std::string bad = CheckAction(a);
    if (!bad.empty()) return error = where + bad, false;
    out.push_back(std::move(a));
  }
  return true;
}

bool ParseScript(const std::string& path, std::vector<Action>& out, std::string& error) {
  std::string why;
  std::optional<std::string> text = ReadDataFile(path, why);
  if (!text) return error = why + " (the script)", false;
  return ParseScriptText(*text, path, out, error);
}

// ---------------------------------------------------------------- trace

class Trace {
 public:
  explicit Trace(std::ostream* out) : out_(out) {}
  void Line(uint64_t frame, nlohmann::json body) {
    if (!out_) return;
    nlohmann::json line = {{"t", static_cast<double>(frame) / kFramesPerSecond}, {"frame", frame}};
    line.update(body);
    // Log lines may carry any bytes (an object name from a script, a file path): bytes that are
    // not UTF-8 are written as U+FFFD instead of stopping the run.
    *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }

 private:
  std::ostream* out_;
};

std::string TextOf(const TextLabel* label) { return label ? label->text : ""; }

// A float as the double with the same shortest text (0.02f prints 0.02, not 0.0199999995529651).
double Num(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  if (ec == std::errc{}) std::from_chars(buf, end, d);
  return d;
}

// Where a shown hand's tip is on the screen, in pixels from the top-left as in a screenshot.
nlohmann::json HandPixel(Engine& engine, const SceneObject* hand) {
  const SceneObject* uiObject = engine.Find("CameraButton");
  Camera* cam = hand->layer() == layer::UI && uiObject ? uiObject->GetComponent<Camera>() : engine.mainCamera();
  if (!cam) return nullptr;
  const Vec3 p = cam->WorldToScreenPoint(hand->position());
  return {Num(p.x), Num(engine.screenSize.y - p.y)};
}

// The first map's tutorial: its step, flags, the hand that shows and where, and the pause owner.
nlohmann::json TutorialStateOf(Engine& engine) {
  const Tutorial* t = Tutorial::instan;
  const GameController* gc = GameController::instan;
  nlohmann::json s = {{"clickIndex", FireCrackerNormal::clickIndex},
                      {"isTutorial", t && t->isTutorial},
                      {"isTutorialFinish", t && t->isTutorialFinish},
                      {"isAddFireCracker", t && t->isAddFireCracker},
                      {"isTutoFly", t && t->isTutoFly},
                      {"pause", ButtonGame::instan ? ButtonGame::instan->typePauseOld : ""}};
  if (t && t->obj_Hand && t->obj_Hand->activeInHierarchy()) {
    s["hand"] = "tutorial";
    s["handAt"] = HandPixel(engine, t->obj_Hand);
    s["handOn"] = t->HandMarker() ? t->HandMarker()->name : "map";
  } else if (gc && gc->objHand && gc->objHand->activeInHierarchy()) {
    s["hand"] = "help";
    s["handAt"] = HandPixel(engine, gc->objHand);
  } else {
    s["hand"] = "";
  }
  return s;
}

// The menu as the player sees it: the list open or not, the pop-up, the list's place and every icon.
nlohmann::json MenuStateOf(Engine& engine) {
  nlohmann::json m = nlohmann::json::object();
  SceneObject* menuObject = engine.Find(menu_names::kButtonSceneBegin);
  ButtonSceneBegin* menu = menuObject ? menuObject->GetComponent<ButtonSceneBegin>() : nullptr;
  m["title"] = engine.Find("ButtonPlay") != nullptr;  // the title screen with its play button shows
  m["listOpen"] = SetAnimationNextScene::instan && SetAnimationNextScene::instan->isSelectMap;
  std::string pob = "hidden";
  if (menu && !menu->PobUpHidden())
    pob = menu->pobUp && menu->posAppearPobUp && Vec3::Distance(menu->pobUp->position(), menu->posAppearPobUp->position()) < 0.001f
              ? "shown"
              : "moving";
  m["pobUp"] = pob;
  m["fullBanners"] = menu ? menu->fullBannerCount : 0;
  SceneObject* marksObject = engine.Find("ControllerSeneBegin");
  ControllerSeneBegin* marks = marksObject ? marksObject->GetComponent<ControllerSeneBegin>() : nullptr;
  if (!marks || !marks->objectSelectMap) return m;
  m["listX"] = Num(marks->objectSelectMap->position().x);
  const int unlocked = ControllerSeneBegin::UnlockedIcon(engine.prefs().GetInt("MapMax", 1), marks->iconCount);
  nlohmann::json icons = nlohmann::json::array();
  for (int n = 1; n <= marks->iconCount; ++n) {
    SceneObject* icon = marks->objectSelectMap->GetChild(static_cast<size_t>(n - 1));
    if (!icon) break;
    const auto* look = icon->GetComponent<SpriteRenderer>();
    const auto* row = icon->GetChild(0) ? icon->GetChild(0)->GetComponent<SpriteRenderer>() : nullptr;
    int stars = 0;
    for (size_t k = 0; row && k < marks->spriteStar.size(); ++k)
      if (row->sprite == marks->spriteStar[k]) stars = static_cast<int>(k) + 1;
    const bool atTarget = marks->objectTarget && Vec3::Distance(marks->objectTarget->position(), icon->position()) < 0.5f;
    icons.push_back({{"name", icon->name}, {"finished", look && look->sprite == marks->spriteMapFinished}, {"stars", stars},
                     {"target", atTarget && look && look->sprite == marks->spriteMapTarget}, {"locked", n > unlocked}});
  }
  m["icons"] = icons;
  return m;
}

// Towers in scene order, as a full search would find them, without walking into the enemies
// (ten thousand pooled trees that never hold a tower).
void CollectTowers(const SceneObject& o, std::vector<ParentFireCreacker*>& out) {
  if (o.CompareTag("Enemy")) return;
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<ParentFireCreacker*>(c.get())) out.push_back(t);
  for (size_t i = 0; i < o.ChildCount(); ++i) CollectTowers(*o.GetChild(i), out);
}

nlohmann::json StateOf(Engine& engine) {
  nlohmann::json s = nlohmann::json::object();
  s["scene"] = engine.sceneName();
  if (engine.sceneName() == "Menu") s["menu"] = MenuStateOf(engine);
  GameController* gc = GameController::instan;
  EnemyMoveController* emc = EnemyMoveController::instan;
  s["money"] = gc ? gc->money : 0;
  s["helth"] = gc ? gc->helth : 0;
  s["wave"] = gc ? TextOf(gc->labelWave) : "";
  bool countdownShown = gc && gc->labelCountTimeNextWave && gc->labelCountTimeNextWave->object().activeInHierarchy();
  s["countdown"] = countdownShown ? TextOf(gc->labelCountTimeNextWave) : "";
  s["enemiesOnMap"] = emc && emc->enemyObjects ? emc->enemyObjects->ChildCount() : 0;
  s["enemiesToWalk"] = emc ? emc->numberEnemyInWave : 0;
  int slowed = 0, hurt = 0;
  for (size_t i = 0; emc && emc->enemyObjects && i < emc->enemyObjects->ChildCount(); ++i)
    if (const Enemy* en = emc->enemyObjects->GetChild(i)->GetComponent<Enemy>()) {
      slowed += en->heart > 0 && (en->speedMove < en->speedMoveDefault - 0.01f || en->isSlowAll) ? 1 : 0;
      hurt += en->heart > 0 && en->heart < en->heartMax ? 1 : 0;
    }
  s["slowed"] = slowed;  // enemies on the map walking slower than their own speed
  s["hurt"] = hurt;      // live enemies on the map below their full health
  s["isEndGame"] = GameController::isEndGame;
  s["waveButton"] = ButtonGame::instan && ButtonGame::instan->isWaveButtonOn;
  s["timeScale"] = Num(engine.time.timeScale);
  nlohmann::json towers = nlohmann::json::array();
  for (const auto& root : engine.roots()) {
    std::vector<ParentFireCreacker*> found;
    CollectTowers(*root, found);
    for (ParentFireCreacker* t : found) {
      SceneObject& o = t->object();
      if (o.GetComponentInParent<FireCreackerCalledFirst>()) continue;  // still being dragged
      Vec3 p = o.position();
      towers.push_back({{"name", o.name}, {"kind", o.templateName()}, {"level", t->levelIndex}, {"mode", t->nameTargetOldRotate},
                        {"x", Num(p.x)}, {"y", Num(p.y)}, {"hellFire", t->hellFire}, {"isHellFiring", t->isHellFiring},
                        {"isUpleveling", t->isUpleveling}, {"active", o.activeInHierarchy()},
                        {"upgradePercent", t->textPhanTramUpLevel ? t->textPhanTramUpLevel->text : ""}});
    }
  }
  s["towers"] = towers;
  if (Camera* cam = engine.mainCamera()) {
    Vec3 p = cam->object().position();
    s["camera"] = {{"x", Num(p.x)}, {"y", Num(p.y)}, {"size", Num(cam->orthographicSize)}};
  }
  if (MenuButtonParameter* panel = MenuButtonParameter::instan) {
    nlohmann::json labels = nlohmann::json::object();
    auto put = [&](const char* key, const TextLabel* label) {
      if (label) labels[key] = label->text;
    };
    put("name", panel->textName);
    put("damage", panel->textDamageNumber);
    put("damageUp", panel->textDamageUpNumber);
    put("speedFire", panel->textSpeedFireNumber);
    put("speedFireUp", panel->textSpeedFireNumberUp);
    put("sell", panel->textPriseSell);
    put("upgrade", panel->textUpgrade);
    put("hellFire", panel->textHellFire);
    put("multiDamageHellfire", panel->textMultilDamageHellfire);
    bool shown = panel->menuButton && panel->posMenuButtonAppear &&
                 Vec3::Distance(panel->menuButton->position(), panel->posMenuButtonAppear->position()) < 0.05f;
    s["panel"] = {{"shown", shown}, {"labels", labels}};
  }
  if (ButtonBuyBar* bar = ButtonBuyBar::instan) {
    s["bombs"] = bar->numberFC7;
    s["bombPercent"] = bar->percentFC7;
    s["airStrikePercent"] = bar->percentageFireFight;
    s["isFlight"] = bar->isFlight;
    // The cards as drawn: the price or charge label, and whether the card takes a press (a locked
    // card has no tap box and still wears its cover).
    nlohmann::json cards = nlohmann::json::array();
    for (size_t i = 0; i < bar->positionBuyFireCreacker.size(); ++i) {
      const SceneObject* card = bar->positionBuyFireCreacker[i];
      const SceneObject* label = card && card->parent() ? card->parent()->Find("PriceBuyFireCreacker" + std::to_string(i + 1)) : nullptr;
      cards.push_back({{"label", label ? TextOf(label->GetComponent<TextLabel>()) : ""},
                       {"open", card && card->GetComponent<Collider3D>() != nullptr}});
    }
    s["buyBar"] = cards;
  }
  s["tutorial"] = TutorialStateOf(engine);
  if (ButtonGame* controls = ButtonGame::instan) {
    s["paused"] = controls->typePauseOld;
    s["timeScaleFaster"] = Num(controls->timeScaleFaster);
  }
  if (ServiceOverlay* overlay = ServiceOverlay::instan) {
    std::string card;
    for (SceneObject* c : {overlay->houseCard, overlay->bonusCard, overlay->leaderboardPanel, overlay->achievementsPanel})
      if (c && c->activeSelf()) card = c->name;
    s["overlay"] = {{"card", card}, {"toast", overlay->toast && overlay->toast->activeSelf()}};
  }
  if (gc && gc->youLose) {
    nlohmann::json panel = {{"shown", gc->youLose->activeInHierarchy()}};
    SceneObject* buttons = gc->youLose->GetChild(0) ? gc->youLose->GetChild(0)->GetChild(0) : nullptr;
    nlohmann::json names = nlohmann::json::array();
    for (size_t i = 0; buttons && i < buttons->ChildCount(); ++i) names.push_back(buttons->GetChild(i)->name);
    panel["buttons"] = names;
    int stars = 0;
    SceneObject* row = gc->youLose->GetChild(1);
    for (size_t i = 0; row && i < row->ChildCount(); ++i) stars += row->GetChild(i)->activeSelf() ? 1 : 0;
    panel["stars"] = stars;
    s["endPanel"] = panel;
  }
  return s;
}

nlohmann::json PrefsOf(Prefs& prefs) {
  nlohmann::json p = nlohmann::json::object();
  for (const auto& [key, value] : prefs.All()) {
    if (const int* i = std::get_if<int>(&value))
      p[key] = *i;
    else
      p[key] = Num(std::get<float>(value));
  }
  return p;
}

nlohmann::json AreaJson(const AreaData& a) {
  if (a.circle) return {{"circle", {{"center", {Num(a.center.x), Num(a.center.y)}}, {"radius", Num(a.radius)}}}};
  return {{"box", {{"center", {Num(a.center.x), Num(a.center.y)}}, {"size", {Num(a.size.x), Num(a.size.y)}}, {"angle", Num(a.angle)}}}};
}

// The map as the player sees it drawn: roads, building ground, tunnels and the suggested spots.
nlohmann::json MapLineOf(const MapData& m) {
  nlohmann::json spots = nlohmann::json::array();
  for (Vec2 s : m.spots) spots.push_back({Num(s.x), Num(s.y)});
  nlohmann::json roads = nlohmann::json::array(), land = nlohmann::json::array(), tunnels = nlohmann::json::array();
  for (const RoadData& r : m.roads) {
    nlohmann::json points = nlohmann::json::array();
    for (Vec2 p : r.points) points.push_back({Num(p.x), Num(p.y)});
    roads.push_back({{"points", points}, {"water", r.water}});
  }
  for (const AreaData& a : m.land) land.push_back(AreaJson(a));
  for (const AreaData& a : m.tunnels) tunnels.push_back(AreaJson(a));
  int groups = static_cast<int>(m.roads.size());
  int perGroup = (m.index < 36 ? m.numberRoadRandom : 12) + 1;
  return {{"map",
           {{"index", m.index}, {"width", Num(m.size.x)}, {"height", Num(m.size.y)}, {"roadGroups", groups}, {"roads", groups * perGroup},
            {"spots", spots}, {"roadPaths", roads}, {"land", land}, {"tunnels", tunnels}}}};
}

// ---------------------------------------------------------------- run

// A preference file in a private folder of its own (mode 0700, a fresh unpredictable name in the
// temporary folder; it also takes the run's screenshots and leaderboard file), removed with everything
// in it when the run ends, by return or by exception.
class TempPrefsFolder {
 public:
  TempPrefsFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "brakmoor-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~TempPrefsFolder() {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TempPrefsFolder(const TempPrefsFolder&) = delete;
  TempPrefsFolder& operator=(const TempPrefsFolder&) = delete;
  bool ok() const { return !folder_.empty(); }
  std::string path() const { return (folder_ / "prefs.json").string(); }

 private:
  std::filesystem::path folder_;
};

// Restores the log's sinks when a run ends, however it ends: the listener refers to the run's trace.
struct LogSinksGuard {
  ~LogSinksGuard() {
    Log::SetListener(nullptr);
    Log::SetEchoToStderr(true);
  }
};

// The run's services: the headless OS, the profile and screenshots beside the preferences, every
// outside effect into the trace; the previous set comes back when the run ends.
class SimServices {
 public:
  SimServices(const std::string& prefsPath, std::function<void(const std::string&, const std::string&)> record) {
    const std::filesystem::path folder = std::filesystem::path(prefsPath).parent_path();
    const std::string dataFolder = folder.empty() ? "." : folder.string();
    auto p = MakeLocalServices(std::make_unique<HeadlessOs>(), ServiceSettings().houseCards,
                               (std::filesystem::path(dataFolder) / "leaderboard.json").string(), dataFolder);
    p->record = std::move(record);
    old_ = SetServicePlatform(std::move(p));
    // Without a window, a screenshot draws the current frame off-screen.
    FrameCapture::SetFallback([](Engine& e) -> std::optional<CapturedFrame> {
      auto target = OffscreenRenderer::Create(kShotWidth, kShotHeight);
      if (!target) return std::nullopt;
      target->drawer().showFrameRate = false;
      const Vec2 size = e.screenSize;
      e.screenSize = {static_cast<float>(kShotWidth), static_cast<float>(kShotHeight)};
      target->RenderFrame(e);
      e.screenSize = size;
      CapturedFrame f{kShotWidth, kShotHeight, target->ReadPixels()};
      if (f.rgb.empty()) return std::nullopt;
      return f;
    });
  }
  ~SimServices() {
    FrameCapture::SetFallback(nullptr);
    SetServicePlatform(std::move(old_));
  }

 private:
  std::unique_ptr<ServicePlatform> old_;
};

bool EndReached(Until until) {
  if (until == Until::None || !GameController::isEndGame || !ButtonGame::instan) return false;
  // The end delay has passed once the battle state paused the game for the end panel.
  return ButtonGame::instan->typePauseOld == PauseType::endGame;
}

// Player input spread over frames: each step runs just before the frame it belongs to.
class InputQueue {
 public:
  using Step = std::function<void(Engine&)>;
  void At(uint64_t frame, Step step) { steps_.push_back({frame, next_++, std::move(step)}); }
  void RunDue(Engine& engine) {
    std::stable_sort(steps_.begin(), steps_.end(), [](const Item& a, const Item& b) { return a.frame < b.frame; });
    size_t done = 0;
    while (done < steps_.size() && steps_[done].frame <= engine.time.frameCount) steps_[done++].step(engine);
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(done));
  }

 private:
  struct Item {
    uint64_t frame;
    uint64_t order;
    Step step;
  };
  std::vector<Item> steps_;
  uint64_t next_ = 0;
};

constexpr int kDragFrames = 10;

Vec2 MapToScreen(Engine& e, Vec2 world) {
  Camera* cam = e.mainCamera();
  return cam ? cam->WorldToScreenPoint({world.x, world.y, 0}).xy() : Vec2{};
}

// The screen point of an object's centre, as the topmost camera that shows its layer sees it.
bool ObjectOnScreen(Engine& e, const std::string& name, Vec2& out) {
  SceneObject* o = e.Find(name);
  if (!o) return false;
  const auto& cams = e.cameras();
  for (auto it = cams.rbegin(); it != cams.rend(); ++it) {
    Camera* cam = *it;
    if ((cam->cullingMask & Layers::MaskOf(o->layer())) == 0) continue;
    Vec2 p = cam->WorldToScreenPoint(o->position()).xy();
    if (!cam->ContainsScreenPoint(p)) continue;
    out = p;
    return true;
  }
  return false;
}

void Press(Engine& e, Vec2 p) {
  e.input.FeedMouseMove(p);
  e.input.FeedMouseButton(0, true);
}
void Release(Engine& e, Vec2 p) {
  e.input.FeedMouseMove(p);
  e.input.FeedMouseButton(0, false);
}

// Presses at `from` (a screen point found when the press happens), moves to a world point of the
// map camera over ten frames, and releases there.
void DragTo(InputQueue& q, uint64_t f, std::function<bool(Engine&, Vec2&)> from, Vec2 to) {
  auto start = std::make_shared<Vec2>();
  auto ok = std::make_shared<bool>(false);
  q.At(f, [=](Engine& e) {
    *ok = from(e, *start);
    if (*ok) Press(e, *start);
  });
  for (int i = 1; i <= kDragFrames; ++i)
    q.At(f + static_cast<uint64_t>(i), [=](Engine& e) {
      if (!*ok) return;
      Vec2 end = MapToScreen(e, to);
      e.input.FeedMouseMove(*start + (end - *start) * (static_cast<float>(i) / kDragFrames));
    });
  q.At(f + kDragFrames + 1, [=](Engine& e) {
    if (*ok) Release(e, MapToScreen(e, to));
  });
}

void Tap(InputQueue& q, uint64_t f, std::function<bool(Engine&, Vec2&)> where) {
  auto at = std::make_shared<Vec2>();
  auto ok = std::make_shared<bool>(false);
  q.At(f, [=](Engine& e) {
    *ok = where(e, *at);
    if (*ok) Press(e, *at);
  });
  q.At(f + 1, [=](Engine& e) {
    if (*ok) Release(e, *at);
  });
}

float Arg(const Action& a, size_t i) {
  float x = 0;
  ParseNumber(a.args[i], x);
  return x;
}

void Apply(const Action& a, Engine& engine, InputQueue& q) {
  const uint64_t f = engine.time.frameCount;
  if (a.name == "wave") {
    // A tap on the wave button, as the player would make it.
    Tap(q, f, [](Engine& e, Vec2& out) { return ObjectOnScreen(e, "ButtonWave", out); });
  } else if (a.name == "timescale") {
    engine.time.timeScale = Arg(a, 0);
  } else if (a.name == "tap") {
    Vec2 w{Arg(a, 0), Arg(a, 1)};
    Tap(q, f, [w](Engine& e, Vec2& out) { return out = MapToScreen(e, w), true; });
  } else if (a.name == "tapscreen") {
    // Pixels as in a screenshot: from the top-left corner.
    Vec2 px{Arg(a, 0), Arg(a, 1)};
    Tap(q, f, [px](Engine& e, Vec2& out) { return out = {px.x, e.screenSize.y - px.y}, true; });
  } else if (a.name == "drag") {
    Vec2 from{Arg(a, 0), Arg(a, 1)}, to{Arg(a, 2), Arg(a, 3)};
    DragTo(q, f, [from](Engine& e, Vec2& out) { return out = MapToScreen(e, from), true; }, to);
  } else if (a.name == "pan") {
    // One finger from one screen pixel to another (from the top-left) over ten frames.
    Vec2 from{Arg(a, 0), Arg(a, 1)}, to{Arg(a, 2), Arg(a, 3)};
    auto px = [](Engine& e, Vec2 p) { return Vec2{p.x, e.screenSize.y - p.y}; };
    q.At(f, [=](Engine& e) { e.input.FeedTouch(0, TouchPhase::Began, px(e, from)); });
    for (int i = 1; i <= kDragFrames; ++i)
      q.At(f + static_cast<uint64_t>(i), [=](Engine& e) {
        e.input.FeedTouch(0, TouchPhase::Moved, px(e, from + (to - from) * (static_cast<float>(i) / kDragFrames)));
      });
    q.At(f + kDragFrames + 1, [=](Engine& e) { e.input.FeedTouch(0, TouchPhase::Ended, px(e, to)); });
  } else if (a.name == "pinch") {
    // Two fingers on a level line about a centre, their distance going from D1 to D2 over ten frames.
    Vec2 c{Arg(a, 0), Arg(a, 1)};
    float d1 = Arg(a, 2), d2 = Arg(a, 3);
    auto finger = [c](Engine& e, float d, float side) { return Vec2{c.x + side * d / 2, e.screenSize.y - c.y}; };
    q.At(f, [=](Engine& e) {
      e.input.FeedTouch(0, TouchPhase::Began, finger(e, d1, -1));
      e.input.FeedTouch(1, TouchPhase::Began, finger(e, d1, 1));
    });
    for (int i = 1; i <= kDragFrames; ++i)
      q.At(f + static_cast<uint64_t>(i), [=](Engine& e) {
        float d = d1 + (d2 - d1) * (static_cast<float>(i) / kDragFrames);
        e.input.FeedTouch(0, TouchPhase::Moved, finger(e, d, -1));
        e.input.FeedTouch(1, TouchPhase::Moved, finger(e, d, 1));
      });
    q.At(f + kDragFrames + 1, [=](Engine& e) {
      e.input.FeedTouch(0, TouchPhase::Ended, finger(e, d2, -1));
      e.input.FeedTouch(1, TouchPhase::Ended, finger(e, d2, 1));
    });
  } else if (a.name == "key") {
    if (a.args[0] == "back") engine.input.FeedBack();
    else if (std::optional<Key> k = KeyCodeOf(a.args[0])) {
      engine.input.FeedKey(*k, true);  // a press and its release: the key goes down for one frame
      engine.input.FeedKey(*k, false);
    }
  } else if (a.name == "video") {
    const VideoResult r = a.args[0] == "finished" ? VideoResult::Finished : a.args[0] == "skipped" ? VideoResult::Skipped : VideoResult::Failed;
    if (auto* video = dynamic_cast<LocalVideo*>(Services().video.get())) {
      if (video->showing()) video->Answer(r);
      else video->AnswerNext(r);
    }
  } else if (a.name == "button") {
    std::string name = a.args[0];  // a name with spaces ("Back Map") is the rest of the line
    for (size_t i = 1; i < a.args.size(); ++i) name += " " + a.args[i];
    Tap(q, f, [name](Engine& e, Vec2& out) {
      if (ObjectOnScreen(e, name, out)) return true;
      Log::Warning("brakmoor-sim: no object named '" + name + "' on screen");
      return false;
    });
  } else if (a.name == "buy") {
    std::string name = "Button_BuyFireCreacker" + a.args[0];
    DragTo(q, f, [name](Engine& e, Vec2& out) {
      if (ObjectOnScreen(e, name, out)) return true;
      Log::Warning("brakmoor-sim: no buy button '" + name + "' on screen");
      return false;
    }, {Arg(a, 1), Arg(a, 2)});
  }
}

// The live enemies a player sees on the map, for a bot's view.
nlohmann::json VisibleEnemies() {
  nlohmann::json out = nlohmann::json::array();
  EnemyMoveController* emc = EnemyMoveController::instan;
  for (size_t i = 0; emc && emc->enemyObjects && i < emc->enemyObjects->ChildCount(); ++i) {
    SceneObject* o = emc->enemyObjects->GetChild(i);
    const Enemy* en = o->GetComponent<Enemy>();
    if (!en || en->heart <= 0 || !o->activeInHierarchy()) continue;
    Vec3 p = o->position();
    out.push_back({Num(p.x), Num(p.y)});
  }
  return out;
}

// A finished run's engine left for the process's exit; kept reachable so a leak checker does not count it.
Engine* leftForExit = nullptr;

int RunSimUnguarded(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool processEndsAfter) {
  SimOptions o;
  std::string error;
  if (!ParseOptions(args, o, error)) {
    err << "brakmoor-sim: " << error << " (see --help)\n";
    return 2;
  }
  if (o.help) {
    out << kUsage;
    return 0;
  }
  std::vector<Action> script;
  if (!o.scriptPath.empty() && !ParseScript(o.scriptPath, script, error)) {
    err << "brakmoor-sim: " << error << "\n";
    return 2;
  }
  auto data = std::make_shared<GameData>(LoadGameData(o.dataDir.empty() ? DefaultDataDir() : o.dataDir));
  if (!data->enemiesError.empty()) {
    err << "brakmoor-sim: " << data->enemiesError << "\n";
    return 2;
  }
  if (data->maps.empty()) {
    err << "brakmoor-sim: no map files in the data folder\n";
    return 2;
  }
  for (EnemyKindData& k : data->enemies) k.heart *= o.healthFactor;

  std::ofstream traceFile;
  std::ostream* traceOut = nullptr;
  if (o.tracePath == "-") {
    traceOut = &out;
  } else if (!o.tracePath.empty()) {
    traceFile.open(o.tracePath, std::ios::trunc);
    if (!traceFile) {
      err << "brakmoor-sim: " << o.tracePath << ": cannot write the trace\n";
      return 2;
    }
    traceOut = &traceFile;
  }

  std::optional<TempPrefsFolder> tempPrefs;
  if (o.prefsPath.empty()) {
    tempPrefs.emplace();
    if (!tempPrefs->ok()) {
      err << "brakmoor-sim: cannot create a private folder for the preferences (pass --prefs FILE)\n";
      return 2;
    }
  }
  Trace trace(traceOut);
  auto ownedEngine = std::make_unique<Engine>();
  Engine& engine = *ownedEngine;
  // Lines logged before the battle (a corrupt preference file kept aside) are told on standard
  // error at once and join the trace after its first line, the map.
  std::vector<std::string> early;
  bool mapWritten = false;
  LogSinksGuard sinks;
  Log::SetEchoToStderr(false);
  Log::SetListener([&](const std::string& line) {
    if (mapWritten) return trace.Line(engine.time.frameCount, {{"log", line}});
    early.push_back(line);
    err << "brakmoor-sim: " << line << "\n";
  });
  engine.SetPrefs(std::make_unique<Prefs>(tempPrefs ? tempPrefs->path() : o.prefsPath));
  // A simulated profile is a run's record, not a player's progress: its saves stay atomic but do
  // not wait for the disk, which would cost a battle more than its hundreds of seconds of play.
  engine.prefs().SetForcedToDisk(false);
  // A frame's preference changes are written together after it (each write waits for the disk).
  engine.prefs().HoldSaves(true);
  if (o.map) engine.prefs().SetInt("Map", *o.map);
  const bool startInBattle = o.scene == "battle";
  int chosen = ChosenMapIndex(engine, *data);
  if (startInBattle && !data->maps[static_cast<size_t>(chosen - 1)]) {
    err << "brakmoor-sim: " << data->mapErrors[static_cast<size_t>(chosen - 1)] << "\n";
    return 2;
  }
  Random::Seed(o.seed);
  LoadServiceSettings(o.dataDir.empty() ? DefaultDataDir() : o.dataDir);
  SimServices services(engine.prefs().path(), [&](const std::string& kind, const std::string& detail) {
    trace.Line(engine.time.frameCount, {{"service", kind}, {"detail", detail}});
  });
  if (std::string bad = RegisterBattleScenes(engine, data); !bad.empty()) {
    err << "brakmoor-sim: " << bad << "\n";
    return 2;
  }

  RegisterMenuScenes(engine, data);
  Application::ResetQuit();

  // A bot plays one battle from its start: the map line is its view of the map.
  std::unique_ptr<Bot> bot;
  if (!o.bot.empty()) {
    std::optional<TowerData> towers = startInBattle ? LoadTowerData(data->dataDir, error) : std::nullopt;
    if (!towers) {
      err << "brakmoor-sim: " << (startInBattle ? error : std::string("--bot plays a battle: leave --scene at battle")) << "\n";
      return 2;
    }
    bot = MakeBot(o.bot, *towers);
    if (!bot) {
      err << "brakmoor-sim: --bot " << o.bot << ": no such tower kind (a kind or a panel name: only:minigun, only:FireCrackerLaze)\n";
      return 2;
    }
  }

  if (startInBattle) {
    const nlohmann::json mapLine = MapLineOf(*data->maps[static_cast<size_t>(chosen - 1)]);
    trace.Line(0, mapLine);
    if (bot) bot->Begin(mapLine["map"]);
  }
  mapWritten = true;
  for (const std::string& line : early) trace.Line(0, {{"log", line}});
  engine.LoadSceneNow(startInBattle ? "GamePlay" : o.scene == "menu" ? "Menu" : menu_names::kFirstScene);
  // The battle whose map line is in the trace; a weak reference, since a later battle's state may be
  // made at the address of an earlier one.
  Ref<GameController> tracedBattle;
  bool firstBattleTraced = startInBattle;

  const uint64_t maxFrames = static_cast<uint64_t>(std::llround(o.maxSeconds * kFramesPerSecond));
  size_t next = 0;
  InputQueue input;
  std::vector<std::pair<double, std::string>> shots = o.screenshots;
  std::stable_sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t nextShot = 0;
  int failedShots = 0;
  while (engine.time.frameCount < maxFrames) {
    double now = static_cast<double>(engine.time.frameCount) / kFramesPerSecond;
    // Actions start after the first frame, once the scene's objects have started.
    if (engine.time.frameCount == 0) now = -1;
    while (next < script.size() && script[next].seconds <= now + 1e-9) Apply(script[next++], engine, input);
    // The bot decides on whole decision steps; each action is traced as the script line that replays it.
    const uint64_t botEvery = static_cast<uint64_t>(std::llround(kBotDecisionSeconds * kFramesPerSecond));
    if (bot && engine.time.frameCount > 0 && engine.time.frameCount % botEvery == 0 && !GameController::isEndGame) {
      nlohmann::json view = StateOf(engine);
      view["enemies"] = VisibleEnemies();
      for (const std::string& text : bot->Act(now, view)) {
        char when[32];
        std::snprintf(when, sizeof when, "%.2f", now);
        Action a;
        if (std::string bad = ParseActionText(text, now, a); !bad.empty()) {
          Log::Warning("brakmoor-sim: the bot's action '" + text + "' is refused: " + bad);
          continue;
        }
        trace.Line(engine.time.frameCount, {{"script", std::string(when) + " " + text}});
        Apply(a, engine, input);
      }
    }
    input.RunDue(engine);
    engine.Frame(kFrameSeconds);
    engine.prefs().Flush();
    const double after = static_cast<double>(engine.time.frameCount) / kFramesPerSecond;
    for (; nextShot < shots.size() && shots[nextShot].first <= after + 1e-9; ++nextShot) {
      std::string why;
      if (!RenderToPng(engine, kShotWidth, kShotHeight, std::filesystem::path(shots[nextShot].second), &why)) {
        err << "brakmoor-sim: " << why << "\n";
        ++failedShots;
      }
    }
    // A battle entered during the run (from the menu, or a restart) starts with its map line.
    if (GameController* gc = GameController::instan; gc && tracedBattle.get() != gc) {
      tracedBattle = Ref<GameController>(gc);
      chosen = gc->mapIndex;
      if (!firstBattleTraced && chosen >= 1 && static_cast<size_t>(chosen) <= data->maps.size() && data->maps[static_cast<size_t>(chosen - 1)])
        trace.Line(engine.time.frameCount, MapLineOf(*data->maps[static_cast<size_t>(chosen - 1)]));
      firstBattleTraced = false;
    }
    // The summary walks the scene: build it only when a trace is written.
    if (traceOut && engine.time.frameCount % kFramesPerSecond == 0) trace.Line(engine.time.frameCount, {{"state", StateOf(engine)}});
    if (EndReached(o.until) || Application::QuitRequested()) break;
  }
  engine.prefs().HoldSaves(false);
  if (traceOut) {
    trace.Line(engine.time.frameCount, {{"state", StateOf(engine)}});
    trace.Line(engine.time.frameCount, {{"prefs", PrefsOf(engine.prefs())}});
    if (bot) trace.Line(engine.time.frameCount, {{"bot", {{"name", o.bot}, {"spent", bot->Spent()}}}});
  }
  Log::SetListener(nullptr);

  GameController* gc = GameController::instan;
  if (Application::QuitRequested()) err << "brakmoor-sim: the game quit\n";
  err << "brakmoor-sim: map " << chosen << ", " << static_cast<double>(engine.time.frameCount) / kFramesPerSecond << " s, "
      << (GameController::isEndGame ? (gc && gc->helth > 0 ? "won" : "lost") : "undecided") << ", health "
      << (gc ? gc->helth : 0) << ", money " << (gc ? gc->money : 0) << "\n";
  if (processEndsAfter && engine.prefs().Flush()) {
    leftForExit = ownedEngine.release();
  }
  return failedShots > 0 ? 2 : 0;
}

}  // namespace

int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool processEndsAfter) {
  // A failure deep in a run (a full disk under the trace) ends it with a message, and the
  // temporary preference folder is still removed on the way out.
  try {
    return RunSimUnguarded(args, out, err, processEndsAfter);
  } catch (const std::exception& e) {
    err << "brakmoor-sim: " << e.what() << "\n";
    return 2;
  }
}

bool CheckSimScript(const std::string& text, const std::string& name, std::string& error) {
  std::vector<Action> actions;
  return ParseScriptText(text, name, actions, error);
}

}  // namespace bm
