// Tests for the preference store: round trips, interrupted writes, corrupt files and unwritable folders.
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/log.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Drives the preference store against real files in a temporary folder and compares three things:
// the values in memory, the bytes on disk and the captured log. A change is saved at once unless
// saves are held, so many checks simply open a second store on the same path while the first is
// still alive. The failpoint and the log are shared by all stores, which is why the fixture resets
// them around each test. Two parameterised suites run one body over a table, one of interrupted
// saves and one of unreadable files.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the bytes are in the file before the caller opens a store on it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The temporary files a save left beside `file` ("prefs.json.tmp-XXXXXX").
std::vector<fs::path> TempFiles(const std::string& file) {
  std::vector<fs::path> out;
  const fs::path f(file);
  // The test is "name starts with", so it finds both the bare ".tmp" name and the suffixed ones.
  // Directory order is unspecified, so compare the result only when at most one entry is expected.
  for (const auto& e : fs::directory_iterator(f.parent_path()))
    if (e.path().filename().string().rfind(f.filename().string() + ".tmp", 0) == 0) out.push_back(e.path());
  return out;
}

// A fresh folder per test, removed afterwards; the log is captured quietly and the failpoint reset.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "brakmoor-prefs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and pattern holds the
    // real folder name afterwards. A failure here ends SetUp and the test body does not run.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = (dir / "prefs.json").string();
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
  }
  void TearDown() override {
    // The failpoint is static: a test that ended before it fired would otherwise break a save in
    // the next test.
    Prefs::SetFailpointForTests(-1);
    Log::SetEchoToStderr(true);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  fs::path dir;
  std::string file;
};

TEST_F(PrefsTest, ValuesSurviveAReloadWithTheirTypes) {
  // Values that a careless text form would change: fractions with no exact binary value, both ends
  // of the range, the smallest subnormal, and 2^24 - 1, which needs all 24 bits of the mantissa.
  const float trickyFloats[] = {0.02f, 0.1f, 1.0f / 3.0f, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 16777215.0f};
  {
    Prefs p(file);
    p.SetInt("Map", 3);
    p.SetInt("Min", INT_MIN);
    p.SetInt("Max", INT_MAX);
    p.SetFloat("DentaTimeStable", 0.02f);
    // Zero and negative zero compare equal, so the check after the reload looks at the sign bit.
    // Its default of 1.0 makes a lost key fail too.
    p.SetFloat("NegZero", -0.0f);
    for (size_t i = 0; i < std::size(trickyFloats); ++i) p.SetFloat("F" + std::to_string(i), trickyFloats[i]);
    p.SetInt("Gone", 7);
    p.DeleteKey("Gone");
    // Setting the key again with the other type replaces the float; the key counts once in the
    // total below.
    p.SetFloat("Retyped", 1.5f);
    p.SetInt("Retyped", 2);
  }
  EXPECT_TRUE(TempFiles(file).empty());

  Prefs q(file);
  EXPECT_EQ(q.GetInt("Map"), 3);
  EXPECT_EQ(q.GetInt("Min"), INT_MIN);
  EXPECT_EQ(q.GetInt("Max"), INT_MAX);
  EXPECT_EQ(q.GetFloat("DentaTimeStable"), 0.02f);
  EXPECT_TRUE(std::signbit(q.GetFloat("NegZero", 1.0f)));
  for (size_t i = 0; i < std::size(trickyFloats); ++i)
    EXPECT_EQ(q.GetFloat("F" + std::to_string(i)), trickyFloats[i]) << "F" << i;
  EXPECT_FALSE(q.HasKey("Gone"));
  EXPECT_EQ(q.GetInt("Gone", 9), 9);
  EXPECT_EQ(q.GetInt("Retyped"), 2);

  // A key holds one type: asking for the other one gives the default.
  EXPECT_EQ(q.GetFloat("Map", -1.0f), -1.0f);
  EXPECT_EQ(q.GetInt("DentaTimeStable", -1), -1);
  EXPECT_EQ(q.GetInt("Missing", 42), 42);
  EXPECT_TRUE(Log::Captured().empty());

  // The file is the documented JSON shape, with floats in their short form.
  const std::string text = ReadBytes(file);
  nlohmann::json doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["version"], 1);
  // Each value is wrapped in an object whose one member names its type, which is how a reload
  // tells 3 from 3.0.
  EXPECT_EQ(doc["values"]["Map"]["int"], 3);
  // Widened to double, 0.02f prints as 0.01999999955, so finding "0.02" shows the float was
  // shortened before it was written.
  EXPECT_NE(text.find("0.02"), std::string::npos);
  EXPECT_EQ(text.find("0.0199999"), std::string::npos);

  auto all = q.All();
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; }));
  // Five named keys, eight tricky floats and Retyped make 14; the deleted key is not among them.
  EXPECT_EQ(all.size(), 14u);
  EXPECT_EQ(all.front().first, "DentaTimeStable");
  EXPECT_EQ(std::get<float>(all.front().second), 0.02f);
  // The deletion is saved at once as well, so the new store opened on the next line finds nothing.
  q.DeleteAll();
  EXPECT_TRUE(Prefs(file).All().empty());
}

