// Off-screen drawing: memory surface, software renderer, pixel read-back and PNG output.
#include "platform/sdl/offscreen.h"

#include <SDL.h>
#include <stb_image_write.h>

#include "engine/log.h"
#include "platform/sdl/sdl_renderer.h"

namespace bm {
namespace {
constexpr int kMaxSide = 16384;
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    Log::Warning("Off-screen size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
    return nullptr;
  }
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  out->width_ = width;
  out->height_ = height;
  out->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out->surface_) {
    Log::Warning(std::string("Off-screen surface failed: ") + SDL_GetError());
    return nullptr;
  }
  out->renderer_ = SDL_CreateSoftwareRenderer(out->surface_);
  if (!out->renderer_) {
    Log::Warning(std::string("Off-screen renderer failed: ") + SDL_GetError());
    return nullptr;
  }
  out->drawer_ = std::make_unique<SdlRenderer>(out->renderer_);
  out->drawer_->present = false;
  return out;
}

OffscreenRenderer::~OffscreenRenderer() {
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::AttachTo(Engine& engine) {
  engine.screenSize = {static_cast<float>(width_), static_cast<float>(height_)};
  Renderer::AttachTo(engine);
}

void OffscreenRenderer::RenderFrame(Engine& engine) { drawer_->RenderFrame(engine); }

std::vector<uint8_t> OffscreenRenderer::ReadPixels() const {
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  SDL_RenderSetViewport(renderer_, nullptr);  // read-back covers the viewport only
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width_ * 4) != 0) {
    Log::Warning(std::string("Off-screen read-back failed: ") + SDL_GetError());
    return {};
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
  for (size_t i = 0, n = rgb.size() / 3; i < n; ++i)
    for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
  return rgb;
}

bool OffscreenRenderer::WritePng(const std::string& path) const {
  std::vector<uint8_t> rgb = ReadPixels();
  if (rgb.empty()) return false;
  if (stbi_write_png(path.c_str(), width_, height_, 3, rgb.data(), width_ * 3) == 0) {
    Log::Warning("Could not write the picture to '" + path + "'");
    return false;
  }
  return true;
}

bool RenderToPng(Engine& engine, int width, int height, const std::string& path) {
  std::unique_ptr<OffscreenRenderer> target = OffscreenRenderer::Create(width, height);
  if (!target) return false;
  engine.screenSize = {static_cast<float>(width), static_cast<float>(height)};
  target->RenderFrame(engine);
  return target->WritePng(path);
}

}  // namespace bm
