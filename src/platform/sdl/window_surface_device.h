// WindowSurfaceDevice: our CPU rasteriser drawing a window's frames, shown through SDL's window surface (no GL).
#pragma once

#include <memory>
#include <vector>

#include "platform/sdl/draw_device.h"
#include "platform/sdl/soft_device.h"

struct SDL_Window;

namespace bm {

class WindowSurfaceDevice final : public DrawDevice {
 public:
  // Draws at the window's size in pixels; the window must outlive this device.
  explicit WindowSurfaceDevice(SDL_Window* window);

  // The window's new size in pixels: the next frame is drawn at it.
  void Resize(int width, int height) { soft_.Resize(width, height); }
  int width() const { return soft_.width(); }
  int height() const { return soft_.height(); }

  DeviceTexture* CreateTexture(int w, int h, const void* rgba) override { return soft_.CreateTexture(w, h, rgba); }
  DeviceTexture* AdoptTexture(int w, int h, void* rgba) override { return soft_.AdoptTexture(w, h, rgba); }
  bool UpdateTexture(DeviceTexture* texture, const SDL_Rect* rect, const void* rgba, int pitch) override {
    return soft_.UpdateTexture(texture, rect, rgba, pitch);
  }
  void DestroyTexture(DeviceTexture* texture) override { soft_.DestroyTexture(texture); }
  void SetBlend(DeviceTexture* texture, DeviceBlend blend) override { soft_.SetBlend(texture, blend); }
  void SetLinear(DeviceTexture* texture, bool linear) override { soft_.SetLinear(texture, linear); }
  void Clear(SDL_Color color) override { soft_.Clear(color); }
  void SetViewport(const SDL_Rect* viewport) override { soft_.SetViewport(viewport); }
  void SetClip(const SDL_Rect* clip) override { soft_.SetClip(clip); }
  void FillViewport(SDL_Color color) override { soft_.FillViewport(color); }
  void DrawTriangles(DeviceTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount) override {
    soft_.DrawTriangles(texture, vertices, vertexCount, indices, indexCount);
  }
  // Finishes the frame and copies it into the window's surface, converted to its pixel format.
  void Present() override;
  void Finish() override { soft_.Finish(); }
  bool ReadPixels(void* rgba, int pitch) override { return soft_.ReadPixels(rgba, pitch); }
  bool software() const override { return true; }
  std::string LastError() const override;

 private:
  SDL_Window* window_;
  SoftDevice soft_;
  std::string error_;
};

}  // namespace bm
