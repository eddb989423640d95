// brakmoor-wavegen: reads the game's enemy and tower data, runs the wave generator with the
// designer's inputs and a seed, prints the text form and, on request, writes the map file's waves.
#include "tools/wavegen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>

#include "battle/creat_map.h"
#include "battle/wave_text.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "scenes/game_data.h"
#include "scenes/tower_data.h"
#include "tools/map_waves_file.h"
#include "engine/data_reader.h"

namespace bm {
namespace {

// Turns the options into one generated wave list, prints it and can put it into the map's file.
// ParseOptions fills the generator's inputs directly, ApplyGameData lays the game's prices and
// enemy values over its tables, and RunWavegen then loads the map, seeds the random draws and
// starts the generator. The map has to be read before the inputs are checked, because it supplies
// the default money and, for --append, the waves to start from. Wave text goes to `out` and
// messages to `err`; the exit status is 2 for bad options or data and 1 when generating or writing
// is refused.
const char* kUsage =
    "usage: brakmoor-wavegen [options]\n"
    "Generates the wave list of one map: a simulated player starts with some money, buys towers\n"
    "at random, upgrades them with what the enemies of earlier waves paid, and every wave draws\n"
    "random enemies until their health matches the towers' fire power. Prints the list's text\n"
    "form (\"Wave1\", then kind:count:spacing lines) and the debug line \"Text: \" + text.\n"
    "  --mapIndex N         the map the waves are for: data/maps/mapNN.json (default 1)\n"
    "  --waveMax N          waves to generate, 1 to 200 (default 20); waves that draw no enemy\n"
    "                       are left out, so a list can be shorter\n"
    "  --moneyStart N       the simulated player's starting money (default: the map's setMoney,\n"
    "                       else 120); below 20 no tower is bought and every wave is empty\n"
    "  --difficleIndex N    enemy-drawing passes per wave, 0 to 100 (default 1); each pass fills\n"
    "                       the towers' fire power once, waves 13 on add 3, 17 on 6, 19 on 10\n"
    "  --numberSortEnemy N  use enemy kinds 1 to N only, 1 to 17 (default 17)\n"
    "  --seed S             seed of the random draws (default 1): a seed gives the same list\n"
    "  --data DIR           the data folder (default: the project's data/); enemy health and\n"
    "                       money come from DIR/enemies.json, tower prices from DIR/towers.json\n"
    "  --write              replace the map file's \"waves\" with the generated list, keeping the\n"
    "                       rest of the file as it is (the file must load afterwards)\n"
    "  --append             like --write, but the generated waves follow the map's own\n"
    "  --tables             print the tower and enemy tables the generator uses, then stop\n"
    "  --help               this text\n"
    "A map's \"waves\" may also be written as one text-form string, e.g. \"Wave1\\n1:6:1\\n2:1:1.4\\n\".\n";

// The generator itself holds most option values, so its own defaults apply where an option is not
// given. moneyGiven records that --moneyStart was used, since no amount could tell that reliably.
struct Options {
  CreatMap gen;
  bool moneyGiven = false;
  unsigned long long seed = 1;
  std::string dataDir;
  bool write = false;
  bool append = false;
  bool tables = false;
  bool help = false;
};

// The whole text must be used up, so "12x" is refused, and so are "+5" and a number too large for
// an int.
bool ParseInt(const std::string& text, int& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && ptr == text.data() + text.size() && !text.empty();
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like and moves i past it, so the loop does not
    // read it as an option: "--data --write" names a folder "--write". `a` was bound before the
    // step and still names the option in messages.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return error = a + " needs a value", false;
      v = args[++i];
      return true;
    };
    auto number = [&](int& n) {
      std::string v;
      if (!value(v)) return false;
      if (!ParseInt(v, n)) return error = a + " needs a whole number, not '" + v + "'", false;
      return true;
    };
    if (a == "--mapIndex") {
      if (!number(o.gen.mapIndex)) return false;
    } else if (a == "--waveMax") {
      if (!number(o.gen.waveMax)) return false;
    } else if (a == "--moneyStart") {
      if (!number(o.gen.moneyStart)) return false;
      o.moneyGiven = true;
    } else if (a == "--difficleIndex") {
      if (!number(o.gen.difficleIndex)) return false;
    } else if (a == "--numberSortEnemy") {
      if (!number(o.gen.numberSortEnemy)) return false;
    } else if (a == "--seed") {
      std::string v;
      if (!value(v)) return false;
      // The seed is unsigned, so from_chars accepts no minus sign and "-1" is refused.
      auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), o.seed);
      if (ec != std::errc{} || ptr != v.data() + v.size() || v.empty())
        return error = "--seed needs a whole number, not '" + v + "'", false;
    } else if (a == "--data") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--write") {
      o.write = true;
    } else if (a == "--append") {
      // --append implies --write; later code relies on this when it uses the map's waves.
      o.write = o.append = true;
    } else if (a == "--tables") {
      o.tables = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after --help, so a wrong option behind it is still reported as an error.
      o.help = true;
    } else {
      return error = "unknown option '" + a + "' (brakmoor-wavegen --help lists them)", false;
    }
  }
  return true;
}


