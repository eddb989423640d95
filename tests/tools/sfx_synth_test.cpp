// brakmoor-sfx: deterministic rendering, normalisation, seamless loops, refused recipes and every shipped recipe.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/sfx_synth.h"

namespace bm::sfx {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Decibels of amplitude divide by 20, so -1 dB comes to about 0.891 of full scale. The shipped
// sound effects are held to this peak further down.
const double kMinusOneDb = std::pow(10.0, -1.0 / 20.0);

// A pure tone ending three quarters into a cycle: cut plainly, its loop would jump by the full amplitude,
// while neighbouring samples differ by about 3% of it.
const char* kHumLoop = R"({"length": 0.5, "loop": true, "layers": [{"osc": "sine", "freq": 217.5}]})";

// The noise layer makes the output depend on the seed. The recipe names no seed, peak or loop, so
// the tests that use it also pin what the renderer does when those keys are absent.
const char* kNoiseHit = R"({"length": 0.3, "layers": [
  {"osc": "noise", "env": {"a": 0.001, "d": 0.2, "s": 0}, "filter": {"type": "lowpass", "from": 4000, "to": 300}},
  {"osc": "sine", "freq": {"from": 200, "to": 50}, "gain": 0.5, "env": {"d": 0.2, "s": 0}}]})";

// Takes the magnitude, so a negative swing counts as much as a positive one, and returns 0 for an
// empty clip. It measures the samples directly instead of relying on the peak that Analyse
// reports.
double PeakOf(const std::vector<float>& s) {
  double p = 0;
  for (float x : s) p = std::max(p, static_cast<double>(std::abs(x)));
  return p;
}

TEST(SfxSynthTest, SameRecipeRendersTheSameSamplesAndTheSeedChangesNoise) {
  const json recipe = json::parse(kNoiseHit);
  const Clip a = RenderRecipe(recipe), b = RenderRecipe(recipe);
  // The cast drops any fraction of a sample. At the 44100 Hz checked in the WAV test, 0.3 s gives
  // 13230 samples.
  ASSERT_EQ(a.samples.size(), static_cast<size_t>(0.3 * kSampleRate));
  // This is an exact float comparison without tolerance, so any random or filter state carried
  // over from one render to the next would fail it.
  EXPECT_EQ(a.samples, b.samples);

  // Works on a copy. The first render had no seed key, so 7 has to give different noise from the
  // default seed.
  json reseeded = recipe;
  reseeded["seed"] = 7;
  EXPECT_NE(RenderRecipe(reseeded).samples, a.samples);
}

TEST(SfxSynthTest, ClipsAreNormalisedToTheirPeak) {
  struct Case {
    const char* recipe;
    double peakDb;
  };
  // The first recipe leaves out the peak and must land on -1 dB, about 0.891. The second is a
  // square wave at gain 0.01 that must be scaled up to -6 dB, about 0.501, which shows that the
  // layer gain does not decide the final level.
  for (const Case& c : {Case{kNoiseHit, -1}, Case{R"({"length": 0.2, "peak": -6, "layers": [{"osc": "square", "freq": "A4", "gain": 0.01}]})", -6}}) {
    const Clip clip = RenderRecipe(json::parse(c.recipe));
    EXPECT_NEAR(PeakOf(clip.samples), std::pow(10.0, c.peakDb / 20.0), 1e-4) << c.recipe;
  }
  // A one-shot starts and ends at silence, so it never clicks.
  const Clip hit = RenderRecipe(json::parse(kNoiseHit));
  EXPECT_LT(std::abs(hit.samples.front()), 1e-3);
  EXPECT_LT(std::abs(hit.samples.back()), 1e-3);
}

// The hum runs 217.5 * 0.5 = 108.75 cycles, so its end does not meet its start unless the renderer
// joins them.
TEST(SfxSynthTest, LoopEndRunsIntoItsStartWithoutAJump) {
  const Clip loop = RenderRecipe(json::parse(kHumLoop));
  ASSERT_TRUE(loop.loop);
  ASSERT_EQ(loop.samples.size(), static_cast<size_t>(0.5 * kSampleRate));
  const ClipStats st = Analyse(loop.samples);
  EXPECT_LE(st.seamStep, st.maxStep) << "the wrap from the last sample to the first is a click";
  // Bounds the yardstick of the check above: a jump inside the clip would raise maxStep and let an
  // equally large seam pass. At a peak of 0.891 the tone itself moves at most about 0.891 * 2 * pi
  // * 217.5 / 44100 = 0.028 per sample, so 0.05 leaves some room.
  EXPECT_LT(st.maxStep, 0.05);
  EXPECT_LT(std::abs(st.dc), 1e-4);
}

