// Off-screen drawing: the SDL renderer on a memory surface, read back as pixels or written as a PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/renderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace bm {

class SdlRenderer;

class OffscreenRenderer : public Renderer {
 public:
  // A width x height surface with a software renderer; nullptr (with a warning) when SDL refuses.
  static std::unique_ptr<OffscreenRenderer> Create(int width, int height);
  ~OffscreenRenderer() override;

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

 private:
  OffscreenRenderer() = default;
  int width_ = 0, height_ = 0;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
};

// Draws the engine's current state once at width x height (the engine's screen size becomes that)
// and writes it to path as a PNG. False, with a warning, on failure.
bool RenderToPng(Engine& engine, int width, int height, const std::string& path);

}  // namespace bm