// The game's own values where it holds them: tower prices (towers.json), enemy health and money
// (enemies.json). Fire power and spacing belong to the generator alone.
const char* GameTowerKind(const std::string& rowName) {
  // Links the row names of the generator's table to the kinds in the tower data. A new tower row
  // needs a line here to get the game's price.
  if (rowName == "FireNormal") return "FireCrackerNormal";
  if (rowName == "FireLaze") return "FireCrackerLaze";
  if (rowName == "FireRocket") return "FireCrackerRocket";
  if (rowName == "FireBurn") return "FireCrackerBurnFire";
  if (rowName == "FireLight") return "FireCrackerLightning";
  return "";
}

void ApplyGameData(CreatMap& gen, const GameData& data, const TowerData& towers) {
  // Starts from the generator's full table, so a row without a matching kind or price entry keeps
  // the price it has there.
  gen.fireCreacker = CreatMap::TowerTable();
  // What the game charges to reach a level: placing pays entry 0 for level 1, and the upgrade into
  // level n (from level index n - 2) pays entry n - 2, so minigun rows read 20, 20, 40, 80, 160.
  for (FireCreackerParameter& row : gen.fireCreacker) {
    // Level 1 needs its own case: 1 - 2 is negative and would turn into a huge index when cast to
    // size_t. Levels 1 and 2 both use entry 0, and level 5 uses entry 3.
    const size_t entry = row.level <= 1 ? 0 : static_cast<size_t>(row.level - 2);
    if (const TowerKindData* k = towers.Find(GameTowerKind(row.name)); k && row.level >= 1 && entry < k->moneyUpEachLevel.size())
      row.moneyBuy = k->moneyUpEachLevel[entry];
  }
  std::vector<Enemy1> table = CreatMap::EnemyTable();
  gen.enemy.clear();
  // Stops at the shorter of the two tables, so each enemy has both a generator row and game data
  // behind it. Rows are matched by position, which means the order in both must agree.
  for (size_t i = 0; i < table.size() && i < data.enemies.size(); ++i) {
    Enemy1 e = table[i];
    // The cast drops the fraction: a health of 12.9 counts as 12 for the generator.
    e.heart = static_cast<int>(data.enemies[i].heart);
    e.moneyDied = data.enemies[i].getMoney;
    gen.enemy.push_back(e);
  }
}

void PrintTables(const CreatMap& gen, std::ostream& out) {
  out << "towers (name level fireHearted moneyBuy):\n";
  for (const FireCreackerParameter& r : gen.fireCreacker)
    out << "  " << r.name << " " << r.level << " " << r.fireHearted << " " << r.moneyBuy << "\n";
  out << "enemies (index heart moneyDied timeAppear):\n";
  for (const Enemy1& e : gen.enemy)
    out << "  " << e.index << " " << e.heart << " " << e.moneyDied << " " << ShortestReal(e.timeAppear) << "\n";
}

std::string MapFile(const std::string& dataDir, int index) {
  char name[32];
  // Pads to two digits, so index 7 gives "/maps/map07.json". The buffer holds the name for any
  // int, as the longest takes 25 characters and the closing zero.
  std::snprintf(name, sizeof name, "/maps/map%02d.json", index);
  return dataDir + name;
}

}  // namespace