TEST(SfxSynthTest, MusicFollowsTempoAndPatternsAndEndsInSilence) {
  // Two bars at 120 bpm (2 s each), a kick on every beat and a chord held for the second bar.
  const json song = json::parse(R"({"tempo": 120, "steps": 4, "tail": 1,
    "instruments": {"kick": {"drum": "kick"}, "pad": {"osc": "saw", "gain": 0.2, "octave": 3, "env": {"a": 0.05, "r": 0.3}}},
    "patterns": {"beat": "x x x x"},
    "sections": {"A": {"kick": "@beat", "pad": ". . . . | Am:4"}},
    "song": ["A"]})");
  const Clip clip = RenderRecipe(song);
  // Two bars of 2 s plus the tail of 1 s make 5 s.
  ASSERT_EQ(clip.samples.size(), static_cast<size_t>(5.0 * kSampleRate));
  EXPECT_LT(std::abs(clip.samples.back()), 1e-4);
  // The one-bar drum pattern repeats to fill the section: each beat opens with a kick.
  auto energy = [&](double from, double to) {
    // Sums the squared samples from the first time up to, but not including, the second. The sum
    // is not divided by the length, so only windows of equal length can be compared.
    double e = 0;
    for (size_t i = static_cast<size_t>(from * kSampleRate); i < static_cast<size_t>(to * kSampleRate); ++i) e += clip.samples[i] * clip.samples[i];
    return e;
  };
  // Compares the 0.1 s after each beat with the 0.1 s before it; beat 4, for example, sets 2.0-2.1
  // s against 1.9-2.0 s. Counting starts at 1 because the window before beat 0 would begin at a
  // negative time, which cannot be cast to size_t. Beats 4 to 7 fall in the second bar, where the
  // kick is heard only if the one-bar pattern repeats.
  for (int beat = 1; beat < 8; ++beat) EXPECT_GT(energy(beat * 0.5, beat * 0.5 + 0.1), 4 * energy(beat * 0.5 - 0.1, beat * 0.5)) << beat;
}

// Gives each test its own folder, named after the test so that tests of this fixture do not share
// files. SetUp makes only the folder itself, not the "out" folder below it, and TearDown deletes
// everything the test wrote.
struct SfxCliTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("brakmoor-sfx-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, so the file is flushed and closed at the end of that statement,
  // before the path is handed to the tool.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // Replaces err on every call, so a check on it concerns the latest run only. Standard output is
  // dropped, which is why the help test calls RunSfx itself.
  int Run(const std::vector<std::string>& args, std::string& err) {
    std::ostringstream out, errs;
    int rc = RunSfx(args, out, errs);
    err = errs.str();
    return rc;
  }
};

TEST_F(SfxCliTest, WritesMono16BitWavNamedAfterTheRecipe) {
  std::string recipe = Write("blip.json", R"({"length": 0.1, "layers": [{"osc": "triangle", "freq": "C5"}]})");
  std::string err;
  ASSERT_EQ(Run({"--out", (dir / "out").string(), recipe}, err), 0) << err;
  std::ifstream in(dir / "out" / "blip.wav", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A 44-byte header is followed by two bytes for each of the 0.1 * 44100 = 4410 samples, 8864
  // bytes in all.
  ASSERT_EQ(bytes.size(), 44u + 2u * 4410u);
  // WAV numbers are little-endian. The casts to unsigned char matter where char is signed: the
  // rate 44100 is stored as 44 AC 00 00 in hex, and AC would otherwise be sign-extended and spoil
  // the upper bits.
  auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);  // PCM
  EXPECT_EQ(u16(22), 1u);  // mono
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 2u * 4410u);
}