TEST_F(PrefsTest, InMemoryStoreNeverTouchesAFile) {
  const fs::path oldCwd = fs::current_path();
  // Working inside the empty folder makes a write to a relative path show up in the is_empty
  // check.
  fs::current_path(dir);
  Prefs p;
  p.SetInt("Map", 3);
  p.SetFloat("Speed", 1.5f);
  EXPECT_TRUE(p.Save());
  EXPECT_EQ(p.GetInt("Map"), 3);
  EXPECT_TRUE(p.path().empty());
  EXPECT_TRUE(fs::is_empty(dir));
  // Go back before TearDown deletes the folder, or later tests would run in a directory that no
  // longer exists.
  fs::current_path(oldCwd);
}

TEST_F(PrefsTest, NonFiniteFloatIsRefusedAndTheFileStaysLoadable) {
  Prefs p(file);
  p.SetFloat("Speed", 2.0f);
  // JSON has no NaN or infinity, and a null float makes the whole file count as corrupt (see
  // FloatNull below). The store therefore refuses the value and keeps the earlier 2.0.
  p.SetFloat("Speed", std::nanf(""));
  p.SetFloat("Other", INFINITY);
  EXPECT_EQ(p.GetFloat("Speed"), 2.0f);
  EXPECT_FALSE(p.HasKey("Other"));
  EXPECT_EQ(Prefs(file).GetFloat("Speed"), 2.0f);
  EXPECT_FALSE(fs::exists(file + ".corrupt"));
}

// Where the interrupted write stopped, what it leaves in the temp file, and what a later load sees.
struct InterruptCase {
  int step;
  // State of the temporary file after the stop. NoTemp means the rename has already happened, so
  // the new value is the one a load sees.
  enum { NoTemp, EmptyTemp, PartialTemp, FullTemp } temp;
  int loadedValue;
  bool forcedToDisk = true;  // a store that does not wait for the disk stays just as atomic
};

class PrefsInterruptTest : public PrefsTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(PrefsInterruptTest, LoadSeesTheOldOrTheNewFileNeverHalf) {
  const InterruptCase c = GetParam();
  Prefs p(file);
  p.SetForcedToDisk(c.forcedToDisk);
  p.SetInt("Map", 1);
  p.SetFloat("Speed", 0.5f);
  // Taken after both settings are saved, so it is the complete old file that an interrupted save
  // must leave untouched.
  const std::string oldBytes = ReadBytes(file);

  // Armed only now, so the two saves above complete and the stop hits the save of Map 2.
  Prefs::SetFailpointForTests(c.step);
  p.SetInt("Map", 2);
  EXPECT_EQ(p.GetInt("Map"), 2);  // kept in memory regardless

