// Tests for the data-reading kit: what it refuses in every file, and each loader refusing the
// hostile values that once crashed, froze or fooled the game.
#include "engine/data_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "scenes/battle_layout.h"
#include "scenes/game_data.h"
#include "scenes/item_data.h"
#include "scenes/tower_data.h"
#include "services/service_config.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Reads the text against a small set of rules and returns the message, or an empty string when it
// is accepted. The value 1 merely stands for success.
std::string Error(const std::string& text) {
  std::string error;
  auto r = ReadDataText<int>(text, "f.json", error, [](const Json& j) {
    DataObject o(j, "");
    o.Int("n", {0, 10}, 0);
    o.Float("x", {0, 1}, 0);
    if (o.Has("list")) ReadFloats(o.Get("list"), "/list", 0, 8, {0, 1});
    // Asking for a field is what makes it known. The value is not used, so cases can put any shape
    // of JSON under "deep" without tripping the unknown-field check.
    o.Get("deep");
    // Has to come after all the reads above, because it refuses whatever has not been asked for by
    // then, such as "m" in the cases.
    o.RefuseUnknownFields();
    return 1;
  });
  return r ? "" : error;
}

TEST(DataReader, RefusesWhatNoFileMayHold) {
  // 40 arrays inside one another go past the limit of 32 levels. The text is well-formed JSON, so
  // depth alone is the reason to refuse it.
  std::string deep = "{\"deep\": " + std::string(40, '[') + std::string(40, ']') + "}";
  struct Case {
    std::string text, error;
  };
  // An empty error means the text must be accepted; one ending in a space is just the start of the
  // message. The strings with a NUL are given a length, since the text would otherwise end at the
  // NUL. The object before it takes 11 bytes, 0 to 10, so the NUL is reported at byte 11.
  const Case cases[] = {
      {R"({"deep": 0, "n": 1})", ""},
      {R"({"deep": 0, "n": 1, "n": 2})", "f.json: /n: duplicate key \"n\""},
      {R"({"deep": {"a": 1, "b": 2, "a": 3}})", "f.json: /deep/a: duplicate key \"a\""},
      {R"({"deep": [{"a": 1}, {"a": 1, "a": 1}]})", "f.json: /deep/1/a: duplicate key \"a\""},
      {R"({"deep": 0, "x": 1e400})", "f.json: /x: number overflow parsing '1e400'"},
      {R"({"deep": 0, "list": [0, 1, -1e400]})", "f.json: /list/2: number overflow parsing '-1e400'"},
      {R"({"deep": 0, "x": 1.5})", "f.json: /x: must be at least 0 and at most 1, got 1.5"},
      {R"({"deep": 0, "n": 11})", "f.json: /n: must be between 0 and 10, got 11"},
      {R"({"deep": 0, "n": 1e18})", "f.json: /n: must be between 0 and 10, got 1e+18"},
      {R"({"deep": 0, "n": 18446744073709551615})", "f.json: /n: must be between 0 and 10, got 1.84467e+19"},
      {R"({"deep": 0, "n": 0.5})", "f.json: /n: expected an integer, got 0.5"},
      {R"({"deep": 0, "m": 1})", "f.json: /m: unknown field"},
      {deep, "f.json: /deep/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: nested deeper than 32 levels"},
      {"[1]", "f.json: (root): expected an object, got array"},
      {"{\"deep\": \"\xff\"}", "f.json: (root): not JSON: error at byte 11: "},
      {std::string("{\"deep\": 0}\0GARBAGE {{{", 22), "f.json: (root): not JSON: a NUL byte at byte 11 "},
      {std::string("{\"deep\": 0}\n\0", 13), "f.json: (root): not JSON: a NUL byte at byte 12 "},
  };
  for (const Case& c : cases) {
    const std::string error = Error(c.text);
    // The empty check has to come first, because back() may not be called on an empty string.
    if (c.error.empty() || c.error.back() != ' ')
      EXPECT_EQ(error, c.error) << c.text;
    else
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// A scratch folder holding files that are not what their names promise.
class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place with a unique ending, so it needs a writable string, and
    // the folder's real name is known only after the call.
    std::string pattern = (fs::temp_directory_path() / "brakmoor-kit-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The error code overload reports a failed removal without throwing, so cleanup cannot turn
    // into a failure of its own.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Folds both outcomes into one string: "text:" and the content, or the message. The path and the
  // ": " after it are cut off (hence the + 2), as the folder's name differs from run to run.
  std::string Read(const fs::path& p, bool* missing = nullptr) {
    std::string error;
    std::optional<std::string> text = ReadDataFile(p.string(), error, missing);
    return text ? "text:" + *text : error.substr(p.string().size() + 2);
  }
  fs::path dir;
};

TEST_F(DataFileTest, ReadsOnlyRegularFilesOfBoundedSize) {
  std::ofstream(dir / "ok.json") << "{}";
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);  // would block a plain open for ever
  fs::create_symlink("/dev/zero", dir / "zero.json");           // would never end
  fs::create_directory(dir / "folder.json");
  {
    // One byte over the limit. The inner block closes the stream, so the whole file is written
    // before it is read.
    std::ofstream big(dir / "big.json");
    big << std::string(kMaxDataFileBytes + 1, ' ');
  }
  // Starts as true so that the check after a good read proves the flag was really set to false.
  bool missing = true;
  EXPECT_EQ(Read(dir / "ok.json", &missing), "text:{}");
  EXPECT_FALSE(missing);
  EXPECT_EQ(Read(dir / "fifo.json"), "(root): not a regular file");
  EXPECT_EQ(Read(dir / "zero.json"), "(root): not a regular file");
  EXPECT_EQ(Read(dir / "folder.json"), "(root): not a regular file");
  EXPECT_EQ(Read(dir / "big.json"), "(root): larger than 4194304 bytes");
  EXPECT_EQ(Read(dir / "none.json", &missing), "(root): cannot open the file");
  EXPECT_TRUE(missing);
}

TEST_F(DataFileTest, AMapThatCannotBeReadKeepsItsSlotAndTheListGoesOn) {
  const fs::path source = fs::path(BRAKMOOR_SOURCE_DIR) / "data";
  fs::create_directories(dir / "maps");
  fs::copy_file(source / "enemies.json", dir / "enemies.json");
  fs::copy_file(source / "maps" / "map01.json", dir / "maps" / "map01.json");
  // The unreadable map sits between two good ones, so the test shows both that loading goes on
  // after it and that map 3 does not move up into its place.
  ASSERT_EQ(::mkfifo((dir / "maps" / "map02.json").c_str(), 0600), 0);
  fs::copy_file(source / "maps" / "map03.json", dir / "maps" / "map03.json");
  GameData d = LoadGameData(dir.string());
  ASSERT_EQ(d.maps.size(), 3u);
  EXPECT_TRUE(d.maps[0] && d.maps[2]);
  // Errors share the maps' index: slot 1 belongs to map02, and its message carries the full path.
  EXPECT_EQ(d.mapErrors[1], (dir / "maps" / "map02.json").string() + ": (root): not a regular file");
}

// Each loader given one hostile edit of its shipped file: the message it must give.
TEST(DataReader, EveryLoaderRefusesHostileValues) {
  using Loader = std::function<std::string(const std::string&)>;
  auto file = [](const char* name) {
    // Binary mode keeps the bytes exactly as shipped, and the edits below search this text for
    // literal fragments.
    std::ifstream in(fs::path(BRAKMOOR_SOURCE_DIR) / "data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // `e` must stay a reference. The parser fills it while the arguments of this call are being
  // evaluated, and a copy could be taken before that happens.
  auto error = [](auto parsed, const std::string& e) { return parsed ? std::string() : e; };
  const Loader items = [&](const std::string& t) { std::string e; return error(ParseItems(t, "items", e), e); };
  const Loader towers = [&](const std::string& t) { std::string e; return error(ParseTowers(t, "towers", e), e); };
  const Loader enemies = [&](const std::string& t) { std::string e; return error(ParseEnemies(t, "enemies", e), e); };
  const Loader map = [&](const std::string& t) { std::string e; return error(ParseMap(t, "map", 1, 17, e), e); };
  const Loader layout = [&](const std::string& t) { std::string e; return error(ParseLayout(t, "layout", e), e); };
  const Loader config = [&](const std::string& t) { std::string e; return error(ParseServiceConfig(t, "config", e), e); };
  struct Case {
    const char* name;
    const Loader* loader;
    std::string text, from, to, error;
  };
  const std::string kItems = file("items.json"), kTowers = file("towers.json"), kEnemies = file("enemies.json"),
                    kMap = file("maps/map01.json"), kLayout = file("layout.json"), kConfig = file("config.json");
  // The value 1e400 is beyond a double's range, while 1e-46 is a fine double above 0 but smaller
  // than the tiniest float, so it would turn into a speed of 0. The duplicate-key edits leave the
  // text valid JSON, so a parser that quietly kept one of the two values would accept them.
  const Case cases[] = {
      {"double overflow", &items, kItems, "\"radius\": 1.1", "\"radius\": 1e400",
       "items: /bomb/radius: number overflow parsing '1e400'"},
      {"duplicate key", &items, kItems, "\"radius\": 1.1", "\"radius\": 1.1, \"radius\": 9",
       "items: /bomb/radius: duplicate key \"radius\""},
      {"duplicate key", &towers, kTowers, "\"speedRotation\": 720", "\"speedRotation\": 720, \"speedRotation\": 1",
       "towers: /towers/0/speedRotation: duplicate key \"speedRotation\""},
      {"duplicate key", &layout, kLayout, "\"reference\"", "\"panelSpeed\": 5, \"panelSpeed\"",
       "layout: /panelSpeed: duplicate key \"panelSpeed\""},
      {"enemy speed", &enemies, kEnemies, "\"speedMove\": 11", "\"speedMove\": 1e9",
       "enemies: /enemies/0/speedMove: must be above 0 and at most 100, got 1e+09"},
      {"a speed above 0 that a float holds as 0", &enemies, kEnemies, "\"speedMove\": 11", "\"speedMove\": 1e-46",
       "enemies: /enemies/0/speedMove: must be above 0 and at most 100, got 1e-46, which a float holds as 0"},
      {"boat wait", &enemies, kEnemies, "\"timeWaiteBoat\": 1.2", "\"timeWaiteBoat\": 3.4e38",
       "enemies: /enemies/6/timeWaiteBoat: must be at least 0 and at most 600, got 3.4e+38"},
      {"starting health", &map, kMap, "\"helth\": 30", "\"helth\": 1073741825",
       "map: /helth: must be between 1 and 1000000, got 1.07374e+09"},
      {"layout number", &layout, kLayout, "\"panelSpeed\": 20", "\"panelSpeed\": 1e400",
       "layout: /panelSpeed: number overflow parsing '1e400'"},
      {"double overflow", &config, kConfig, "\"bonusSeconds\": 3", "\"bonusSeconds\": 1e400",
       "config: /adverts/bonusSeconds: number overflow parsing '1e400'"},
      {"duplicate key", &config, kConfig, "\"houseCards\": false", "\"houseCards\": false, \"houseCards\": true",
       "config: /adverts/houseCards: duplicate key \"houseCards\""},
  };
  // The NUL is built separately because a plain literal starting with one would give an empty
  // string.
  const std::string kNul = std::string(1, '\0') + "GARBAGE {{{";
  // Here `to` is added to the end of the file and `from` is unused. The expected text stops before
  // the byte number, which depends on the shipped file's length.
  const Case appended[] = {
      {"NUL then garbage", &map, kMap, "", kNul, "map: (root): not JSON: a NUL byte at byte "},
      {"NUL then garbage", &enemies, kEnemies, "", kNul, "enemies: (root): not JSON: a NUL byte at byte "},
      {"NUL then garbage", &config, kConfig, "", kNul, "config: (root): not JSON: a NUL byte at byte "},
  };
  for (const Case& c : appended) {
    // The unedited file must load, so that the refusal after it can be put down to the added
    // bytes.
    EXPECT_EQ((*c.loader)(c.text), "") << c.name;
    const std::string error = (*c.loader)(c.text + c.to);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
  for (const Case& c : cases) {
    std::string text = c.text;
    const size_t at = text.find(c.from);
    // If the shipped data changes and the fragment is gone, the test stops here and names the
    // case. Without this, replace would be called with an invalid position and throw.
    ASSERT_NE(at, std::string::npos) << c.name << ": " << c.from;
    EXPECT_EQ((*c.loader)(text), "") << c.name << ": the shipped file must load";
    // find gives the first match and one place is changed, which is why several of the expected
    // paths point at entry 0.
    text.replace(at, c.from.size(), c.to);
    EXPECT_EQ((*c.loader)(text), c.error) << c.name;
  }
}

TEST(DataReader, ARoadNeedsTwoDistinctPoints) {
  std::ifstream in(fs::path(BRAKMOOR_SOURCE_DIR) / "data" / "maps" / "map01.json");
  const Json good = Json::parse(in);
  // Three equal points, a single point, and two points 0.001 apart. The last pair differs in its
  // numbers but must still count as one point, so distinctness is not plain inequality.
  const char* const roads[] = {"[[1, 1], [1, 1], [1, 1]]", "[[1, 1]]", "[[2, -3], [2, -3.001]]"};
  const char* const errors[] = {"needs at least 2 distinct points (the road has no length)", "needs at least 2 points, has 1",
                                "needs at least 2 distinct points (the road has no length)"};
  for (size_t i = 0; i < 3; ++i) {
    // A fresh copy for each variant. The edited map is turned back into text because ParseMap
    // takes the file's content, not parsed JSON.
    Json j = good;
    j["roads"][0]["points"] = Json::parse(roads[i]);
    std::string error;
    EXPECT_FALSE(ParseMap(j.dump(), "map", 1, 17, error));
    EXPECT_EQ(error, std::string("map: /roads/0/points: ") + errors[i]);
  }
}

}  // namespace
}  // namespace bm