int RunWavegen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  std::string error;
  if (!ParseOptions(args, o, error)) {
    err << "brakmoor-wavegen: " << error << "\n";
    return 2;
  }
  // Answered before any data is loaded, so the help text shows even when the data folder is
  // broken.
  if (o.help) {
    out << kUsage;
    return 0;
  }
  const std::string dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  const GameData data = LoadGameData(dir);
  if (!data.enemiesError.empty()) {
    err << "brakmoor-wavegen: " << data.enemiesError << "\n";
    return 2;
  }
  std::optional<TowerData> towers = LoadTowerData(dir, error);
  if (!towers) {
    err << "brakmoor-wavegen: " << error << "\n";
    return 2;
  }
  CreatMap& gen = o.gen;
  ApplyGameData(gen, data, *towers);
  // The tables depend on enemy and tower data alone, so they are printed before the map is looked
  // for.
  if (o.tables) {
    PrintTables(gen, out);
    return 0;
  }

  // The map file, read as the game reads it: its starting money is the default, and --write needs
  // it to load before and after. A map the game would refuse is refused here too, with its message;
  // only a map that does not exist is passed over, when neither its money nor its file is needed.
  const std::string file = MapFile(dir, gen.mapIndex);
  bool missing = false;
  std::optional<std::string> mapText;
  if (gen.mapIndex >= 1 && gen.mapIndex <= 99) mapText = ReadDataFile(file, error, &missing);
  else error = file + ": (root): there is no such map (maps are numbered 1 to 99)", missing = true;
  std::optional<MapData> map;
  if (mapText) map = ParseMap(*mapText, file, gen.mapIndex, static_cast<int>(data.enemies.size()), error);
  // Later lines rely on this test. Once it is passed, `map` holds a value whenever --write is set
  // or no money was given, which is what makes the uses of map-> and *mapText below valid. A
  // missing map gets through only with --moneyStart and without --write; a map that exists but
  // does not parse stops the run in each case.
  if (!map && (o.write || !missing || !o.moneyGiven)) {
    err << "brakmoor-wavegen: " << error << "\n";
    return 2;
  }
  if (!o.moneyGiven) gen.moneyStart = map->setMoney;
  // The map's own waves are put in before Start runs, so the generated ones come after them.
  if (o.append) gen.dataMap = map->waves;

  error = gen.CheckInputs();
  if (!error.empty()) {
    err << "brakmoor-wavegen: " << error << "\n";
    return 2;
  }
  // Seeded right before Start, so the draws depend on the seed and the inputs and not on anything
  // done earlier in the process.
  Random::Seed(o.seed);
  if (!gen.Start(error)) {
    err << "brakmoor-wavegen: refused: " << error << "\n";
    return 1;
  }
  // Printed before any attempt to write, so the list is not lost if the file is then refused.
  out << gen.textWaves;
  if (!o.write) return 0;

  if (gen.dataMap.parameterMap.empty()) {
    err << "brakmoor-wavegen: no wave drew an enemy (moneyStart " << gen.moneyStart
        << " buys no tower below 20); " << file << " is left as it was\n";
    return 1;
  }
  // A file its owner made read-only stays as it is; a written one keeps its permission bits.
  struct stat st {};
  // Both tests are needed: access alone succeeds for the superuser even when no write bit is set,
  // and the bits alone do not tell whether this user may write. The same stat result gives the
  // permission bits for the write below.
  if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0) {
    err << "brakmoor-wavegen: " << file << " is read-only; it is left as it was\n";
    return 1;
  }
  std::string newText;
  // Works on the text read at the start, so the rest of the map stays as its owner laid it out.
  if (!ReplaceMapWaves(*mapText, gen.dataMap, newText, error)) {
    err << "brakmoor-wavegen: " << file << ": " << error << "\n";
    return 1;
  }
  // The written file must load as the game reads it; otherwise it is left alone.
  if (newText.size() > kMaxDataFileBytes) {
    err << "brakmoor-wavegen: the new waves would not load, " << file << " is left as it was: " << file
        << ": (root): larger than " << kMaxDataFileBytes << " bytes\n";
    return 1;
  }
  // Only success matters and the parsed map is dropped. The enemy count is the same as for the
  // first load, so the new waves are held to the same rule.
  if (!ParseMap(newText, file, gen.mapIndex, static_cast<int>(data.enemies.size()), error)) {
    err << "brakmoor-wavegen: the new waves would not load, " << file << " is left as it was: " << error << "\n";
    return 1;
  }
  // Comes last, after each check has passed, so a refusal above leaves the file untouched.
  if (!WriteFileAtomically(file, newText, error, static_cast<unsigned>(st.st_mode))) {
    err << "brakmoor-wavegen: " << error << "\n";
    return 1;
  }
  // Sent to `err` so that `out` carries nothing but the wave text and can be piped on. The count
  // is of all waves in the list that was written, with --append the map's earlier ones too.
  err << "brakmoor-wavegen: wrote " << gen.dataMap.parameterMap.size() << " waves to " << file << "\n";
  return 0;
}

}  // namespace bm
