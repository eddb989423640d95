// Off-screen drawing: the SDL renderer on our CPU rasteriser (or an accelerated target), read back as pixels or a PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace bm {

class SdlRenderer;

class OffscreenRenderer : public Renderer {
 public:
  // A width x height picture drawn by the CPU rasteriser; nullptr (with a warning) when it cannot be made.
  static std::unique_ptr<OffscreenRenderer> Create(int width, int height);
  // The same, saying why in `error` instead of logging.
  static std::unique_ptr<OffscreenRenderer> Create(int width, int height, std::string* error);
  // Draws with the machine's accelerated renderer into a target texture of a hidden window (SDL's
  // "offscreen" video driver when no video is running yet, so no display is needed); nullptr, saying
  // why, when there is none.
  static std::unique_ptr<OffscreenRenderer> CreateAccelerated(int width, int height, std::string* error);
  ~OffscreenRenderer() override;
  // Waits until the frame drawn so far is finished (accelerated renderers queue their work).
  void Finish() const;

  int width() const { return width_; }
  int height() const { return height_; }
  SdlRenderer& drawer() { return *drawer_; }

  // Sets the engine's screen size to this surface's and makes this the engine's render step.
  void AttachTo(Engine& engine) override;
  void RenderFrame(Engine& engine) override;

  // The last frame, RGB bytes row by row from the top row down; empty on failure.
  std::vector<uint8_t> ReadPixels() const;
  // Writes the last frame as a PNG; false (with a warning) on failure.
  bool WritePng(const std::string& path) const;
  // The same, saying why in `error` instead of logging.
  bool WritePng(const std::filesystem::path& file, std::string* error) const;

 private:
  OffscreenRenderer() = default;
  static std::unique_ptr<OffscreenRenderer> Blank(int width, int height, std::string* error);
  int width_ = 0, height_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Texture* target_ = nullptr;
  bool videoStarted_ = false;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
};

// Draws the engine's current state once at width x height (the engine's screen size becomes that)
// and writes it to path as a PNG. False, with a warning, on failure.
bool RenderToPng(Engine& engine, int width, int height, const std::string& path);
// The same for the simulator and tools: no frame-rate overlay, and the reason for a failure in `error`
// (naming the file) instead of a log line.
bool RenderToPng(Engine& engine, int width, int height, const std::filesystem::path& file, std::string* error);

}  // namespace bm
