// Off-screen drawing: the CPU rasteriser or a hidden accelerated target, pixel read-back and PNG output.
#include "platform/sdl/offscreen.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <new>

#include "engine/log.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/soft_device.h"

namespace bm {
namespace {
constexpr int kMaxSide = 16384;

// Returns a nullptr_t so that a factory can return the call directly as its empty unique_ptr. A
// caller that passes no error string just loses the reason.
std::nullptr_t Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return nullptr;
}
}  // namespace

// A target of checked size with nothing to draw with yet.
std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Blank(int width, int height, std::string* error) {
  // Every surface passes this check, so a picture has at least one pixel. WritePng relies on that
  // when it takes an empty read-back as a failure.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return Fail(error, "Off-screen size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
  // The constructor is private, which rules out make_unique here.
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  out->width_ = width;
  out->height_ = height;
  return out;
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height) {
  std::string error;
  auto out = Create(width, height, &error);
  if (!out) Log::Warning(error);
  return out;
}

// Takes a checked blank surface and gives it a drawer over a CPU device of the same size. No SDL
// window, renderer or target texture is made, so those members stay null and the destructor skips
// them.
std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height, std::string* error) {
  auto fail = [error](std::string why) { return Fail(error, std::move(why)); };
  std::unique_ptr<OffscreenRenderer> out = Blank(width, height, error);
  if (!out) return nullptr;
  // A size within the limit can still be too much for memory; the exception becomes an ordinary
  // failure with a reason, as for the other errors.
  try {
    out->drawer_ = std::make_unique<SdlRenderer>(std::make_unique<SoftDevice>(width, height));
  } catch (const std::bad_alloc&) {
    return fail("Off-screen picture " + std::to_string(width) + "x" + std::to_string(height) + " does not fit in memory");
  }
  out->drawer_->present = false;
  return out;
}

// Builds video, window, renderer, target and drawer in the order they depend on each other. Each
// handle goes into out as soon as it exists, so an early return lets the destructor release just
// what was made. The SDL error is copied into the message before that clean-up runs.
std::unique_ptr<OffscreenRenderer> OffscreenRenderer::CreateAccelerated(int width, int height, std::string* error) {
  auto fail = [error](std::string why) { return Fail(error, std::move(why)); };
  std::unique_ptr<OffscreenRenderer> out = Blank(width, height, error);
  if (!out) return nullptr;
  // Video that is already running keeps its driver and is not shut down by this object. The hint
  // has to come before the start, because SDL picks the driver then.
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
  // The texture stays the renderer's current target, so both drawing and read-back use it and the
  // hidden window's own surface is not involved.
  if (!out->target_ || SDL_SetRenderTarget(out->renderer_, out->target_) != 0)
    return fail(std::string("No render target: ") + SDL_GetError());
  out->drawer_ = std::make_unique<SdlRenderer>(out->renderer_);
  out->drawer_->present = false;
  return out;
}

// Tears down in reverse order of creation. The drawer goes first because its device draws through
// renderer_, and the texture goes before the renderer that made it.
OffscreenRenderer::~OffscreenRenderer() {
  drawer_.reset();
  if (target_) SDL_DestroyTexture(target_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OffscreenRenderer::Finish() const { drawer_->device().Finish(); }

void OffscreenRenderer::AttachTo(Engine& engine) {
  engine.screenSize = {static_cast<float>(width_), static_cast<float>(height_)};
  Renderer::AttachTo(engine);
}

void OffscreenRenderer::RenderFrame(Engine& engine) { drawer_->RenderFrame(engine); }

std::vector<uint8_t> OffscreenRenderer::ReadPixels() const {
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  if (!drawer_->device().ReadPixels(rgba.data(), width_ * 4)) {
    Log::Warning("Off-screen read-back failed: " + drawer_->device().LastError());
    return {};
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
  // Drops the alpha byte: pixel 1 copies bytes 4 to 6 of rgba into bytes 3 to 5 of rgb.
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
  // The device's message is fetched right after the failed read, before another call can replace
  // it.
  if (rgb.empty()) {
    if (error) *error = "Could not read the picture back for " + file.string() + ": " + drawer_->device().LastError();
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

// Makes a CPU surface, draws one frame and writes it; the surface is gone on return. It calls
// RenderFrame directly instead of AttachTo, so the engine keeps its own render step, but its
// screenSize stays at the picture's size afterwards.
bool RenderToPng(Engine& engine, int width, int height, const std::filesystem::path& file, std::string* error) {
  std::unique_ptr<OffscreenRenderer> target = OffscreenRenderer::Create(width, height, error);
  if (!target) return false;
  target->drawer().showFrameRate = false;
  engine.screenSize = {static_cast<float>(width), static_cast<float>(height)};
  target->RenderFrame(engine);
  return target->WritePng(file, error);
}

}  // namespace bm
