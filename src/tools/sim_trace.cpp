// brakmoor-sim's trace: the battle, the tutorial, the menu, the profile and the map as JSON lines.
#include "tools/sim_parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "battle/battle_recorder.h"
#include "battle/enemy_move_controller.h"
#include "battle/replay_file.h"
#include "battle/replay_watch.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "enemies/enemy.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/tutorial.h"
#include "battle_ui/watch_buttons.h"
#include "towers/fire_creacker_called_first.h"
#include "towers/fire_straight.h"
#include "towers/parent_fire_creacker.h"
#include "engine/animator.h"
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
#include "engine/data_reader.h"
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
#include "util/stored_values.h"

namespace bm::sim_detail {

// Reads the live scene and turns it into JSON values for the trace. StateOf takes the snapshot of
// a moment and calls MenuStateOf, CollectTowers and TutorialStateOf for its parts; PrefsOf and
// MapLineOf stand apart and describe the profile and the map's data. The battle's objects are
// reached through their static `instan` pointers, which may be null in another scene, so each is
// tested before use and its values fall back to a default or are left out. Floats pass through Num
// so that the trace shows short numbers.
std::string TextOf(const TextLabel* label) { return label ? label->text : ""; }

double Num(float v) {
  char buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same float;
  // reading that text as a double drops the digits a plain float-to-double conversion would show.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  if (ec == std::errc{}) std::from_chars(buf, end, d);
  return d;
}

// The hand must not be null: its layer is read at once, and the callers here test it first.
nlohmann::json HandPixel(Engine& engine, const SceneObject* hand) {
  const SceneObject* uiObject = engine.Find("CameraButton");
  // A hand on the UI layer is drawn by the camera on "CameraButton", so its pixel must come from
  // that camera; other hands, or a scene without that object, use the main camera. When no camera
  // is found the result is a JSON null, not a point.
  Camera* cam = hand->layer() == layer::UI && uiObject ? uiObject->GetComponent<Camera>() : engine.mainCamera();
  if (!cam) return nullptr;
  const Vec3 p = cam->WorldToScreenPoint(hand->position());
  // The camera's y grows upwards, so it is turned over: on a screen 720 high, y 700 becomes 20
  // from the top.
  return {Num(p.x), Num(engine.screenSize.y - p.y)};
}

nlohmann::json TutorialStateOf(Engine& engine) {
  const Tutorial* t = Tutorial::instan;
  const GameController* gc = GameController::instan;
  // These keys are written whether or not a tutorial exists; without one the flags read false, and
  // without ButtonGame the pause owner is empty.
  nlohmann::json s = {{"clickIndex", FireCrackerNormal::clickIndex},
                      {"isTutorial", t && t->isTutorial},
                      {"isTutorialFinish", t && t->isTutorialFinish},
                      {"isAddFireCracker", t && t->isAddFireCracker},
                      {"isTutoFly", t && t->isTutoFly},
                      {"pause", ButtonGame::instan ? ButtonGame::instan->typePauseOld : ""}};
  // The tutorial's own hand is asked first, so the help hand is reported only while the tutorial's
  // is not visible. activeInHierarchy matters here, since a hand under a hidden parent is not on
  // screen.
  if (t && t->obj_Hand && t->obj_Hand->activeInHierarchy()) {
    s["hand"] = "tutorial";
    s["handAt"] = HandPixel(engine, t->obj_Hand);
    // A tutorial hand without a marker object points at a place on the ground, told as "map".
    s["handOn"] = t->HandMarker() ? t->HandMarker()->name : "map";
  } else if (gc && gc->objHand && gc->objHand->activeInHierarchy()) {
    s["hand"] = "help";
    s["handAt"] = HandPixel(engine, gc->objHand);
  } else {
    s["hand"] = "";
  }
  // The "caption" key is left out while no caption shows, so a reader must not expect it in each
  // state.
  if (t && t->obj_Caption && t->obj_Caption->activeInHierarchy())
    if (const auto* label = t->obj_Caption->GetComponent<TextLabel>()) s["caption"] = label->text;
  return s;
}

nlohmann::json MenuStateOf(Engine& engine) {
  nlohmann::json m = nlohmann::json::object();
  SceneObject* menuObject = engine.Find(menu_names::kButtonSceneBegin);
  ButtonSceneBegin* menu = menuObject ? menuObject->GetComponent<ButtonSceneBegin>() : nullptr;
  m["title"] = engine.Find("ButtonPlay") != nullptr;  // the title screen with its play button shows
  m["listOpen"] = SetAnimationNextScene::instan && SetAnimationNextScene::instan->isSelectMap;
  std::string pob = "hidden";
  // The pop-up counts as "shown" only when it lies within 0.001 of its resting place; anywhere
  // else, or with no resting place to compare, it is "moving".
  if (menu && !menu->PobUpHidden())
    pob = menu->pobUp && menu->posAppearPobUp && Vec3::Distance(menu->pobUp->position(), menu->posAppearPobUp->position()) < 0.001f
              ? "shown"
              : "moving";
  m["pobUp"] = pob;
  m["fullBanners"] = menu ? menu->fullBannerCount : 0;
  SceneObject* marksObject = engine.Find("ControllerSeneBegin");
  ControllerSeneBegin* marks = marksObject ? marksObject->GetComponent<ControllerSeneBegin>() : nullptr;
  // Without the list object the state ends here, so "listX" and "icons" are missing rather than
  // empty.
  if (!marks || !marks->objectSelectMap) return m;
  m["listX"] = Num(marks->objectSelectMap->position().x);
  const int unlocked = UnlockedMap(engine.prefs(), marks->iconCount);
  nlohmann::json icons = nlohmann::json::array();
  for (int n = 1; n <= marks->iconCount; ++n) {
    // Maps count from 1 and children from 0, so the icon of map 3 is child 2. The loop ends at the
    // first icon that is not there.
    SceneObject* icon = marks->objectSelectMap->GetChild(static_cast<size_t>(n - 1));
    if (!icon) break;
    const auto* look = icon->GetComponent<SpriteRenderer>();
    const auto* row = icon->GetChild(0) ? icon->GetChild(0)->GetComponent<SpriteRenderer>() : nullptr;
    int stars = 0;
    // The star count is read back from the picture: a row wearing spriteStar[1] means 2 stars, and
    // a sprite that matches none leaves 0.
    for (size_t k = 0; row && k < marks->spriteStar.size(); ++k)
      if (row->sprite == marks->spriteStar[k]) stars = static_cast<int>(k) + 1;
    const bool atTarget = marks->objectTarget && Vec3::Distance(marks->objectTarget->position(), icon->position()) < 0.5f;
    // "finished" and "target" follow the sprite the icon wears, and "target" also needs the target
    // marker within 0.5 of it. "locked" comes from the profile instead: with 3 maps unlocked, icon
    // 4 is the first locked one.
    icons.push_back({{"name", icon->name}, {"finished", look && look->sprite == marks->spriteMapFinished}, {"stars", stars},
                     {"target", atTarget && look && look->sprite == marks->spriteMapTarget}, {"locked", n > unlocked}});
  }
  m["icons"] = icons;
  return m;
}

// Walks depth first, an object before its children, which gives scene order. An object tagged
// "Enemy" ends the walk before its components and children are looked at, so a tower placed below
// one would not be found.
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
  // With no battle running the numbers are 0 and the texts empty, so these keys are present in
  // each scene.
  s["money"] = gc ? gc->money : 0;
  s["helth"] = gc ? gc->helth : 0;
  s["wave"] = gc ? TextOf(gc->labelWave) : "";
  // The label keeps its text while hidden, so the countdown is passed on only when the label can
  // be seen.
  bool countdownShown = gc && gc->labelCountTimeNextWave && gc->labelCountTimeNextWave->object().activeInHierarchy();
  s["countdown"] = countdownShown ? TextOf(gc->labelCountTimeNextWave) : "";
  s["enemiesOnMap"] = emc && emc->enemyObjects ? emc->enemyObjects->ChildCount() : 0;
  s["enemiesToWalk"] = emc ? emc->numberEnemyInWave : 0;
  int slowed = 0, hurt = 0;
  for (size_t i = 0; emc && emc->enemyObjects && i < emc->enemyObjects->ChildCount(); ++i)
    if (const Enemy* en = emc->enemyObjects->GetChild(i)->GetComponent<Enemy>()) {
      // Enemies with no health left may still be children of the list, hence the test on heart.
      // The 0.01 margin hides rounding: with a default speed of 1, 0.995 is not slowed but 0.9 is.
      // isSlowAll counts by itself, whatever the speed.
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
    // A fresh list for each root; reusing one would write the towers of earlier roots again.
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
      // A label that is not there leaves its key out, which differs from a label with empty text.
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
    // The panel's visibility is judged by place, not by an active flag: it is shown once it lies
    // within 0.05 of the spot where it appears.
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
      // Cards are numbered from 1 in object names, so index 0 looks for "PriceBuyFireCreacker1",
      // searched below the card's parent.
      const SceneObject* label = card && card->parent() ? card->parent()->Find("PriceBuyFireCreacker" + std::to_string(i + 1)) : nullptr;
      cards.push_back({{"label", label ? TextOf(label->GetComponent<TextLabel>()) : ""},
                       {"open", card && card->GetComponent<Collider3D>() != nullptr}});
    }
    s["buyBar"] = cards;
  }
  s["tutorial"] = TutorialStateOf(engine);
  if (ReplayWatch::Active()) {
    const SceneObject* hand = engine.Find(watch_names::kGhostHand);
    // "hand" is written as true or false while a replay is watched; "handAt" is added only when
    // the hand can be seen, so HandPixel gets no null.
    s["watch"] = {{"speed", ReplayWatch::speed()}, {"paused", ReplayWatch::paused()}, {"steps", ReplayWatch::steps()},
                  {"caption", ReplayWatch::caption()}, {"hand", hand && hand->activeInHierarchy()}};
    if (hand && hand->activeInHierarchy()) s["watch"]["handAt"] = HandPixel(engine, hand);
  }
  if (ButtonGame* controls = ButtonGame::instan) {
    s["paused"] = controls->typePauseOld;
    s["timeScaleFaster"] = Num(controls->timeScaleFaster);
  }
  if (ServiceOverlay* overlay = ServiceOverlay::instan) {
    std::string card;
    // One name is kept: if several cards were active at once, the last in this order would win.
    for (SceneObject* c : {overlay->houseCard, overlay->bonusCard, overlay->leaderboardPanel, overlay->achievementsPanel})
      if (c && c->activeSelf()) card = c->name;
    s["overlay"] = {{"card", card}, {"toast", overlay->toast && overlay->toast->activeSelf()}};
    // An open leaderboard or achievements panel is traced with what it reads, in drawing order.
    for (SceneObject* panel : {overlay->leaderboardPanel, overlay->achievementsPanel})
      if (panel && panel->activeSelf()) {
        std::vector<TextLabel*> labels;
        panel->GetComponentsInChildren(labels);
        nlohmann::json lines = nlohmann::json::array();
        for (const TextLabel* l : labels)
          if (!l->text.empty()) lines.push_back(l->text);
        // Must follow the assignment of s["overlay"] above, which would otherwise replace the
        // object and drop the lines.
        s["overlay"]["lines"] = lines;
      }
  }
  if (gc && gc->youLose) {
    nlohmann::json panel = {{"shown", gc->youLose->activeInHierarchy()}};
    // The buttons sit two levels down, in the first child of the panel's first child, while the
    // stars are the panel's second child. Changing the order of these children in the scene
    // changes what is traced.
    SceneObject* buttons = gc->youLose->GetChild(0) ? gc->youLose->GetChild(0)->GetChild(0) : nullptr;
    nlohmann::json names = nlohmann::json::array();
    for (size_t i = 0; buttons && i < buttons->ChildCount(); ++i) names.push_back(buttons->GetChild(i)->name);
    panel["buttons"] = names;
    int stars = 0;
    SceneObject* row = gc->youLose->GetChild(1);
    // activeSelf is used so that the count holds even while the panel itself is hidden;
    // activeInHierarchy would give 0 then.
    for (size_t i = 0; row && i < row->ChildCount(); ++i) stars += row->GetChild(i)->activeSelf() ? 1 : 0;
    panel["stars"] = stars;
    nlohmann::json watch = nlohmann::json::array();
    for (const char* name : {watch_names::kButtonReplay, watch_names::kButtonShowMe})
      if (const SceneObject* b = engine.Find(name); b && b->activeInHierarchy()) watch.push_back(name);
    if (!watch.empty()) panel["watch"] = watch;  // the watch buttons beside the panel, when up
    s["endPanel"] = panel;
  }
  return s;
}

nlohmann::json PrefsOf(Prefs& prefs) {
  nlohmann::json p = nlohmann::json::object();
  for (const auto& [key, value] : prefs.All()) {
    // A value is an int or else is taken as a float. std::get throws when another type is held, so
    // a further stored type needs its own branch.
    if (const int* i = std::get_if<int>(&value))
      p[key] = *i;
    else
      p[key] = Num(std::get<float>(value));
  }
  return p;
}

nlohmann::json AreaJson(const AreaData& a) {
  // The single outer key, "circle" or "box", tells the shape; a circle carries no angle. The inner
  // braces with two numbers become JSON arrays, since only pairs that begin with a string are read
  // as object members.
  if (a.circle) return {{"circle", {{"center", {Num(a.center.x), Num(a.center.y)}}, {"radius", Num(a.radius)}}}};
  return {{"box", {{"center", {Num(a.center.x), Num(a.center.y)}}, {"size", {Num(a.size.x), Num(a.size.y)}}, {"angle", Num(a.angle)}}}};
}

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
  // Each road entry counts for several roads. Three entries on a map below index 36 with
  // numberRoadRandom 4 give 3 * 5 = 15 in "roads"; from index 36 on the factor is 13, giving 39.
  // "roadPaths" still lists just the three entries.
  int perGroup = (m.index < 36 ? m.numberRoadRandom : 12) + 1;
  return {{"map",
           {{"index", m.index}, {"width", Num(m.size.x)}, {"height", Num(m.size.y)}, {"roadGroups", groups}, {"roads", groups * perGroup},
            {"spots", spots}, {"roadPaths", roads}, {"land", land}, {"tunnels", tunnels}}}};
}

}  // namespace bm::sim_detail
