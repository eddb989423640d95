// Replays: a recorded battle plays again to the same end; a replay stores nothing; the reader's refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "battle/replay_file.h"
#include "tools/sim_fixture.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using test::RunTrace;
using test::ScratchDir;
using test::StatesOf;

// Records battles through the simulator, reads the saved file back and plays it again, then checks
// that both runs agree and that watching left the profile alone. PlayAndRecord supplies the file
// and its trace, and StateHash reduces a trace to one comparable value. The refusal test starts
// from GoodText and damages one detail at a time, while the folder test saves replays directly
// without a battle. Files are written under a ScratchDir, so recordings of different battles do
// not mix.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The trace's state lines, hashed: the whole battle second by second.
size_t StateHash(const std::vector<nlohmann::json>& lines) {
  std::string all;
  // dump() writes object keys in sorted order, so equal states give equal text; the newline keeps
  // neighbouring states apart.
  for (const auto& s : StatesOf(lines)) all += s.dump() + "\n";
  return std::hash<std::string>{}(all);
}

std::string DataDir() { return std::string(BRAKMOOR_SOURCE_DIR) + "/data"; }

// replay stays empty when no file was saved, so check it before reading.
struct Played {
  std::string replay;
  std::vector<nlohmann::json> trace;
};

// Plays a battle through the simulator's input path with a profile, so that it is recorded.
Played PlayAndRecord(const ScratchDir& dir, std::vector<std::string> args) {
  const fs::path profile = dir.dir / "player" / "prefs.json";
  fs::create_directories(profile.parent_path());
  args.insert(args.end(), {"--until", "end", "--trace", "-", "--prefs", profile.string()});
  Played p;
  p.trace = RunTrace(args);
  // Recordings land in a replays folder beside the profile. Exactly one is expected, so each call
  // needs a directory that has not been recorded into before.
  std::vector<std::string> saved = ListReplays((profile.parent_path() / "replays").string());
  EXPECT_EQ(saved.size(), 1u);
  if (!saved.empty()) p.replay = saved.front();
  return p;
}

TEST(Replay, ARecordedBattlePlaysAgainToTheSameEndAndStoresNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* result;
  };
  // This directory holds only the script; each case records into its own run directory, which
  // keeps the count of saved replays at one.
  ScratchDir dir;
  const std::string idle = dir.Script("0.5 wave\n3 tapscreen 427 240\n");
  for (const Case& c : {Case{"the reference bot's three-star win on map 3", {"--map", "3", "--bot", "reference", "--seed", "7"}, "won"},
                        Case{"a scripted loss on map 2", {"--map", "2", "--script", idle}, "lost"}}) {
    SCOPED_TRACE(c.what);
    ScratchDir run;
    Played played = PlayAndRecord(run, c.args);
    ASSERT_FALSE(played.replay.empty());
    std::string error;
    std::optional<Replay> r = ReadReplayFile(played.replay, DataVersion(DataDir()), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->result, c.result);
    const nlohmann::json end = StatesOf(played.trace).back();
    // The result values stored in the file must match the last state of the recorded trace, not
    // just load without error.
    EXPECT_EQ(r->health, end["helth"].get<int>());
    EXPECT_EQ(r->money, end["money"].get<int>());
    EXPECT_EQ(r->stars, r->result == "won" ? 3 : 0);

    // Watched with a profile of its own: the same battle, and the profile and folder stay as they were.
    const fs::path watcher = run.dir / "watcher" / "prefs.json";
    fs::create_directories(watcher.parent_path());
    // The watcher starts with known progress, so anything stored during playback shows up as a
    // difference from the bytes read below.
    std::ofstream(watcher) << "{\"version\": 1, \"values\": {\"MapMax\": {\"int\": 2}}}\n";
    const std::string before = Slurp(watcher);
    std::vector<nlohmann::json> again =
        RunTrace({"--replay", played.replay, "--until", "end", "--trace", "-", "--prefs", watcher.string()});
    const nlohmann::json endAgain = StatesOf(again).back();
    // The hash covers every state but cannot tell where two runs part; the checks after it name
    // the field if the ends differ.
    EXPECT_EQ(StateHash(again), StateHash(played.trace));
    EXPECT_EQ(endAgain["helth"], end["helth"]);
    EXPECT_EQ(endAgain["money"], end["money"]);
    EXPECT_EQ(endAgain["endPanel"]["stars"], end["endPanel"]["stars"]);
    EXPECT_EQ(Slurp(watcher), before);
    // Recording a battle creates this folder beside the profile, so its absence shows that
    // playback was not recorded.
    EXPECT_FALSE(fs::exists(watcher.parent_path() / "replays"));
    EXPECT_FALSE(fs::exists(watcher.parent_path() / "leaderboard.json"));
  }
}

