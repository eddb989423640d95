// brakmoor-sfx's library: renders sound clips and music tracks from JSON recipes into 16-bit mono WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bm::sfx {

inline constexpr int kSampleRate = 44100;

// A refused recipe: the JSON pointer of the offending value and the reason.
struct RecipeError : std::runtime_error {
  RecipeError(std::string pointer, std::string reason);
  std::string pointer;
  std::string reason;
};

struct Clip {
  std::vector<float> samples;  // mono, kSampleRate, peak-normalised
  bool loop = false;
};

// Renders a recipe: a sound effect (it has "layers") or a music track (it has "tempo").
// Throws RecipeError for unknown keys, missing keys and out-of-range values.
Clip RenderRecipe(const nlohmann::json& recipe);

// Reads and renders a recipe file. On failure returns false and sets `error` to
// "<file>: <json pointer>: <reason>".
bool RenderRecipeFile(const std::filesystem::path& file, Clip& clip, std::string& error);

// Writes 16-bit PCM mono kSampleRate WAV (via a temporary file renamed into place).
bool WriteWav(const std::filesystem::path& file, const std::vector<float>& samples, std::string& error);

// Numbers for checking a clip without listening to it.
struct ClipStats {
  double seconds = 0;
  double peak = 0;
  double rms = 0;
  double dc = 0;                // mean sample value
  double zeroCrossingRate = 0;  // sign changes per second
  double centroid = 0;          // power-weighted mean frequency, Hz
  double activeSeconds = 0;     // from the first to the last sample above -40 dB of the peak
  double maxStep = 0;           // largest jump between neighbouring samples
  double seamStep = 0;          // jump from the last sample back to the first
};
ClipStats Analyse(const std::vector<float>& samples);

// The brakmoor-sfx command line (arguments without the program name). Returns 0 on success,
// 2 for bad arguments, an unreadable or refused recipe, or a failed write.
int RunSfx(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bm::sfx