TEST_F(SfxCliTest, RefusedRecipesNameFileAndPointerAndExitWithTwo) {
  struct Case {
    std::string recipe, where, reason;
  };
  // A valid layer, so that the length is what is wrong in the recipes built around it.
  const std::string layer = R"({"osc": "sine"})";
  // Ends in a comma so that patterns or sections can be appended. It sets no "steps", so a bar has
  // the 16 steps named in the expected messages; "x . C4 .:13" fills one exactly (1 + 1 + 1 + 13),
  // leaving the note in a drum part as the fault.
  const std::string music = R"("tempo": 120, "instruments": {"lead": {"osc": "square"}, "kick": {"drum": "kick"}}, "song": ["A"], )";
  const std::vector<Case> cases = {
      {R"({"length": 1, "layers": [{"osc": "sqare"}]})", "/layers/0/osc", "expected one of sine"},
      {R"({"length": 1, "layers": [{"osc": "sine", "colour": 1}]})", "/layers/0/colour", "unknown key"},
      {R"({"length": -1, "layers": [)" + layer + "]}", "/length", "between"},
      {R"({"layers": [)" + layer + "]}", ": /: ", "missing key \"length\""},
      {R"({"length": 1, "layers": [{"osc": "saw", "env": {"a": "fast"}}]})", "/layers/0/env/a", "expected a number"},
      {R"({"length": 1, "layers": [{"osc": "sine", "filter": [{"type": "lowpass", "from": 99999}]}]})", "/layers/0/filter/0/from", "between"},
      {R"({"length": 1, "layers": [{"osc": "noise", "freq": 440}]})", "/layers/0/freq", "no pitch"},
      {R"({"length": 1, "layers": [{"osc": "sine", "freq": "H4"}]})", "/layers/0/freq", "note name"},
      {"{" + music + R"("sections": {"A": {"lead": "C4 D4 E4 | C4"}}})", "/sections/A/lead", "bar 1 has 3 steps, expected 16"},
      {"{" + music + R"("sections": {"A": {"lead": "C4:16 | Q7:16"}}})", "/sections/A/lead", "\"Q7:16\" is not a note"},
      {"{" + music + R"("sections": {"A": {"kick": "x . C4 .:13"}}})", "/sections/A/kick", "drum steps are"},
      {"{" + music + R"("sections": {"A": {"lead": "- .:15"}}})", "/sections/A/lead", "\"-\" must follow a note"},
      {"{" + music + R"("patterns": {"p": ".:15"}, "sections": {"A": {"lead": ["C4:16", "@p+2"]}}})", "/patterns/p", "bar 1 has 15 steps"},
      {"{" + music + R"("sections": {"A": {"lead": "@nope"}}})", "/sections/A/lead", "no pattern named \"nope\""},
      {"{" + music + R"("sections": {"A": {"bass": ".:16"}}})", "/sections/A/bass", "no instrument named"},
      {"{" + music + R"("sections": {"A": {"kick": "x:16 | .:16 | .:16", "lead": "C4:16 | .:16"}}})", "/sections/A/lead",
       "2 bars do not repeat evenly in the section's 3 bars"},
      {R"({"tempo": 120, "instruments": {"lead": {"osc": "square"}}, "sections": {"A": {"lead": ".:16"}}, "song": ["A", "B"]})", "/song/1",
       "no section named \"B\""},
      {R"({"tempo": 120, "instruments": {"hit": {"drum": "kick", "osc": "sine"}}, "sections": {}, "song": []})", "/instruments/hit/osc",
       "unknown key"},
      {R"({"length": 1, "layers": [)", "(root)", "not JSON"},
      {R"([1, 2])", ": /: ", "expected an object"},
  };
  // The index gives every case its own file name, so the check for a missing WAV cannot be
  // confused by another case.
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string file = Write("bad" + std::to_string(i) + ".json", cases[i].recipe);
    std::string err;
    EXPECT_EQ(Run({"--out", (dir / "out").string(), file}, err), 2) << cases[i].recipe;
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the file's path.
    EXPECT_EQ(err.rfind(file + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(cases[i].where), std::string::npos) << err;
    EXPECT_NE(err.find(cases[i].reason), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "out" / ("bad" + std::to_string(i) + ".wav")));
  }
}

TEST_F(SfxCliTest, BadArgumentsExitWithTwoAndHelpExplainsTheFormat) {
  std::string err;
  EXPECT_EQ(Run({}, err), 2);
  EXPECT_EQ(Run({"--out"}, err), 2);
  EXPECT_EQ(Run({"--out", dir.string()}, err), 2);
  EXPECT_EQ(Run({"--loud", "x.json"}, err), 2);
  EXPECT_EQ(Run({"--out", dir.string(), (dir / "missing.json").string()}, err), 2);
  EXPECT_NE(err.find("missing.json: (root): cannot open the file"), std::string::npos) << err;
  EXPECT_EQ(Run({"--out", dir.string(), Write("bad name.json", "{}")}, err), 2);
  std::ostringstream out, errs;
  EXPECT_EQ(RunSfx({"--help"}, out, errs), 0);
  for (const char* word : {"layers", "env", "filter", "tempo", "sections", "song", "loop"}) EXPECT_NE(out.str().find(word), std::string::npos) << word;
}