  // The temp file proves the write really stopped where the step says.
  const std::vector<fs::path> temps = TempFiles(file);
  ASSERT_EQ(temps.size(), c.temp == InterruptCase::NoTemp ? 0u : 1u);
  // With no temporary file found there is no real name to check, so the bare name stands in for
  // it.
  const fs::path temp = temps.empty() ? fs::path(file + ".tmp") : temps[0];
  switch (c.temp) {
    case InterruptCase::NoTemp: EXPECT_FALSE(fs::exists(temp)); break;
    case InterruptCase::EmptyTemp: EXPECT_EQ(fs::file_size(temp), 0u); break;
    case InterruptCase::PartialTemp:
      ASSERT_TRUE(fs::exists(temp));
      EXPECT_GT(fs::file_size(temp), 0u);
      // A partial file must not parse, otherwise the case would not prove that the write stopped
      // midway.
      EXPECT_FALSE(nlohmann::json::accept(ReadBytes(temp)));
      break;
    case InterruptCase::FullTemp: EXPECT_TRUE(nlohmann::json::accept(ReadBytes(temp))); break;
  }
  // Comparing bytes is stricter than loading: the old file must not even have been rewritten with
  // equal content.
  if (c.loadedValue == 1) {
    EXPECT_EQ(ReadBytes(file), oldBytes);
  }

  // Opening the store also clears the leftover temporary file, silently and without treating the
  // real file as corrupt.
  Prefs reloaded(file);
  EXPECT_EQ(reloaded.GetInt("Map"), c.loadedValue);
  EXPECT_EQ(reloaded.GetFloat("Speed"), 0.5f);
  EXPECT_TRUE(TempFiles(file).empty());
  EXPECT_FALSE(fs::exists(file + ".corrupt"));
  EXPECT_TRUE(Log::Captured().empty());

  // The failpoint fires once; the next write goes through.
  EXPECT_TRUE(p.Save());
  EXPECT_EQ(Prefs(file).GetInt("Map"), 2);
}

// Steps 0 to 3 stop before the rename and load 1; step 4 stops after it and loads 2. Steps 2 and 3
// look the same from outside, a complete temporary file not yet in place. The last three rows
// repeat some steps without waiting for the disk and expect the same results.
INSTANTIATE_TEST_SUITE_P(EveryStep, PrefsInterruptTest,
                         ::testing::Values(InterruptCase{0, InterruptCase::EmptyTemp, 1},
                                           InterruptCase{1, InterruptCase::PartialTemp, 1},
                                           InterruptCase{2, InterruptCase::FullTemp, 1},
                                           InterruptCase{3, InterruptCase::FullTemp, 1},
                                           InterruptCase{4, InterruptCase::NoTemp, 2},
                                           InterruptCase{1, InterruptCase::PartialTemp, 1, false},
                                           InterruptCase{3, InterruptCase::FullTemp, 1, false},
                                           InterruptCase{4, InterruptCase::NoTemp, 2, false}));

TEST_F(PrefsTest, InterruptedFirstWriteLeavesNoFile) {
  // Step 1 stops halfway through the temporary file. There is no older file to fall back on, so
  // the next load must see an absent store and not a half-written one.
  Prefs::SetFailpointForTests(1);
  Prefs p(file);
  p.SetInt("Map", 1);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(Prefs(file).HasKey("Map"));
}

struct CorruptCase {
  const char* name;
  // A std::string and not a C string, because some cases contain NUL bytes and need their explicit
  // length.
  std::string bytes;
};

class PrefsCorruptTest : public PrefsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PrefsCorruptTest, FileIsKeptAsideAndStoreStartsEmpty) {
  const std::string& bytes = GetParam().bytes;
  WriteBytes(file, bytes);

  Prefs p(file);
  EXPECT_TRUE(p.All().empty());
  EXPECT_EQ(p.GetInt("Map", 5), 5);
  // Exactly one line per bad file, and it names both the original and the backup so that a user
  // can find the data.
  ASSERT_EQ(Log::Captured().size(), 1u);
  const std::string& line = Log::Captured()[0];
  EXPECT_NE(line.find(file), std::string::npos) << line;
  EXPECT_NE(line.find(file + ".corrupt"), std::string::npos) << line;
  EXPECT_EQ(ReadBytes(file + ".corrupt"), bytes);
  // The bad file is moved, not copied, which leaves the path free for the next save.
  EXPECT_FALSE(fs::exists(file));

  // The store works normally after the move: this save creates a proper file, and reading it back
  // adds no second log line.
  p.SetInt("Map", 4);
  Prefs q(file);
  EXPECT_EQ(q.GetInt("Map"), 4);
  EXPECT_EQ(Log::Captured().size(), 1u);
}

