// brakmoor-wavegen end to end: a written map keeps the rest of its file, loads, and a battle on it
// plays to an end; refused lists leave the file alone; bad input exits with 2.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "scenes/game_data.h"
#include "tools/map_waves_file.h"
#include "tools/sim.h"
#include "tools/wavegen.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Drives the wave generator in process through RunWavegen's argument list, output streams and
// return code. Each fixture test works on its own copy of the data folder, made in SetUp and
// deleted in TearDown, so a map can be rewritten, broken or replaced freely. The map is then
// compared as text, parsed again with ParseMap or played by RunSim. The last test needs no folder
// and calls ReplaceMapWaves on a string in memory. ReadText opens files in binary mode, so these
// comparisons see line ends exactly as stored.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of the project's data folder to write maps into.
struct WavegenTest : ::testing::Test {
  // The process id and the test name keep tests that run at the same time out of each other's
  // folder. dir must stay declared before map2, whose initializer uses it.
  fs::path dir = fs::temp_directory_path() / ("brakmoor-wavegen-test-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path map2 = dir / "data/maps/map02.json";
  void SetUp() override {
    // A killed run can leave a folder of the same name, and fs::copy without an overwrite option
    // fails on files that already exist. Removing a path that does not exist is no error.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(DefaultDataDir(), dir / "data", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Adds --data to every call, so the generator works on the copy and not on the project's own
  // maps. args is taken by value because the case tables pass const lists that must not grow.
  int Run(std::vector<std::string> args, std::string& out, std::string& err) {
    args.insert(args.end(), {"--data", (dir / "data").string()});
    std::ostringstream o, e;
    int rc = RunWavegen(args, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
};

TEST_F(WavegenTest, WriteReplacesOnlyTheWavesAndTheBattlePlaysToAnEnd) {
  // The shipped maps end with their waves: this one has them first, so bytes on both sides are checked.
  {
    // ordered_json keeps the keys in file order; plain json would sort them, and the waves would
    // not stay first.
    auto j = nlohmann::ordered_json::parse(ReadText(map2));
    nlohmann::ordered_json reordered = {{"waves", j["waves"]}};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "waves") reordered[it.key()] = it.value();
    std::ofstream(map2, std::ios::trunc) << reordered.dump(2) << "\n";
  }
  const std::string before = ReadText(map2);
  // dump(2) indents top-level keys by two spaces and nested ones by more, so a newline, two spaces
  // and the quoted name cannot match a nested key of the same name.
  const std::string nextKey = "\n  \"" + nlohmann::ordered_json::parse(before).begin().operator++().key() + "\":";
  std::string out, err;
  ASSERT_EQ(Run({"--mapIndex", "2", "--waveMax", "6", "--moneyStart", "200", "--difficleIndex", "2", "--seed", "3", "--write"},
                out, err), 0) << err;
  // rfind with position 0 tries a match only at the start of the text, which makes it a prefix
  // test.
  EXPECT_EQ(out.rfind("Wave1\n", 0), 0u) << out;
  const std::string after = ReadText(map2);

  // Every byte before the waves and after them is as it was.
  const size_t at = before.find("\"waves\":");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(after.substr(0, at), before.substr(0, at));
  // The new waves can be longer or shorter than the old ones, so the key after them is looked up
  // in each text separately.
  const size_t restBefore = before.find(nextKey), restAfter = after.find(nextKey);
  ASSERT_NE(restBefore, std::string::npos) << nextKey;
  ASSERT_NE(restAfter, std::string::npos) << nextKey;
  EXPECT_GT(before.size() - restBefore, 1000u) << "most of the map follows its waves";
  EXPECT_EQ(after.substr(restAfter - 1), before.substr(restBefore - 1)) << "from the comma after the waves to the end";
  auto a = nlohmann::ordered_json::parse(before), b = nlohmann::ordered_json::parse(after);
  a.erase("waves");
  b.erase("waves");
  EXPECT_EQ(a, b);
  for (const auto& e : fs::directory_iterator(map2.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "a temp file is left: " << e.path();

  // The file loads with the printed waves.
  std::string error;
  // m is used again after the battle, where its wave count is compared with the last state in the
  // trace.
  auto m = ParseMap(after, map2.string(), 2, 17, error);
  ASSERT_TRUE(m) << error;
  std::string reread;
  auto printed = nlohmann::ordered_json::parse(after)["waves"];
  EXPECT_EQ(printed.size(), m->waves.parameterMap.size());
  EXPECT_NE(after.find("\n    [\n      {\n        \"kind\": "), std::string::npos) << "laid out as the other maps";

  // A battle on it, no towers, runs to its end.
  const std::string prefs = (dir / "prefs.json").string();
  // The temporary stream closes at the end of this statement, so the script is on disk before
  // RunSim opens it.
  std::ofstream(dir / "go.script") << "0 wave\n";
  std::ostringstream trace, simErr;
  ASSERT_EQ(RunSim({"--map", "2", "--seed", "1", "--data", (dir / "data").string(), "--prefs", prefs, "--script",
                    (dir / "go.script").string(), "--until", "end", "--trace", "-"},
                   trace, simErr),
            0) << simErr.str();
  nlohmann::json last;
  std::istringstream lines(trace.str());
  // Lines without a state are skipped, so last ends as the final state reported. If no line had
  // one, last stays null and the isEndGame check below fails.
  for (std::string l; std::getline(lines, l);)
    if (auto j = nlohmann::json::parse(l); j.contains("state")) last = j["state"];
  EXPECT_EQ(last["isEndGame"], true) << last.dump();
  EXPECT_NE(last["wave"].get<std::string>().find(std::to_string(m->waves.parameterMap.size())), std::string::npos) << last.dump();
}

TEST_F(WavegenTest, AppendKeepsTheMapsOwnWavesFirst) {
  std::string error;
  // Parsed before Run, because --append rewrites this same file even though --write is not given.
  auto own = ParseMap(ReadText(map2), map2.string(), 2, 17, error);
  ASSERT_TRUE(own);
  std::string out, err;
  ASSERT_EQ(Run({"--mapIndex", "2", "--waveMax", "3", "--moneyStart", "150", "--seed", "9", "--append"}, out, err), 0) << err;
  auto m = ParseMap(ReadText(map2), map2.string(), 2, 17, error);
  ASSERT_TRUE(m) << error;
  // Strictly longer: a run that appended nothing, or that replaced the list with one of the same
  // length, fails here.
  ASSERT_GT(m->waves.parameterMap.size(), own->waves.parameterMap.size());
  EXPECT_EQ(m->waves.parameterMap[0].lisEnemySortInWave.size(), own->waves.parameterMap[0].lisEnemySortInWave.size());
}

TEST_F(WavegenTest, RefusalsLeaveTheFileAsItWas) {
  // The map is not restored between cases, so the one comparison after the loop covers all of
  // them.
  const std::string before = ReadText(map2);
  struct Case {
    std::vector<std::string> args;
    // 1 where the generated waves are refused, 2 where an option or the map file is.
    int rc;
    std::string fragment;
  } cases[] = {
      {{"--mapIndex", "2", "--moneyStart", "10", "--write"}, 1, "no wave drew an enemy"},
      {{"--mapIndex", "2", "--moneyStart", "100000", "--waveMax", "40", "--difficleIndex", "100", "--write"}, 1,
       "the pool holds at most 500"},
      {{"--mapIndex", "2", "--numberSortEnemy", "18", "--write"}, 2, "numberSortEnemy must be from 1 to 17"},
      {{"--mapIndex", "42", "--write"}, 2, "map42.json: (root): cannot open the file"},
      {{"--waveMax", "x"}, 2, "--waveMax needs a whole number"},
      {{"--seed", "-"}, 2, "--seed needs a whole number"},
      {{"--bogus"}, 2, "unknown option"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), c.rc) << c.fragment;
    EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
  }
  EXPECT_EQ(ReadText(map2), before);
}

// The map is read as the game reads it and written back the way it was: its mode, its line ends;
// what the game would refuse is refused with the game's message, and a read-only map stays as it is.
TEST_F(WavegenTest, TheMapFileIsReadAsTheGameReadsItAndKeepsItsModeAndLineEnds) {
  const std::string original = ReadText(map2);
  auto mode = [&] { return fs::status(map2).permissions() & fs::perms::mask; };
  const std::vector<std::string> write = {"--mapIndex", "2", "--waveMax", "4", "--moneyStart", "200", "--write"};
  struct Case {
    const char* name;
    // Runs after the original map has been put back and before the generator starts.
    std::function<void()> prepare;
    std::vector<std::string> args;
    int rc;
    std::string fragment;
    // Runs after the generator; null where the exit code and the message are all there is to
    // check.
    std::function<void()> check;
  } cases[] = {
      {"a map of mode 0644", [&] { fs::permissions(map2, fs::perms(0644)); }, write, 0, "wrote 4 waves",
       [&] { EXPECT_EQ(mode(), fs::perms(0644)); }},
      {"a read-only map", [&] { fs::permissions(map2, fs::perms(0444)); }, write, 1, "map02.json is read-only; it is left as it was",
       [&] {
         EXPECT_EQ(ReadText(map2), original);
         EXPECT_EQ(mode(), fs::perms(0444));
       }},
      {"a map of CRLF lines",
       [&] {
         std::string crlf;
         // Turns "a\nb" into "a\r\nb". The file is then written in binary mode so that the bytes
         // arrive unchanged.
         for (char c : original) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         std::ofstream(map2, std::ios::binary | std::ios::trunc) << crlf;
       },
       write, 0, "wrote 4 waves",
       [&] {
         const std::string text = ReadText(map2);
         size_t bare = 0;
         // Counts newlines with no carriage return before them: "a\r\nb\n" gives 1. The test for i
         // == 0 comes first and keeps text[i - 1] inside the string.
         for (size_t i = 0; i < text.size(); ++i) bare += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
         EXPECT_EQ(bare, 0u) << "every line ends with CRLF";
         EXPECT_NE(text, original);
       }},
      {"a broken map, printing only", [&] { std::ofstream(map2, std::ios::trunc) << "{\"helth\": "; }, {"--mapIndex", "2"}, 2,
       "map02.json: (root): not JSON", nullptr},
      {"a FIFO for a map",
       [&] {
         // mkfifo fails if the path exists. Nothing ever writes to this FIFO, so a blocking open
         // for reading would hang the test; the tool has to check the file type first.
         fs::remove(map2);
         ASSERT_EQ(::mkfifo(map2.c_str(), 0644), 0);
       },
       write, 2, "map02.json: (root): not a regular file", nullptr},
      {"a map above the game's 4 MiB", [&] { std::ofstream(map2, std::ios::app) << std::string(5 << 20, ' '); }, write, 2,
       "map02.json: (root): larger than 4194304 bytes", [&] { EXPECT_GT(fs::file_size(map2), 5u << 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left a read-only file or a FIFO here. Writing to either would fail
    // or block, while removing it needs only rights on the folder.
    fs::remove(map2);
    std::ofstream(map2, std::ios::binary) << original;
    c.prepare();
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), c.rc) << err;
    EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
    if (c.check) c.check();
  }
}

TEST_F(WavegenTest, HelpExplainsEveryInput) {
  std::string out, err;
  ASSERT_EQ(Run({"--help"}, out, err), 0);
  for (const char* option : {"--mapIndex", "--waveMax", "--moneyStart", "--difficleIndex", "--numberSortEnemy", "--seed",
                             "--data", "--write", "--append", "--tables"})
    EXPECT_NE(out.find(option), std::string::npos) << option;
}

TEST(MapWavesFileTest, TheSpliceFindsOnlyTheTopLevelWaves) {
  // Three traps for a plain text search: "waves" as a value, "waves" as a nested key, and a string
  // holding closing brackets after the real list.
  const std::string text = "{\"name\": \"waves\", \"x\": {\"waves\": 1},\n  \"waves\": [[{\"kind\": 1, \"count\": 2}]], \"tail\": \"]}\"}";
  CrateDataMap w{{LisParaInWave{{{2, 5, 1.4f}}}}};
  std::string out, error;
  ASSERT_TRUE(ReplaceMapWaves(text, w, out, error)) << error;
  auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["name"], "waves");
  EXPECT_EQ(j["x"]["waves"], 1);
  EXPECT_EQ(j["tail"], "]}");
  EXPECT_EQ(j["waves"][0][0]["kind"], 2);
  // 1.4f widened to double is about 1.39999998, so this fails if the float is written out with all
  // of its double digits.
  EXPECT_NE(out.find("\"spacing\": 1.4\n"), std::string::npos) << out;
  EXPECT_FALSE(ReplaceMapWaves("{\"name\": 1}", w, out, error));
  EXPECT_EQ(error, "has no top-level \"waves\" to replace");
  EXPECT_FALSE(ReplaceMapWaves("{\"waves\": [", w, out, error));
}

}  // namespace
}  // namespace bm
