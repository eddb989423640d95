// Screen capture: the renderer keeps the next frame it draws when asked, and PNG files are written from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bm {

class Engine;

// A drawn frame, RGB bytes row by row from the top row down.
struct CapturedFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

class FrameCapture {
 public:
  // Asks the renderer to keep the next frame it draws.
  static void Request();
  static bool Requested();
  // Called by a renderer after drawing the cameras (before any overlay of its own).
  static void Keep(CapturedFrame frame);
  // The frame kept since the request; when no renderer drew one (headless), the fallback draws
  // the engine's current state. Nullopt when neither gave a frame.
  static std::optional<CapturedFrame> Take(Engine& engine);
  // The headless drawer (the simulator installs the off-screen renderer); empty to remove.
  static void SetFallback(std::function<std::optional<CapturedFrame>(Engine&)> fallback);
};

// Encodes the frame as PNG and writes it atomically (a reader sees the old file or the new one).
bool WritePngFile(const std::string& path, const CapturedFrame& frame, std::string& error);

}  // namespace bm
