// The wave text form: writing blocks, reading them back, and the map loader taking a pasted text.
#include <gtest/gtest.h>

#include "battle/wave_text.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

TEST(WaveTextTest, BlocksWriteShortestRealsAndReadBack) {
  LisParaInWave w{{{1, 6, 1.0f}, {2, 1, 1.4f}, {7, 3, 3.7f}}};
  // Reals are written in their shortest form, so 1.0f becomes 1 and 1.4f becomes 1.4 without
  // trailing digits.
  EXPECT_EQ(WaveTextBlock(2, w), "Wave2\n1:6:1\n2:1:1.4\n7:3:3.7\n");
  CrateDataMap list{{w, LisParaInWave{{{3, 2, 1.7f}}}}};
  std::string error;
  auto back = ReadWaveText(WaveText(list), error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->parameterMap.size(), 2u) << "the text's final newline starts no empty wave";
  ASSERT_EQ(back->parameterMap[0].lisEnemySortInWave.size(), 3u);
  EXPECT_EQ(back->parameterMap[0].lisEnemySortInWave[2].enemySort, 7);
  EXPECT_EQ(back->parameterMap[0].lisEnemySortInWave[2].numberEnemy, 3);
  EXPECT_FLOAT_EQ(back->parameterMap[0].lisEnemySortInWave[2].timeAppearEnemy, 3.7f);
  EXPECT_FLOAT_EQ(back->parameterMap[1].lisEnemySortInWave[0].timeAppearEnemy, 1.7f);
}

TEST(WaveTextTest, ReadingRules) {
  struct Case {
    const char* text;
    // Holds one element per wave expected back, with the number of entries in that wave. An empty
    // list means that no wave results.
    std::vector<size_t> entriesPerWave;
  } cases[] = {
      {"Wave1\n1:4\n", {1}},                        // two fields: no third read, spacing keeps its default
      {"Wave1\nWave2\n1:2:1\n", {1}},               // a wave that drew nothing is skipped
      {"Wave1\n1:2:1\n\n\r\nWave2\n2:1:1.4\n", {1, 1}},  // blank lines and CRLF ends
      {"Wave1\n1:2:1\nend\n2:3:1\n", {1, 1}},       // a line of one field ends its wave
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto waves = ReadWaveText(c.text, error);
    ASSERT_TRUE(waves) << c.text << ": " << error;
    // Stops the test on a wrong wave count, because the loop below indexes parameterMap by the
    // expected number of waves.
    ASSERT_EQ(waves->parameterMap.size(), c.entriesPerWave.size()) << c.text;
    for (size_t i = 0; i < c.entriesPerWave.size(); ++i)
      EXPECT_EQ(waves->parameterMap[i].lisEnemySortInWave.size(), c.entriesPerWave[i]) << c.text;
  }
  std::string error;
  auto two = ReadWaveText("Wave1\n1:4\n", error);
  // Compares with a default-constructed entry rather than a literal, so the check follows the
  // default if it changes.
  EXPECT_FLOAT_EQ(two->parameterMap[0].lisEnemySortInWave[0].timeAppearEnemy, ParameterSortEnemy{}.timeAppearEnemy);
}

TEST(WaveTextTest, FieldsThatAreNotNumbersAreRefusedWithTheirLine) {
  std::string error;
  EXPECT_FALSE(ReadWaveText("Wave1\n1:2:1\nx:2:1\n", error));
  EXPECT_EQ(error, "line 3: enemy kind \"x\" is not a whole number");
  EXPECT_FALSE(ReadWaveText("Wave1\n1:2.5:1\n", error));
  // The same error string serves all three calls. The exact comparison shows that a new refusal
  // replaces the earlier message instead of adding to it.
  EXPECT_EQ(error, "line 2: count \"2.5\" is not a whole number");
  // Standard C number parsing accepts "nan" as a float, so the reader has to turn it down
  // explicitly.
  EXPECT_FALSE(ReadWaveText("Wave1\n1:2:nan\n", error));
  EXPECT_EQ(error, "line 2: spacing \"nan\" is not a number");
}

TEST(WaveTextTest, AMapTakesAPastedTextFormUnderTheLoadersChecks) {
  // The JSON stops right after the waves key. Every case appends a quoted wave text and the
  // closing brace; the doubled backslash leaves a JSON newline escape, which becomes a real line
  // break when parsed.
  const std::string head = R"({"name": "T", "roads": [{"points": [[-5, 0], [5, 0]]}],
    "land": [{"circle": {"center": [0, 2], "radius": 1}}], "spots": [[0, 2]], "waves": )";
  std::string error;
  auto m = ParseMap(head + "\"Wave1\\n1:6:1\\n2:1:1.4\\nWave2\\n3:2:1.7\\n\"}", "map.json", 1, 17, error);
  ASSERT_TRUE(m) << error;
  ASSERT_EQ(m->waves.parameterMap.size(), 2u);
  EXPECT_EQ(m->waves.parameterMap[0].lisEnemySortInWave[1].enemySort, 2);
  EXPECT_FLOAT_EQ(m->waves.parameterMap[0].lisEnemySortInWave[1].timeAppearEnemy, 1.4f);

  EXPECT_FALSE(ParseMap(head + "\"Wave1\\n1:six:1\\n\"}", "map.json", 1, 17, error));
  // The message grows from the inside out: the text reader names the line, and the loader puts the
  // file and the JSON path in front.
  EXPECT_EQ(error, "map.json: /waves: wave text: line 2: count \"six\" is not a whole number");
  // The syntax is valid here, so the text reader accepts it. Kind 18 is refused afterwards by the
  // loader's own check against the 17 kinds passed in.
  EXPECT_FALSE(ParseMap(head + "\"Wave1\\n18:6:1\\n\"}", "map.json", 1, 17, error));
  EXPECT_NE(error.find("kind 18 has no enemy template"), std::string::npos) << error;
  // A header without entries yields no wave at all, so the loader sees an empty list and applies
  // its minimum of one wave.
  EXPECT_FALSE(ParseMap(head + "\"Wave1\\n\"}", "map.json", 1, 17, error));
  EXPECT_NE(error.find("needs at least 1 wave"), std::string::npos) << error;
}

}  // namespace
}  // namespace bm
