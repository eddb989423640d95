// DrawDevice: the few drawing operations the SDL renderer needs, over an SDL_Renderer or the CPU rasteriser.
//
// Coordinates are target pixels, origin top-left. Triangle vertices and the clip rect are relative
// to the current viewport, as with SDL_Renderer. Textures are RGBA bytes (R first in memory).
#pragma once

#include <cstdlib>

#include <memory>
#include <string>

#include <SDL.h>

namespace bm {

// A texture made by one DrawDevice; only that device may use or destroy it.
struct DeviceTexture;

enum class DeviceBlend { Blend, None };

class DrawDevice {
 public:
  virtual ~DrawDevice() = default;

  // A w x h texture from tightly packed RGBA rows, blended and linearly filtered; nullptr on failure (see LastError).
  virtual DeviceTexture* CreateTexture(int w, int h, const void* rgba) = 0;
  // The same from a malloc'd RGBA buffer the texture takes over (freed here in any case): a device that keeps
  // its pixels in memory keeps that buffer instead of a copy, so a big page never exists twice.
  virtual DeviceTexture* AdoptTexture(int w, int h, void* rgba) {
    DeviceTexture* t = CreateTexture(w, h, rgba);
    std::free(rgba);
    return t;
  }
  // Replaces the pixels of `rect` (all of it when null); `pitch` is the source's bytes per row.
  virtual bool UpdateTexture(DeviceTexture* texture, const SDL_Rect* rect, const void* rgba, int pitch) = 0;
  virtual void DestroyTexture(DeviceTexture* texture) = 0;
  virtual void SetBlend(DeviceTexture* texture, DeviceBlend blend) = 0;
  virtual void SetLinear(DeviceTexture* texture, bool linear) = 0;

  // The whole target, whatever the viewport and clip.
  virtual void Clear(SDL_Color color) = 0;
  // Null: the whole target.
  virtual void SetViewport(const SDL_Rect* viewport) = 0;
  // Relative to the viewport; null: no clipping beyond the viewport.
  virtual void SetClip(const SDL_Rect* clip) = 0;
  // The viewport (inside the clip rect) set to `color`, unblended.
  virtual void FillViewport(SDL_Color color) = 0;
  // Indexed triangles with one texture; each vertex's colour multiplies the texture.
  virtual void DrawTriangles(DeviceTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                             int indexCount) = 0;
  // Shows the finished frame (windows).
  virtual void Present() = 0;
  // Returns once everything drawn so far is in the target.
  virtual void Finish() = 0;
  // The whole target as RGBA rows, `pitch` bytes apart; false on failure (see LastError).
  virtual bool ReadPixels(void* rgba, int pitch) = 0;

  // True when the pixels are made on the CPU, where a turned quad costs more than an upright one.
  virtual bool software() const = 0;
  virtual std::string LastError() const = 0;
};

// Draws through an SDL_Renderer the caller owns and keeps alive while the device is used.
std::unique_ptr<DrawDevice> MakeSdlDevice(SDL_Renderer* renderer);

}  // namespace bm