// The cases go from unparsable bytes through a wrong outline to wrong values. 2147483648 is one
// above INT_MAX; 1e300 fits a double but not a float, while 1e999 fits neither. TooLarge is one
// byte over 1 MiB. The names become part of the test names, so keep them to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsCorruptTest,
    ::testing::Values(
        CorruptCase{"Empty", ""}, CorruptCase{"Garbage", std::string("\x00\xff\x13garbage\x89PNG", 14)},
        CorruptCase{"Truncated", R"({"version": 1, "values": {"Map": {"int": 3}, "Speed": {"fl)"},
        CorruptCase{"TopLevelArray", "[1, 2, 3]"}, CorruptCase{"NoVersion", R"({"values": {}})"},
        CorruptCase{"NoValues", R"({"version": 1})"}, CorruptCase{"BareNumber", R"({"version": 1, "values": {"Map": 3}})"},
        CorruptCase{"IntAsString", R"({"version": 1, "values": {"Map": {"int": "3"}}})"},
        CorruptCase{"IntAsFraction", R"({"version": 1, "values": {"Map": {"int": 3.5}}})"},
        CorruptCase{"IntOutOfRange", R"({"version": 1, "values": {"Map": {"int": 2147483648}}})"},
        CorruptCase{"FloatOutOfRange", R"({"version": 1, "values": {"Speed": {"float": 1e300}}})"},
        CorruptCase{"FloatOverflow", R"({"version": 1, "values": {"Speed": {"float": 1e999}}})"},
        CorruptCase{"FloatNull", R"({"version": 1, "values": {"Speed": {"float": null}}})"},
        CorruptCase{"BothTypes", R"({"version": 1, "values": {"Map": {"int": 3, "float": 3.0}}})"},
        CorruptCase{"UnknownType", R"({"version": 1, "values": {"Map": {"string": "x"}}})"},
        CorruptCase{"TooLarge", std::string((1 << 20) + 1, ' ')},
        // The parser would stop at the NUL and load the store before it.
        CorruptCase{"GarbageAfterANul", std::string(R"({"version": 1, "values": {"Map": {"int": 3}}})") + std::string(1, '\0') +
                                             "GARBAGE {{{"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, BackupNeverOverwritesAnEarlierBackup) {
  WriteBytes(file + ".corrupt", "first");
  WriteBytes(file + ".corrupt-1", "second");
  // Not JSON, so opening the store sets it aside. The names .corrupt and .corrupt-1 are taken, so
  // the first free one is .corrupt-2.
  WriteBytes(file, "third");
  Prefs p(file);
  EXPECT_EQ(ReadBytes(file + ".corrupt"), "first");
  EXPECT_EQ(ReadBytes(file + ".corrupt-1"), "second");
  EXPECT_EQ(ReadBytes(file + ".corrupt-2"), "third");
  ASSERT_EQ(Log::Captured().size(), 1u);
  EXPECT_NE(Log::Captured()[0].find(file + ".corrupt-2"), std::string::npos);
}

// Held changes reach the file together at the next flush; releasing the hold or closing the store
// writes whatever still waits, and a flush with nothing new writes nothing.
TEST_F(PrefsTest, HeldChangesAreWrittenTogetherAtTheNextFlush) {
  {
    Prefs p(file);
    p.SetInt("Map", 1);
    p.HoldSaves(true);
    p.SetInt("Map", 2);
    p.SetInt("MapMax", 3);
    p.DeleteKey("Missing");
    // The file still holds the value saved before the hold, while the store already has 2 in
    // memory.
    EXPECT_EQ(Prefs(file).GetInt("Map"), 1);
    EXPECT_FALSE(Prefs(file).HasKey("MapMax"));
    EXPECT_TRUE(p.Flush());
    EXPECT_EQ(Prefs(file).GetInt("Map"), 2);
    EXPECT_EQ(Prefs(file).GetInt("MapMax"), 3);

    // Replaces the file behind the store's back, so a needless write by the next flush would be
    // visible as Map coming back.
    WriteBytes(file, "{\"version\": 1, \"values\": {}}");  // only a new change writes again
    EXPECT_TRUE(p.Flush());
    EXPECT_FALSE(Prefs(file).HasKey("Map"));
    p.SetFloat("Speed", 2);
    // Releasing the hold saves the whole store and not just Speed, so Map 2 returns to the file
    // that was emptied above.
    p.HoldSaves(false);
    EXPECT_EQ(Prefs(file).GetFloat("Speed"), 2.0f);
    EXPECT_EQ(Prefs(file).GetInt("Map"), 2);
    p.SetInt("Map", 4);  // no longer held: written at once
    EXPECT_EQ(Prefs(file).GetInt("Map"), 4);
    p.HoldSaves(true);
    // Left unsaved on purpose: closing the store at the end of this block has to write it.
    p.SetInt("NumberStar1", 3);
  }
  EXPECT_EQ(Prefs(file).GetInt("NumberStar1"), 3);
  EXPECT_TRUE(TempFiles(file).empty());
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(PrefsTest, UnwritableLocationKeepsValuesInMemory) {
  // A plain file where the folder should be blocks writes even for root.
  WriteBytes(dir / "blocker", "");
  Prefs p((dir / "blocker" / "prefs.json").string());
  // A file that cannot be there is treated like a missing one, so opening is silent and the first
  // complaint comes with the first save.
  EXPECT_TRUE(Log::Captured().empty());

  p.SetInt("Map", 3);
  EXPECT_EQ(Log::Captured().size(), 1u);
  p.SetFloat("Speed", 1.25f);
  // Each failed save logs again, and the value is kept in memory all the same.
  EXPECT_EQ(Log::Captured().size(), 2u);
  EXPECT_TRUE(Log::Contains("blocker"));
  EXPECT_FALSE(p.Save());
  EXPECT_EQ(p.GetInt("Map"), 3);
  EXPECT_EQ(p.GetFloat("Speed"), 1.25f);
}

// Whatever sits at the old fixed temporary name, or at a stale one, neither blocks saving nor is
// written through: a folder, a link to a file of someone else's, a leftover of a killed run.
TEST_F(PrefsTest, PlantedOrStaleTemporaryNamesNeitherBlockNorRedirectASave) {
  const fs::path victim = dir / "victim.txt";
  WriteBytes(victim, "keep me");
  fs::create_directory(file + ".tmp");
  // Writing through this link would overwrite the victim, whose content is checked at the end.
  fs::create_symlink(victim, file + ".tmp-AAAAAA");
  WriteBytes(file + ".tmp-BBBBBB", "{half");
  Prefs p(file);
  EXPECT_TRUE(fs::is_directory(file + ".tmp"));  // a folder is not ours to remove
  // symlink_status looks at the link itself; a plain exists would follow it and report on the
  // victim, which is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp-AAAAAA")));
  EXPECT_FALSE(fs::exists(file + ".tmp-BBBBBB"));
  for (int i = 0; i < 3; ++i) p.SetInt("Map", i);
  // The streamed message is evaluated only when the check fails, so indexing the empty log does no
  // harm on success.
  EXPECT_TRUE(Log::Captured().empty()) << Log::Captured()[0];
  EXPECT_EQ(Prefs(file).GetInt("Map"), 2);
  EXPECT_EQ(ReadBytes(victim), "keep me");
  // The three saves left nothing of their own, and only the planted folder remains.
  EXPECT_EQ(TempFiles(file), std::vector<fs::path>{fs::path(file + ".tmp")});
  // The saved file must not be readable by other users.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(PrefsTest, MissingFoldersAreCreated) {
  const std::string nested = (dir / "a" / "b" / "prefs.json").string();
  // Neither a nor b exists yet. The save inside SetInt creates both, and the temporary store is
  // gone before the next line reads the file.
  Prefs(nested).SetInt("Map", 8);
  EXPECT_EQ(Prefs(nested).GetInt("Map"), 8);
}

TEST_F(PrefsTest, DefaultPathFollowsTheDataFolder) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied because the setenv calls below may invalidate the pointers that getenv returned.
  const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

  setenv("XDG_DATA_HOME", "/data", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(Prefs::DefaultPath(), "/data/brakmoor/prefs.json");
  // An empty variable counts as unset, so the path falls back to the home folder.
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(Prefs::DefaultPath(), "/home/p/.local/share/brakmoor/prefs.json");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  // With neither variable set the name is relative and lands in the working directory.
  EXPECT_EQ(Prefs::DefaultPath(), "brakmoor-prefs.json");

  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST_F(PrefsTest, AKeyTwiceKeepsTheLargerValueAndSaysWhere) {
  struct Case {
    const char* name;
    std::string values;
    int mapMax, stars;
  } cases[] = {
      {"the later copy lower", R"("MapMax": {"int": 22}, "NumberStar3": {"int": 3}, "MapMax": {"int": 1})", 22, 3},
      {"the later copy higher", R"("MapMax": {"int": 4}, "MapMax": {"int": 9}, "NumberStar3": {"int": 2})", 9, 2},
      {"a second values object", R"("MapMax": {"int": 12}, "NumberStar3": {"int": 3}}, "values": {"MapMax": {"int": 2})", 12, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is shared by the loop's cases, and each one expects exactly one line.
    Log::ClearCapture();
    // The third case closes the first values object itself and opens another, giving {"version":
    // 1, "values": {...}, "values": {...}}. The two are merged: MapMax stays 12 over the later 2,
    // and NumberStar3 survives although the second object lacks it.
    WriteBytes(file, std::string(R"({"version": 1, "values": {)") + c.values + "}}");
    Prefs p(file);
    EXPECT_EQ(p.GetInt("MapMax"), c.mapMax);
    EXPECT_EQ(p.GetInt("NumberStar3"), c.stars);
    EXPECT_FALSE(fs::exists(file + ".corrupt")) << "the store is kept, not set aside";
    ASSERT_EQ(Log::Captured().size(), 1u);
    const std::string& line = Log::Captured()[0];
    EXPECT_NE(line.find(file), std::string::npos) << line;
    // The message gives the place inside the document as well as the file.
    EXPECT_NE(line.find("/values"), std::string::npos) << line;
    EXPECT_NE(line.find("duplicate key"), std::string::npos) << line;
  }
}

TEST_F(PrefsTest, AStoreTooBigForItsReaderIsNeverWrittenAndKeepsItsProgress) {
  // 26,002 keys load (under 1 MiB as written by hand) but would be saved above the reader's limit.
  std::string values = R"("MapMax": {"int": 22}, "NumberStar7": {"int": 3}, "SoundTrack": {"int": 0})";
  // An entry such as ,"junk12345":{"int":1} takes 22 bytes, so reaching 587000 needs about 26,000
  // keys.
  for (int i = 0; values.size() < 587000; ++i) values += ",\"junk" + std::to_string(i) + "\":{\"int\":1}";
  WriteBytes(file, R"({"version": 1, "values": {)" + values + "}}");
  // A precondition: above 1 MiB the file would be set aside on load, as in the TooLarge case, and
  // the save would never be tested.
  ASSERT_LT(fs::file_size(file), static_cast<uintmax_t>(1 << 20));
  {
    Prefs p(file);
    ASSERT_EQ(p.GetInt("MapMax"), 22);
    // One small change forces the whole store out in its longer saved form, which would pass the
    // limit.
    p.SetInt("Map", 5);  // a save of the whole store
  }
  // What is on disk afterwards must still fit the reader, or the next start would set all progress
  // aside.
  EXPECT_LE(fs::file_size(file), static_cast<uintmax_t>(1 << 20));
  EXPECT_TRUE(Log::Contains("above the 1048576 it reads back"));
  Prefs again(file);
  EXPECT_FALSE(fs::exists(file + ".corrupt")) << "the next start reads it";
  EXPECT_EQ(again.GetInt("MapMax"), 22);
  EXPECT_EQ(again.GetInt("NumberStar7"), 3);
  // The default is 1, so a 0 proves that the stored setting was kept.
  EXPECT_EQ(again.GetInt("SoundTrack", 1), 0);
  // The new key has to reach the disk too, so merely skipping the oversized save would not pass.
  EXPECT_EQ(again.GetInt("Map"), 5);
}

}  // namespace
}  // namespace bm
