// Command-line parsing by hand: every number checked with from_chars and against its range.
#include "platform/sdl/launch_options.h"

#include <charconv>

namespace bm {
namespace {

// The whole text as a decimal int in [lo, hi], or nothing.
std::optional<int> ParseInt(const std::string& text, int lo, int hi) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so the ptr test refuses "12x", and
  // ec reports overflow. It skips no leading space and takes no plus sign, so " 5" and "+5" are
  // refused too.
  if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi) return std::nullopt;
  return value;
}

}  // namespace

// Walks the arguments once, left to right. The first bad one ends the parse, leaving the options
// read before it in the result, so callers look at error before using them. A repeated option
// overwrites its earlier value.
LaunchParse ParseLaunchOptions(const std::vector<std::string>& args) {
  using L = LaunchOptions;
  LaunchParse out;
  LaunchOptions& o = out.options;
  bool framesGiven = false, sizeGiven = false;
  auto fail = [&out](std::string message) {
    out.error = std::move(message);
    return out;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so a bad argument later still sets error although help is
      // already true.
      o.help = true;
      continue;
    }
    // An option that takes a value must be named here and have its own branch below: the closing
    // else treats whatever is left as --size.
    bool takesValue =
        arg == "--prefs" || arg == "--map" || arg == "--replay" || arg == "--offscreen" || arg == "--frames" || arg == "--size" ||
        arg == "--renderer";
    if (!takesValue) return fail("unknown argument '" + arg + "'");
    if (i + 1 >= args.size()) return fail(arg + " needs a value");
    // The next argument is taken as it stands, even with leading dashes, and the increment keeps
    // the loop from reading it again as an option.
    const std::string& value = args[++i];
    if (arg == "--prefs") {
      if (value.empty()) return fail("--prefs needs a file name");
      o.prefsPath = value;
    } else if (arg == "--map") {
      // Map 0 is valid, which is why options.map is an optional: empty means not given.
      auto n = ParseInt(value, 0, L::kMaxMap);
      if (!n) return fail("--map must be a whole number from 0 to " + std::to_string(L::kMaxMap));
      o.map = *n;
    } else if (arg == "--replay") {
      if (value.empty()) return fail("--replay needs a file name");
      o.replayPath = value;
    } else if (arg == "--offscreen") {
      if (value.empty()) return fail("--offscreen needs a file name");
      o.offscreenPath = value;
    } else if (arg == "--renderer") {
      auto choice = ParseRendererChoice(value);
      if (!choice) return fail("--renderer must be auto, software or accelerated");
      o.renderer = *choice;
    } else if (arg == "--frames") {
      auto n = ParseInt(value, 1, L::kMaxFrames);
      if (!n) return fail("--frames must be a whole number from 1 to " + std::to_string(L::kMaxFrames));
      o.frames = *n;
      framesGiven = true;
    } else {  // --size WxH
      // Splits at the first x: "640x360" gives 640 and 360, while "640x360x2" leaves "360x2",
      // which ParseInt refuses. The npos tests matter because npos + 1 wraps to 0 and would read
      // the whole text as the height.
      size_t x = value.find('x');
      auto w = x == std::string::npos ? std::nullopt : ParseInt(value.substr(0, x), L::kMinSide, L::kMaxSide);
      auto h = x == std::string::npos ? std::nullopt : ParseInt(value.substr(x + 1), L::kMinSide, L::kMaxSide);
      if (!w || !h)
        return fail("--size must be WIDTHxHEIGHT, each from " + std::to_string(L::kMinSide) + " to " +
                    std::to_string(L::kMaxSide));
      o.width = *w;
      o.height = *h;
      sizeGiven = true;
    }
  }
  // Checked after the loop so that --offscreen may come before or after the other two. The flags
  // are needed because "--frames 1" equals the default and would otherwise go unnoticed.
  if ((framesGiven || sizeGiven) && o.offscreenPath.empty()) return fail("--frames and --size need --offscreen");
  return out;
}

std::string LaunchUsage() {
  return "Usage: brakmoor [options]\n"
         "  --prefs FILE       preference file (default: the player's data folder)\n"
         "  --map N            start straight in a battle on map N (stored in the preferences);\n"
         "                     without it the game opens on its title screen and map list\n"
         "  --replay FILE      start by watching a recorded battle (nothing is stored); Back\n"
         "                     goes to the map list, and so does a replay that is refused\n"
         "  --renderer R       how the window draws: accelerated (the GPU through SDL), software (our\n"
         "                     rasteriser, no GL), or auto (default: software where GL would be a\n"
         "                     software driver itself, as on a machine without a GPU)\n"
         "  --offscreen FILE   no window: run frames and write the last one to FILE as a PNG\n"
         "  --frames N         off-screen frames of 0.02 s (default 1)\n"
         "  --size WxH         off-screen picture size (default 854x480)\n"
         "  --help             this text\n";
}

}  // namespace bm
