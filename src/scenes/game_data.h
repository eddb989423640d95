// The designer data of a battle, loaded and validated from data/: enemy kinds and maps.
// A broken file is refused with a message naming the file, the JSON path and the reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "battle/wave_data.h"
#include "engine/camera.h"
#include "engine/math.h"

namespace bm {

// One enemy kind (data/enemies.json, "enemies": [...], kinds 1..N in order).
struct EnemyKindData {
  int kind = 1;
  std::string name;          // shown to designers and used for the sprite: "enemy_<kind>"
  float heart = 50;
  int getMoney = 2;
  float speedMove = 4;
  float speedRotation = 6;
  bool isBoat = false;
  float timeWaiteBoat = 0;
  float timeBurn = 3;
  Vec3 posShadow{0.06f, 0.06f, 0};
  float size = 0.4f;         // body diameter in world units (collider and sprite)
  Color color{1, 1, 1, 1};   // body tint
};

struct RoadData {
  std::vector<Vec2> points;  // control points, at least 2
  bool water = false;        // a water road: drawn as a river; boats use it
};

// Placeable land and tunnels are boxes (centre, size, angle) or circles (centre, radius).
struct AreaData {
  bool circle = false;
  Vec2 center;
  Vec2 size{1, 1};
  float radius = 0.5f;
  float angle = 0;           // degrees, counter-clockwise (boxes only)
};

// Where the first map's tutorial looks: tower requests watch around `position`; the air-strike
// lesson watches watch[2] (the marker the hand's drag demonstration ends over).
struct TutorialData {
  Vec2 position{0, 0};
  std::vector<Vec2> watch;
  float radiusCheckEnemy = 1.5f;
  float speedMoveHand = 5;  // units per frame x 100
  // The one-line caption drawn beside each hand, by what it asks for.
  struct Captions {
    std::string place = "Drag the minigun onto the ground";
    std::string tapTower = "Tap your minigun";
    std::string upgrade = "Upgrade it";
    std::string hellFire = "Fire its hell fire";
    std::string weakest = "Make it shoot the weakest";
    std::string airStrike = "Drop the air strike on the road";
  } captions;
};

// The road decorations of a map ("decorations", optional): direction arrows along every road
// group, and pictures sent once along a road.
struct RoadArrowData {
  int numberRowInOneRoad = 3;  // arrows per road group; 0: none
  int speedMove = 6;           // road points per step
  float speedRotation = 8;
};

struct RoadMoverData {
  std::string sprite;      // the picture, facing +x
  int count = 1;           // copies, each on its own random road and delay
  float speedMove = 1;     // 1 or more: points per frame; below 1: 0.01 / speed seconds per point
  float speedRotate = 6;
  float scale = 1;         // of the picture, drawn at 100 pixels per world unit
  bool water = false;      // a boat: it runs on water roads; any other mover runs on land roads
};

struct DecorationData {
  RoadArrowData arrows;
  std::vector<RoadMoverData> movers;
};

struct MapData {
  int index = 0;             // the map number, 1-based
  std::string file;          // the file it was read from
  std::string name;
  std::string ground = "grass";  // grass, sand, snow
  Vec2 size{13.66f, 10.24f};
  int setMoney = 120;
  float timeEndGame = 2;
  bool isTurnAutomatic = true;
  int numberRoadRandom = 4;
  float widthRoad = 0.12f;
  int helth = 30;
  float enemyHealth = 1;  // how tough the map's enemies are: each kind's health is multiplied by it
  std::vector<RoadData> roads;     // each road a group
  std::vector<AreaData> land;      // where towers may stand
  std::vector<AreaData> tunnels;   // "Subway" triggers
  std::vector<Vec2> spots;         // the help hand's suggested tower spots, in order
  std::optional<TutorialData> tutorial;  // the lessons' markers; only the first map uses them
  CrateDataMap waves;
  DecorationData decorations;
};

// Map files are numbered map01.json to map999.json.
inline constexpr int kMaxMapFiles = 999;

struct GameData {
  std::string dataDir;  // the folder the data came from (towers and layout are read there too)
  std::vector<EnemyKindData> enemies;
  // maps[i] is map i+1; a map whose file is broken has no value and its error below.
  std::vector<std::optional<MapData>> maps;
  std::vector<std::string> mapErrors;  // same length as maps; empty where the map loaded
  std::string enemiesError;            // empty when data/enemies.json loaded
};

// Reads data/enemies.json and data/maps/map01.json, map02.json, ... (consecutive numbers,
// stopping at the first missing file) from dataDir. Never throws; errors are collected. Bounds of
// the fields above: their families in util/data_reader.h, named where each field is read.
GameData LoadGameData(const std::string& dataDir);

// Parsers for one file's text, for tests and tools; on failure return nothing and set error
// to "<file>: <json path>: <reason>".
std::optional<std::vector<EnemyKindData>> ParseEnemies(const std::string& text, const std::string& file,
                                                       std::string& error);
std::optional<MapData> ParseMap(const std::string& text, const std::string& file, int index, int enemyKinds,
                                std::string& error);

// Distance from p to a land area or tunnel (0 inside); AreaContains allows a margin around it.
float AreaDistance(const AreaData& area, Vec2 p);
bool AreaContains(const AreaData& area, Vec2 p, float margin = 0);

// $BRAKMOOR_DATA when set, else the installed data beside the program, else the project's data/.
std::string DefaultDataDir();

}  // namespace bm
