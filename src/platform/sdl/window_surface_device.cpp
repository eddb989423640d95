// WindowSurfaceDevice: the finished frame read from the rasteriser into the window surface and shown.
#include "platform/sdl/window_surface_device.h"

#include <SDL.h>

#include <algorithm>

namespace bm {
namespace {
SDL_Point PixelSize(SDL_Window* window) {
  SDL_Point size{0, 0};
#if SDL_VERSION_ATLEAST(2, 26, 0)
  SDL_GetWindowSizeInPixels(window, &size.x, &size.y);
#else
  SDL_GetWindowSize(window, &size.x, &size.y);
#endif
  return {std::max(1, size.x), std::max(1, size.y)};
}
}  // namespace

WindowSurfaceDevice::WindowSurfaceDevice(SDL_Window* window)
    : window_(window), soft_(PixelSize(window).x, PixelSize(window).y) {}

std::string WindowSurfaceDevice::LastError() const { return error_.empty() ? soft_.LastError() : error_; }

void WindowSurfaceDevice::Present() {
  soft_.Finish();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made again by SDL after a resize
  if (!surface) {
    error_ = std::string("no window surface: ") + SDL_GetError();
    return;
  }
  const int w = soft_.width(), h = soft_.height();
  const uint32_t* frame = soft_.FramePixels();  // converted straight from the rasteriser's frame: no copy between
  // A resize not yet seen by the game: the part both sizes share, the rest as SDL left it.
  const int cw = std::min(w, surface->w), ch = std::min(h, surface->h);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    error_ = std::string("window surface not locked: ") + SDL_GetError();
    return;
  }
  if (cw > 0 && ch > 0)
    SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_RGBA32, frame, w * 4, surface->format->format, surface->pixels,
                      surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (SDL_UpdateWindowSurface(window_) != 0) error_ = std::string("window surface not shown: ") + SDL_GetError();
}

}  // namespace bm
