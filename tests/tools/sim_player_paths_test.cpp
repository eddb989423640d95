// The menu and the battle's ends never trap or cheat a player, through the assembled scenes on a
// fresh profile: a broken map cannot be chosen (and its screen lets the player go back), and a win
// keeps its stars however quickly the player leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/battle_fixture.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "scenes/menu_scene.h"
#include "menu/button_scene_begin.h"
#include "sound/sound_manager.h"
#include "engine/audio.h"
#include "tools/sim.h"
#include "tools/sim_fixture.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// The shipped data with map 2's file broken, in a scratch folder.
std::string DataWithBrokenMapTwo(const test::ScratchDir& dir) {
  const fs::path data = dir.dir / "data";
  fs::copy(std::string(BRAKMOOR_SOURCE_DIR) + "/data", data, fs::copy_options::recursive);
  std::ofstream(data / "maps" / "map02.json", std::ios::trunc) << "{\"name\": ";
  return data.string();
}

TEST(SimPlayerPaths, ABrokenMapCannotBeChosenFromTheList) {
  test::ScratchDir dir;
  const std::string data = DataWithBrokenMapTwo(dir);
  const std::string prefs = (dir.dir / "prefs.json").string();
  std::ofstream(prefs) << R"({"MapMax": 3})";
  const auto states = test::StatesOf(test::RunTrace({"--scene", "menu", "--data", data, "--prefs", prefs, "--script",
                                                     dir.Script("1 button ButtonPlay\n3 button 2\n"), "--max-seconds", "8",
                                                     "--trace", "-"}));
  ASSERT_FALSE(states.empty());
  for (const auto& s : states) EXPECT_EQ(s["scene"], "Menu") << "the broken map 2 opened";
  EXPECT_TRUE(states.back()["menu"]["listOpen"].get<bool>());
}

// Reached another way (a stored map number, "Next Map"), the screen of a broken map goes back to the
// list on the Back key.
TEST(SimPlayerPaths, TheScreenOfABrokenMapLeadsBackToTheList) {
  test::ScratchDir dir;
  Log::SetEchoToStderr(false);
  auto data = std::make_shared<const GameData>(LoadGameData(DataWithBrokenMapTwo(dir)));
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  engine.prefs().SetInt("Map", 2);
  RegisterBattleScenes(engine, data);
  RegisterMenuScenes(engine, data);
  engine.LoadSceneNow("GamePlay");
  driver.Steps(3);
  ASSERT_TRUE(engine.Find("LabelUnavailable"));
  driver.Back();
  driver.Steps(5);
  EXPECT_EQ(engine.sceneName(), "Menu");
  EXPECT_TRUE(ButtonSceneBegin::isBackFromGamePlay) << "the menu opens on the list";
  ButtonSceneBegin::isBackFromGamePlay = false;  // a process-wide flag: later runs start on the title
  Log::SetEchoToStderr(true);
}

