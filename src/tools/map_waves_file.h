// Replacing the "waves" of a map file's text while keeping the rest of the file byte for byte.
#pragma once

#include <string>

#include "battle/wave_data.h"

namespace bm {

// The waves as the map files write them: an array of waves, each an array of
// {"kind", "count", "spacing"}, laid out with two-space indents under a key at `indent` spaces.
std::string WavesJsonText(const CrateDataMap& waves, int indent);

// text with the value of its top-level "waves" key replaced by the given waves. False (with error)
// when text is not a JSON object or has no top-level "waves".
bool ReplaceMapWaves(const std::string& text, const CrateDataMap& waves, std::string& out, std::string& error);


}  // namespace bm
