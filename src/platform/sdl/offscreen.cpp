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
  std::string error;
  auto out = Create(width, height, &error);
  if (!out) Log::Warning(error);
  return out;
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return fail("Off-screen size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  out->width_ = width;
  out->height_ = height;
  out->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out->surface_) return fail(std::string("Off-screen surface failed: ") + SDL_GetError());
  out->renderer_ = SDL_CreateSoftwareRenderer(out->surface_);
  if (!out->renderer_) return fail(std::string("Off-screen renderer failed: ") + SDL_GetError());
  out->drawer_ = std::make_unique<SdlRenderer>(out->renderer_);
  out->drawer_->present = false;
  return out;
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::CreateAccelerated(int width, int height, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return fail("Off-screen size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  out->width_ = width;
  out->height_ = height;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("No off-screen video: ") + SDL_GetError());
    out->videoStarted_ = true;
  }
  out->window_ = SDL_CreateWindow("brakmoor", 0, 0, width, height, SDL_WINDOW_HIDDEN);
  if (!out->window_) return fail(std::string("No hidden window: ") + SDL_GetError());
  out->renderer_ = SDL_CreateRenderer(out->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!out->renderer_) return fail(std::string("No accelerated renderer: ") + SDL_GetError());
  out->target_ = SDL_CreateTexture(out->renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!out->target_ || SDL_SetRenderTarget(out->renderer_, out->target_) != 0)
    return fail(std::string("No render target: ") + SDL_GetError());
  out->drawer_ = std::make_unique<SdlRenderer>(out->renderer_);
  out->drawer_->present = false;
  return out;
}

OffscreenRenderer::~OffscreenRenderer() {
  drawer_.reset();
  if (target_) SDL_DestroyTexture(target_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OffscreenRenderer::Finish() const {
  uint8_t pixel[4];
  const SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, pixel, 4);  // returns once the queue is drawn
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
  std::string error;
  bool ok = WritePng(std::filesystem::path(path), &error);
  if (!ok) Log::Warning(error);
  return ok;
}

bool OffscreenRenderer::WritePng(const std::filesystem::path& file, std::string* error) const {
  std::vector<uint8_t> rgb = ReadPixels();
  if (rgb.empty()) {
    if (error) *error = "Could not read the picture back for " + file.string() + ": " + SDL_GetError();
    return false;
  }
  if (stbi_write_png(file.string().c_str(), width_, height_, 3, rgb.data(), width_ * 3) == 0) {
    if (error) *error = "Could not write the picture to '" + file.string() + "'";
    return false;
  }
  return true;
}

bool RenderToPng(Engine& engine, int width, int height, const std::string& path) {
  std::string error;
  bool ok = RenderToPng(engine, width, height, std::filesystem::path(path), &error);
  if (!ok) Log::Warning(error);
  return ok;
}

bool RenderToPng(Engine& engine, int width, int height, const std::filesystem::path& file, std::string* error) {
  std::unique_ptr<OffscreenRenderer> target = OffscreenRenderer::Create(width, height, error);
  if (!target) return false;
  target->drawer().showFrameRate = false;
  engine.screenSize = {static_cast<float>(width), static_cast<float>(height)};
  target->RenderFrame(engine);
  return target->WritePng(file, error);
}

}  // namespace bm
