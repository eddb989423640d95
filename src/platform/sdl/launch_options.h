// The game binary's command line: preference file, start map, and off-screen picture runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/renderer_choice.h"

namespace bm {

struct LaunchOptions {
  std::string prefsPath;          // empty: the default preference file
  std::optional<int> map;         // stored under "Map" before the first scene loads
  std::string replayPath;         // non-empty: start by watching this replay
  std::string offscreenPath;      // non-empty: no window, write the last frame here as a PNG
  int frames = 1;                 // off-screen frames of 0.02 s
  int width = 854, height = 480;  // off-screen picture size
  RendererChoice renderer = RendererChoice::Auto;  // how the window draws
  bool help = false;

  static constexpr int kMaxMap = 999;
  static constexpr int kMaxFrames = 100000;
  static constexpr int kMinSide = 16, kMaxSide = 8192;
};

struct LaunchParse {
  LaunchOptions options;
  std::string error;  // one line; empty when the arguments are good
};

// Reads the arguments after the program name.
LaunchParse ParseLaunchOptions(const std::vector<std::string>& args);

std::string LaunchUsage();

}  // namespace bm
