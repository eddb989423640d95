// The wave text form: a "Wave<n>" line per wave, then one "kind:count:spacing" line per enemy kind.
#pragma once

#include <optional>
#include <string>

#include "battle/wave_data.h"

namespace bm {

// A real in its shortest decimal form that reads back as the same float (1, 1.4, 3.7).
std::string ShortestReal(float v);

// One wave block: "Wave" + wIndex, then "kind:count:spacing" for each entry; every line ends in "\n".
std::string WaveTextBlock(int wIndex, const LisParaInWave& wave);

// The whole list as text, waves numbered from 1.
std::string WaveText(const CrateDataMap& waves);

// Reads a wave text. Lines containing "Wave" separate waves; any other line is
// "kind:count" or "kind:count:spacing" (spacing defaults to the record's 1.2 s); a line with
// fewer than two fields ends its wave; blank lines are skipped and a wave with no entry is
// left out. A field that is not a number refuses the text: error is "line N: <reason>".
std::optional<CrateDataMap> ReadWaveText(const std::string& text, std::string& error);

}  // namespace bm
