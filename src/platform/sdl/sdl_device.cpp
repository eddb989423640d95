// SdlDevice: the drawing device over an SDL_Renderer (the window and the accelerated off-screen path).
#include <SDL.h>

#include "platform/sdl/draw_device.h"

namespace bm {
namespace {

// DeviceTexture is only an opaque name here: the pointer is really an SDL_Texture, cast back
// before each use. A handle from another kind of device would be misread.
SDL_Texture* Sdl(DeviceTexture* t) { return reinterpret_cast<SDL_Texture*>(t); }

// Passes each operation straight to SDL and keeps no list of its textures, so whoever creates one
// has to destroy it while the renderer still lives. Viewport, clip and draw colour are the
// renderer's own state and last until the next call that sets them.
class SdlDevice final : public DrawDevice {
 public:
  explicit SdlDevice(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    // If SDL cannot describe the renderer, it counts as not software.
    software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }

  DeviceTexture* CreateTexture(int w, int h, const void* rgba) override {
    // RGBA32 names a byte order, red first in memory, on little- and big-endian machines alike.
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba, w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return reinterpret_cast<DeviceTexture*>(t);
  }
  bool UpdateTexture(DeviceTexture* texture, const SDL_Rect* rect, const void* rgba, int pitch) override {
    return SDL_UpdateTexture(Sdl(texture), rect, rgba, pitch) == 0;
  }
  void DestroyTexture(DeviceTexture* texture) override {
    if (texture) SDL_DestroyTexture(Sdl(texture));
  }
  void SetBlend(DeviceTexture* texture, DeviceBlend blend) override {
    SDL_SetTextureBlendMode(Sdl(texture), blend == DeviceBlend::Blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  }
  void SetLinear(DeviceTexture* texture, bool linear) override {
    SDL_SetTextureScaleMode(Sdl(texture), linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  void Clear(SDL_Color c) override {
    // The clear uses the renderer's draw colour, which FillViewport also sets, so each of them
    // sets it anew.
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
  }
  void SetViewport(const SDL_Rect* viewport) override { SDL_RenderSetViewport(renderer_, viewport); }
  void SetClip(const SDL_Rect* clip) override { SDL_RenderSetClipRect(renderer_, clip); }
  void FillViewport(SDL_Color c) override {
    // Without this a colour with alpha below 255 could mix with the pixels beneath instead of
    // replacing them.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer_, nullptr);  // the viewport only, unlike SDL_RenderClear
  }
  void DrawTriangles(DeviceTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount) override {
    SDL_RenderGeometry(renderer_, Sdl(texture), vertices, vertexCount, indices, indexCount);
  }
  void Present() override { SDL_RenderPresent(renderer_); }
  // SDL may hold draw calls back in a batch, and the graphics driver may queue them further.
  // Reading a pixel forces both to complete; its value is not used.
  void Finish() override {
    uint8_t pixel[4];
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, pixel, 4);  // returns once the queue is drawn
  }
  bool ReadPixels(void* rgba, int pitch) override {
    // The viewport is not put back, so drawing after a read-back starts from the whole target
    // until SetViewport is called again.
    SDL_RenderSetViewport(renderer_, nullptr);  // read-back covers the viewport only
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba, pitch) == 0;
  }
  bool software() const override { return software_; }
  // SDL keeps the message of its latest error and does not clear it on success, so it means
  // something only right after a failed call.
  std::string LastError() const override { return SDL_GetError(); }

 private:
  // Borrowed: the device never destroys it, and it must outlive the device.
  SDL_Renderer* renderer_;
  bool software_ = false;
};

}  // namespace

std::unique_ptr<DrawDevice> MakeSdlDevice(SDL_Renderer* renderer) { return std::make_unique<SdlDevice>(renderer); }

}  // namespace bm
