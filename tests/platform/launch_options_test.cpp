// Tests for the game binary's command line: accepted forms and one-line refusals.
#include "platform/sdl/launch_options.h"

#include <gtest/gtest.h>

namespace bm {
namespace {

// Both directions of the parse are pinned here: values given on the command line land in their
// typed fields, and an empty error string marks success, so it is asserted before the options are
// read.
TEST(LaunchOptions, ReadsEveryOption) {
  LaunchParse p = ParseLaunchOptions(
      {"--prefs", "/tmp/p.json", "--map", "7", "--offscreen", "/tmp/s.png", "--frames", "30", "--size", "1280x720",
       "--renderer", "software"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.prefsPath, "/tmp/p.json");
  EXPECT_EQ(p.options.map, 7);
  EXPECT_EQ(p.options.offscreenPath, "/tmp/s.png");
  EXPECT_EQ(p.options.frames, 30);
  EXPECT_EQ(p.options.width, 1280);
  EXPECT_EQ(p.options.height, 720);
  EXPECT_EQ(p.options.renderer, RendererChoice::Software);
  EXPECT_EQ(ParseLaunchOptions({"--renderer", "accelerated"}).options.renderer, RendererChoice::Accelerated);

  // With no arguments the defaults apply: one frame at 854x480, renderer Auto. The map is an
  // optional, so "not given" stays distinct from every map number.
  LaunchParse none = ParseLaunchOptions({});
  ASSERT_EQ(none.error, "");
  EXPECT_FALSE(none.options.map.has_value());
  EXPECT_EQ(none.options.frames, 1);
  EXPECT_EQ(none.options.width, 854);
  EXPECT_EQ(none.options.height, 480);
  EXPECT_EQ(none.options.renderer, RendererChoice::Auto);
  EXPECT_TRUE(ParseLaunchOptions({"--help"}).options.help);
}

TEST(LaunchOptions, RefusesBadArguments) {
  // Off-screen rows pass a usable --offscreen path, so the refusal must come from the value after
  // it; --frames without it is refused on its own. "3x" and " 3" rule out lenient number parsing
  // that skips spaces or stops at the first stray character, and the twenty-digit map number does
  // not fit in 64 bits.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--map"},
      {"--map", "-1"},
      {"--map", "1000"},
      {"--map", "3x"},
      {"--map", " 3"},
      {"--map", "99999999999999999999"},
      {"--offscreen", "s.png", "--frames", "0"},
      {"--offscreen", "s.png", "--frames", "100001"},
      {"--offscreen", "s.png", "--size", "854"},
      {"--offscreen", "s.png", "--size", "854x"},
      {"--offscreen", "s.png", "--size", "8x480"},
      {"--offscreen", "s.png", "--size", "854x480x2"},
      {"--offscreen", ""},
      {"--frames", "5"},  // only meaningful off-screen
      {"--prefs", ""},
      {"--renderer", "gl"},
      {"--renderer", ""},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(::testing::PrintToString(args));
    LaunchParse p = ParseLaunchOptions(args);
    EXPECT_NE(p.error, "");
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

TEST(RendererChoice, AutoDrawsWithOurRasteriserWhereGlWouldBeSoftwareToo) {
  struct Case {
    RendererChoice asked;
    GlDriverProbe probe;
    RendererChoice use;
  };
  using R = RendererChoice;
  // Auto becomes Accelerated only with a GPU node and no forced software; losing either condition
  // gives Software. An explicit choice ignores the probe, even when both of its answers point the
  // other way.
  const Case cases[] = {
      {R::Auto, {.gpuNode = true, .forcedSoftware = false}, R::Accelerated},
      {R::Auto, {.gpuNode = false, .forcedSoftware = false}, R::Software},
      {R::Auto, {.gpuNode = true, .forcedSoftware = true}, R::Software},
      {R::Accelerated, {.gpuNode = false, .forcedSoftware = true}, R::Accelerated},  // the player's choice stands
      {R::Software, {.gpuNode = true, .forcedSoftware = false}, R::Software},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << RendererChoiceName(c.asked) << " gpu " << c.probe.gpuNode << " forced "
                                    << c.probe.forcedSoftware);
    EXPECT_EQ(ResolveRenderer(c.asked, c.probe), c.use);
  }
}

}  // namespace
}  // namespace bm