// Back pressed as the battle is won, before the win panel, then Back Map: the stars are stored
// with "MapMax" at the win.
TEST(SimPlayerPaths, LeavingAWonBattleAtOnceKeepsItsStars) {
  std::ifstream in(std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/wins/map01.script");
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test::ScratchDir dir;
  // Map 1's recorded win ends at 257.38 s, its end delay of 2 s after the last enemy.
  script += "255.6 key back\n256.5 button Back Map\n";
  const auto lines = test::RunTrace({"--map", "1", "--seed", "1", "--script", dir.Script(script), "--max-seconds", "262",
                                     "--trace", "-"});
  const auto states = test::StatesOf(lines);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back()["scene"], "Menu");
  const auto& prefs = lines.back()["prefs"];
  EXPECT_EQ(prefs.value("MapMax", 0), 2);
  EXPECT_EQ(prefs.value("NumberStar1", 0), 3);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

bool MusicPlays() {
  return SoundManager::instan && SoundManager::instan->musicSource && SoundManager::instan->musicSource->isPlaying();
}

// A battle entered again from the menu (which stopped the battle's track) has its music within a
// second; the 23 s check stays for the tracks after.
TEST(SimPlayerPaths, ABattleAfterTheMenuStartsWithMusic) {
  Log::SetEchoToStderr(false);
  auto data = std::make_shared<const GameData>(LoadGameData(DefaultDataDir()));
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  // Tracks of 30 s, longer than the whole test: a silent battle is one the menu left silent.
  for (const char* clip : {"music_battle_1", "music_battle_2", "music_battle_3", "music_menu_1"})
    engine.audio().LoadClip(clip, std::vector<float>(44100 * 30, 0.1f));
  engine.prefs().SetInt("Map", 2);
  RegisterBattleScenes(engine, data);
  RegisterMenuScenes(engine, data);
  engine.LoadSceneNow("GamePlay");
  driver.Steps(60);
  ASSERT_TRUE(MusicPlays()) << "the first battle's music";
  for (int round = 0; round < 2; ++round) {
    engine.LoadScene("Menu");
    driver.Steps(5 * 50);
    EXPECT_FALSE(MusicPlays()) << "the menu stops the battle's track";
    engine.LoadScene("GamePlay");
    int frames = 0;
    while (!MusicPlays() && frames < 30 * 50) {
      driver.Step();
      ++frames;
    }
    EXPECT_LE(frames, 50) << "round " << round;
  }
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// The menu from a fresh profile with this script; the trace's lines.
std::vector<nlohmann::json> MenuRun(const std::string& script, const std::string& data, double seconds, const test::ScratchDir& dir) {
  std::vector<std::string> args = {"--scene", "menu", "--script", dir.Script(script), "--max-seconds", std::to_string(seconds), "--trace", "-"};
  if (!data.empty()) args.insert(args.end(), {"--data", data});
  return test::RunTrace(args);
}

int Adverts(const std::vector<nlohmann::json>& lines) {
  int n = 0;
  for (const auto& l : lines) n += l.value("service", "") == "advert" ? 1 : 0;
  return n;
}

// This build has no advert network: the idle list and a long pause ask for an advert (the moments
// are counted), and none shows.
TEST(SimPlayerPaths, NoFullScreenAdvertShowsByDefault) {
  test::ScratchDir dir;
  const auto menu = MenuRun("1 button ButtonPlay\n", "", 30, dir);
  EXPECT_EQ(Adverts(menu), 0);
  EXPECT_GE(test::StatesOf(menu).back()["menu"]["fullBanners"].get<int>(), 1) << "the idle moment is still counted";
  const auto battle = test::RunTrace({"--map", "2", "--script", dir.Script("1 button ButtonPause\n"), "--max-seconds", "15", "--trace", "-"});
  EXPECT_EQ(Adverts(battle), 0);
  const auto logs = test::LogsOf(battle);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "ShowFullBanner"), logs.end()) << "the pause moment is still counted";
}

// With the house cards turned on in the data: the tap that closes one neither chooses the map under
// it nor starts the idle wait again, and Space closes one too.
TEST(SimPlayerPaths, HouseCardsWhenTurnedOnCloseCleanly) {
  test::ScratchDir dir;
  const fs::path data = dir.dir / "data";
  fs::copy(std::string(BRAKMOOR_SOURCE_DIR) + "/data", data, fs::copy_options::recursive);
  nlohmann::json config = test::ShippedJson("config.json");
  config["adverts"]["houseCards"] = true;
  std::ofstream(data / "config.json", std::ios::trunc) << config.dump(2);

  const auto tapped = MenuRun("1 button ButtonPlay\n10 button 1\n", data.string(), 32, dir);
  const auto states = test::StatesOf(tapped);
  ASSERT_GE(states.size(), 30u);
  EXPECT_EQ(states[9]["overlay"]["card"], "HouseCard");  // 8 s after the list opened
  EXPECT_EQ(states[11]["overlay"]["card"], "");
  for (const auto& s : states) EXPECT_EQ(s["scene"], "Menu") << "the closing tap chose a map";
  EXPECT_EQ(Adverts(tapped), 1) << "the closing tap started the idle wait again";

  const auto spaced = test::StatesOf(MenuRun("1 button ButtonPlay\n10 key space\n", data.string(), 12, dir));
  EXPECT_EQ(spaced.at(9)["overlay"]["card"], "HouseCard");
  EXPECT_EQ(spaced.at(10)["overlay"]["card"], "");
}

}  // namespace
}  // namespace bm

#include "battle/game_controller.h"
#include "battle_ui/menu_button_parameter.h"
#include "engine/camera.h"
#include "sound/sound_probe.h"