// Every shipped recipe: it renders, is not silent, and is the kind of sound its name promises.
TEST(SfxAssetsTest, EveryRecipeRendersTheClipTheGameExpects) {
  const fs::path root = BRAKMOOR_SOURCE_DIR;
  std::map<std::string, std::pair<Clip, ClipStats>> clips;
  for (const char* folder : {"assets/sounds", "assets/music"}) {
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      if (entry.path().extension() != ".json") continue;
      Clip clip;
      std::string error;
      // Stops the whole test at the first recipe that fails to render, since the later checks need
      // the complete map.
      ASSERT_TRUE(RenderRecipeFile(entry.path(), clip, error)) << error;
      const ClipStats st = Analyse(clip.samples);
      // Effects peak at -1 dBFS; music sits 6 dB under them so shots and blasts stand out over it.
      const double peak = std::string(folder) == "assets/music" ? std::pow(10.0, -7 / 20.0) : kMinusOneDb;
      EXPECT_NEAR(st.peak, peak, 1e-3) << entry.path();
      EXPECT_GT(st.rms, 0.02) << entry.path() << " is close to silence";
      EXPECT_LT(std::abs(st.dc), 2e-3) << entry.path();
      // The clip is moved into the map, so it has to be analysed before this line. Both folders
      // share one map keyed by file name without extension, so a sound and a track of the same
      // name would overwrite each other.
      clips[entry.path().stem().string()] = {std::move(clip), st};
    }
  }
  // The names must match the recipe files letter for letter, odd spellings included. Recipes
  // beyond this list are allowed, as only presence is checked.
  const std::set<std::string> needed = {
      "minigun", "rocket", "rocket_hit", "laser", "slow", "flame", "lightning", "bomb_efx", "bomb_rocket", "bomb_start", "put_bomb",
      "fly_fly", "enemy_die_1", "enemy_die_2", "enemy_die_3", "enemy_die_boat", "button", "button_buy_fire_cracker", "put_fire_cracker",
      "target_nearest", "target_strongest", "target_weakest", "sell", "up_level", "up_complete", "hell_fire", "next_wave", "new_wave",
      "win", "star_win", "lose", "screenshot", "wellcome_open", "wellcome_close", "coin", "music_battle_1", "music_battle_2",
      "music_battle_3", "music_menu_1"};
  for (const auto& name : needed) EXPECT_TRUE(clips.count(name)) << "no recipe for " << name;

  for (const char* loop : {"laser", "slow", "flame", "lightning"}) {
    // A missing name has already been reported above. Without this skip, indexing the map would
    // insert an empty clip and add misleading failures.
    if (!clips.count(loop)) continue;
    const auto& [clip, st] = clips[loop];
    EXPECT_TRUE(clip.loop) << loop;
    EXPECT_GE(st.seconds, 1.0) << loop;
    EXPECT_LE(st.seconds, 2.0) << loop;
    EXPECT_LE(st.seamStep, st.maxStep) << loop;
  }
  for (const char* track : {"music_battle_1", "music_battle_2", "music_battle_3", "music_menu_1"}) {
    if (!clips.count(track)) continue;
    const auto& [clip, st] = clips[track];
    EXPECT_GE(st.seconds, 40) << track;
    EXPECT_LE(st.seconds, 70) << track;
    EXPECT_LT(std::abs(clip.samples.back()), 1e-3) << track << " must end in silence";
  }
  // Character checks: UI clicks are short, blasts are low, chimes are bright.
  struct Shape {
    const char* name;
    double maxActive, minCentroid, maxCentroid;
  };
  // A minimum of 0 or a maximum of 20000 leaves that side of the centroid practically open. The
  // blast "bomb_efx", for instance, may be active for up to 3 s but must keep its centroid at or
  // below 400, while "coin" has to reach at least 800 and be over within 0.25 s.
  for (const Shape& s : {Shape{"button", 0.05, 500, 20000}, Shape{"coin", 0.25, 800, 20000}, Shape{"bomb_efx", 3, 0, 400},
                         Shape{"bomb_rocket", 2, 0, 500}, Shape{"put_bomb", 0.4, 0, 1000}, Shape{"up_complete", 1.5, 2000, 20000},
                         Shape{"star_win", 1.2, 2000, 20000}, Shape{"fly_fly", 3.5, 400, 20000}}) {
    if (!clips.count(s.name)) continue;
    const ClipStats& st = clips[s.name].second;
    EXPECT_LE(st.activeSeconds, s.maxActive) << s.name;
    EXPECT_GE(st.centroid, s.minCentroid) << s.name;
    EXPECT_LE(st.centroid, s.maxCentroid) << s.name;
  }
}

}  // namespace
}  // namespace bm::sfx