// A valid replay's text to spoil.
std::string GoodText(const std::string& dataVersion) {
  Replay r;
  r.dataVersion = dataVersion;
  r.map = 2;
  r.seed = 5;
  r.prefs = {{"Map", 2}, {"SoundNormal", 1}};
  // The times rise, and the last is written as "2.00 key", which the cut and time-order cases
  // search for. Changing these actions means changing the texts replaced there.
  r.actions = {{1, "press", {"10", "20"}}, {1.02, "move", {"11", "21"}}, {1.04, "release", {"11", "21"}}, {2, "key", {"back"}}};
  return ReplayText(r);
}

TEST(Replay, DamagedHostileOrForeignFilesAreRefusedWithTheReason) {
  ScratchDir dir;
  const std::string version = DataVersion(DataDir());
  // The foreign version in the first case also has 16 characters, so it is refused for its value
  // and not for its length.
  ASSERT_EQ(version.size(), 16u);
  const std::string good = GoodText(version);
  std::string error;
  // The undamaged text has to parse, or the cases below could be refused for something other than
  // their own damage.
  ASSERT_TRUE(ParseReplay(good, "good", error)) << error;
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    // Only the first occurrence changes. from must occur in good: otherwise find returns npos and
    // replace throws std::out_of_range.
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  // Each reason is a fragment of the expected message. In the time case 0.10 follows 1.04. The
  // control byte's literal is split because a hex escape takes in all hex digits after it and
  // would swallow the 11.
  const Case cases[] = {
      {"another data version", replace("data " + version, "data 0123456789abcdef"), "recorded on other game data"},
      {"not a replay", "{\"version\": 1}\n", "not a replay file"},
      {"another format", replace("brakmoor-replay 1", "brakmoor-replay 9"), "another version of the game"},
      {"cut short", good.substr(0, good.find("2.00 key")), "ends before its 4 actions"},
      {"a count too big", replace("actions 4", "actions 99999999999"), "number of actions"},
      {"an unknown action", replace("key back", "format disk"), "unknown action 'format'"},
      {"a huge pixel", replace("press 10 20", "press 1e30 20"), "press needs a screen pixel"},
      {"time going back", replace("2.00 key", "0.10 key"), "time order"},
      {"a control byte", replace("move 11", "move\x1b" "11"), "damaged line"},
      {"a long line", replace("key back", "key back" + std::string(400, ' ')), "damaged line"},
      {"a bad stored key", replace("int Map 2", "int ../Map 2"), "key is not"},
      {"the map out of range", replace("map 2", "map 0"), "map is not"},
      {"text after the end", good + "junk\n", "after the last action"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Script(c.text, "bad.replay");
    // Emptied so that a message left from the previous case cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(ReadReplayFile(path, version, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The simulator says the same and plays nothing.
    std::ostringstream out, err;
    EXPECT_EQ(RunSim({"--replay", path}, out, err), 2);
    EXPECT_NE(err.str().find("the replay is refused: "), std::string::npos) << err.str();
  }
  // Not a regular file, or too big: refused before reading.
  const fs::path fifo = dir.dir / "fifo.replay";
  // An ordinary open of a fifo for reading blocks until a writer appears, so a reader that opened
  // it before checking its type would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadReplayFile(fifo.string(), version, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(ReadReplayFile(dir.dir.string(), version, error));
  // The newlines alone reach kMaxReplayBytes, so the valid text in front puts the file over the
  // limit by its own length.
  const std::string big = dir.Script(good + std::string(kMaxReplayBytes, '\n'), "big.replay");
  EXPECT_FALSE(ReadReplayFile(big, version, error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

TEST(Replay, TheFolderKeepsTheNewestThirty) {
  ScratchDir dir;
  const std::string folder = (dir.dir / "replays").string();
  Replay r;
  r.dataVersion = "0123456789abcdef";
  std::string error, first, last;
  // Seeds 0 to 32 number the saves. They follow each other without a pause, so the folder must
  // keep their order even when saves fall close together in time.
  for (int i = 0; i < 33; ++i) {
    r.seed = static_cast<uint64_t>(i);
    last = SaveReplay(folder, r, error);
    ASSERT_FALSE(last.empty()) << error;
    if (i == 0) first = last;
  }
  std::vector<std::string> kept = ListReplays(folder);
  ASSERT_EQ(kept.size(), kReplaysKept);
  // The list runs from newest to oldest: the last save is at the front, and the very first has
  // been deleted to make room.
  EXPECT_EQ(kept.front(), last);
  EXPECT_FALSE(fs::exists(first));
  std::optional<Replay> newest = ReadReplayFile(last, "", error);
  ASSERT_TRUE(newest) << error;
  // The seed confirms that the front entry really contains the 33rd save, not just its name.
  EXPECT_EQ(newest->seed, 32u);
}

}  // namespace
}  // namespace bm