namespace bm {
namespace {

// Map 2's battle scene with a minigun on the ground and the money set: an upgrade the money does
// not cover shows its price in the refusal colour, and a tap on it sounds the refusal and pops
// "Not enough money" for a moment.
TEST(SimPlayerPaths, ARefusedUpgradeAnswers) {
  test::Battle battle(test::BattleSetup{.map = 2});
  Engine& engine = battle.engine;
  HeadlessDriver& driver = battle.driver;
  GameController* gc = GameController::instan;
  MenuButtonParameter* panel = MenuButtonParameter::instan;
  ASSERT_TRUE(gc && panel && panel->obj_Refused);
  SceneObject* gun = engine.Instantiate("FireCrackerNormal", {-4, 2, 0});
  ASSERT_TRUE(gun);
  driver.Steps(3);
  gc->money = 5;
  Camera* map = engine.mainCamera();
  Camera* ui = engine.Find("CameraButton")->GetComponent<Camera>();
  driver.Tap(map->WorldToScreenPoint(gun->position()).xy());
  driver.Steps(40);  // the panel slides in
  EXPECT_EQ(panel->textUpgrade->color, panel->colorTextRefused) << panel->textUpgrade->text;
  EXPECT_FALSE(panel->obj_Refused->activeInHierarchy());
  driver.Tap(ui->WorldToScreenPoint(engine.Find("ButtonUpgrade")->position()).xy());
  driver.Steps(2);
  EXPECT_TRUE(panel->obj_Refused->activeInHierarchy());
  ASSERT_TRUE(SoundManager::instan);
  EXPECT_EQ(test::LastSingle(*SoundManager::instan).name, "refuse");
  EXPECT_EQ(gc->money, 5);
  driver.Steps(70);  // 1.4 s later the pop has gone
  EXPECT_FALSE(panel->obj_Refused->activeInHierarchy());
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// The screenshot's toast shows for 5 s without taking the taps meant for the buy bar under it.
TEST(SimPlayerPaths, TheScreenshotToastLeavesTheBuyBarItsTaps) {
  test::ScratchDir dir;
  const std::string prefs = (dir.dir / "prefs.json").string();
  const auto states = test::StatesOf(test::RunTrace(
      {"--map", "2", "--prefs", prefs, "--script",
       dir.Script("5 button ButtonPause\n5.5 button TakeScreenShot\n6.5 button ButtonPause\n7 buy 2 2.0 2.7\n"),
       "--max-seconds", "9", "--trace", "-"}));
  ASSERT_GE(states.size(), 9u);
  EXPECT_TRUE(states[6]["overlay"]["toast"].get<bool>()) << "the toast shows while the card is dragged";
  ASSERT_EQ(states[8]["towers"].size(), 1u) << "the buy card under the toast took its press";
  EXPECT_EQ(states[8]["towers"][0]["kind"], "FireCrackerSlow");
}

}  // namespace
}  // namespace bm

#include "battle_ui/button_game.h"
#include "battle_ui/tutorial.h"
#include "services/services_fixture.h"

namespace bm {
namespace {

struct NoteBattle {
  test::LocalServices services;
  std::shared_ptr<const GameData> data = std::make_shared<const GameData>(LoadGameData(DefaultDataDir()));
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  NoteBattle() {
    engine.prefs().SetInt("Map", 2);
    RegisterBattleScenes(engine, data);
    engine.LoadSceneNow("GamePlay");
    driver.Steps(60);  // the bonus video is ready by now
  }
  Camera* Ui() { return engine.Find("CameraButton")->GetComponent<Camera>(); }
  Vec2 PixelOf(const std::string& name) { return Ui()->WorldToScreenPoint(engine.Find(name)->position()).xy(); }
};

// The bonus note sits beside the gear, clear of the map's middle, fades after 5 s and leaves a dot
// on the gear; a first tap on the gear itself keeps the panel's own bonus note.
TEST(SimPlayerPaths, TheBonusNoteSitsBesideTheGearAndFades) {
  {
    NoteBattle b;
    TutorialVideo* notes = TutorialVideo::instan;
    ASSERT_TRUE(notes && notes->obj_NoteSetting && notes->obj_DotSetting);
    b.driver.Tap({300, 300});  // a first tap on the map
    b.driver.Steps(2);
    ASSERT_TRUE(notes->obj_NoteSetting->activeInHierarchy());
    const Vec2 note = b.PixelOf("NoteSetting"), gear = b.PixelOf("ButtonSetting");
    EXPECT_LT(Vec2::Distance(note, gear), 220) << "beside the gear";
    EXPECT_GT(note.x, b.engine.screenSize.x * 0.65f) << "not over the map's middle";
    EXPECT_TRUE(notes->obj_DotSetting->activeInHierarchy());
    b.driver.Steps(static_cast<int>(TutorialVideo::kNoteSettingSeconds * 50) + 5);
    EXPECT_FALSE(notes->obj_NoteSetting->activeInHierarchy());
    EXPECT_TRUE(notes->obj_DotSetting->activeInHierarchy()) << "the dot keeps the news";
  }
  {
    NoteBattle b;
    b.driver.Tap(b.PixelOf("ButtonSetting"));
    b.driver.Steps(2);
    ASSERT_TRUE(ButtonGame::instan && ButtonGame::instan->isSetting);
    TutorialVideo* notes = TutorialVideo::instan;
    EXPECT_TRUE(notes->obj_NoteGetMoney->activeInHierarchy() || notes->obj_NoteGetHelth->activeInHierarchy())
        << "the panel's own bonus note";
    EXPECT_FALSE(notes->obj_NoteSetting->activeInHierarchy());
  }
}

}  // namespace
}  // namespace bm

#include "battle/enemy_move_controller.h"
#include "enemies/enemy.h"

namespace bm {
namespace {

std::vector<nlohmann::json> MenuStates(const std::string& script, double seconds) {
  test::ScratchDir dir;
  return test::StatesOf(test::RunTrace({"--scene", "menu", "--script", dir.Script(script), "--max-seconds", std::to_string(seconds), "--trace", "-"}));
}

// The map list's smaller faults: a release that reports a last twitch still flings; a drag thrown
// to 1e37 world units leaves the list where it can still be tapped.
TEST(SimPlayerPaths, TheMapListFlingsAndSurvivesAWildDrag) {
  const auto flung = MenuStates("1 button ButtonPlay\n3 drag 2 0 -4 0\n", 6);
  const double before = flung.at(2)["menu"]["listX"], after = flung.at(5)["menu"]["listX"];
  EXPECT_LT(after, before - 6 - 3) << "the list goes on past the drag's own 6 units";
  const auto wild = MenuStates("1 button ButtonPlay\n3 drag 0 0 1e37 0\n5 button 1\n", 8);
  ASSERT_TRUE(wild.at(3)["menu"]["listX"].is_number()) << "the list's place is a number";
  EXPECT_EQ(wild.back()["scene"], "GamePlay") << "map 1 can still be chosen";
}

// The target pin on a lower-row map stays clear of the stars of the map above it.
TEST(SimPlayerPaths, TheTargetPinLeavesTheStarsAboveInSight) {
  Log::SetEchoToStderr(false);
  auto data = std::make_shared<const GameData>(LoadGameData(DefaultDataDir()));
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  engine.prefs().SetInt("MapMax", 2);  // map 2, in the lower row under map 1, is the target
  engine.prefs().SetInt("NumberStar1", 3);
  ButtonSceneBegin::isBackFromGamePlay = true;
  RegisterMenuScenes(engine, data);
  engine.LoadSceneNow("Menu");
  driver.Steps(120);
  ButtonSceneBegin::isBackFromGamePlay = false;
  SceneObject* arrow = engine.Find("Arrow");
  SceneObject* list = engine.Find("MapList");
  ASSERT_TRUE(arrow && list && list->Find("1"));
  SceneObject* stars = list->Find("1")->Find("Star");
  ASSERT_TRUE(stars);
  const auto* pin = arrow->GetComponent<SpriteRenderer>();
  const auto* row = stars->GetComponent<SpriteRenderer>();
  const Vec3 p = arrow->position(), s = stars->position();
  const float bob = 0.1f;  // the pin's bob upwards
  const bool apart = p.y + pin->size.y / 2 + bob < s.y - row->size.y / 2 || std::fabs(p.x - s.x) > (pin->size.x + row->size.x) / 2;
  EXPECT_TRUE(apart) << "pin at " << p.x << ", " << p.y << "; stars at " << s.x << ", " << s.y;
  Log::SetEchoToStderr(true);
}

// A hit enemy's health bar stays level above it while the vehicle turns along the road.
TEST(SimPlayerPaths, HealthBarsStayUpright) {
  test::Battle battle(test::BattleSetup{.map = 2});
  HeadlessDriver& driver = battle.driver;
  ASSERT_TRUE(EnemyMoveController::instan);
  EnemyMoveController::instan->CallWave(0);
  Enemy* hit = nullptr;
  float turned = 0, worst = 0, first = 0;
  for (int f = 0; f < 50 * 60 && turned < 60; ++f) {
    driver.Step();
    EnemyMoveController* w = EnemyMoveController::instan;
    if (!hit && w->enemyObjects && w->enemyObjects->ChildCount() > 0) {
      hit = w->enemyObjects->GetChild(0)->GetComponent<Enemy>();
      if (hit) hit->LossHeartEnemy(1);
      if (hit) first = hit->object().angle();
    }
    if (!hit || !hit->heartObject || !hit->heartObject->activeInHierarchy()) continue;
    turned = std::max(turned, std::fabs(hit->object().angle() - first));
    const Vec3 bar = hit->heartObject->position() - hit->object().position();
    worst = std::max({worst, std::fabs(std::remainder(hit->heartObject->angle(), 360.0f)), std::fabs(bar.x) * 100});
  }
  EXPECT_GE(turned, 30) << "the enemy turned along its road";
  EXPECT_LT(worst, 1.0f) << "the bar's angle (degrees) and sideways offset (hundredths of a unit)";
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm
