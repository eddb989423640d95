// SoftDevice: a CPU rasteriser into an RGBA buffer, the drawing device of off-screen pictures.
//
// Triangles use affine texture coordinates, bilinear (or nearest) sampling, per-vertex colour
// modulation, straight-alpha blending (dst = src*a + dst*(1-a)) or none, and the top-left fill rule
// on pixel centres with 1/256 pixel vertex precision. Pairs of triangles forming an upright
// rectangle with upright texture coordinates fill as a rectangle. Drawing is queued and runs at
// Finish/ReadPixels (or when a texture in use changes) in horizontal bands, split over a few
// threads when the frame is large; every pixel sees the same operations in the same order
// whichever thread owns its band, so pictures are the same from run to run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sdl/draw_device.h"

namespace bm {

class SoftDevice final : public DrawDevice {
 public:
  // A width x height target, cleared to transparent black. `threads` 0 picks a few by the machine;
  // 1 draws on the calling thread only.
  SoftDevice(int width, int height, int threads = 0);
  ~SoftDevice() override;
  SoftDevice(const SoftDevice&) = delete;
  SoftDevice& operator=(const SoftDevice&) = delete;

  DeviceTexture* CreateTexture(int w, int h, const void* rgba) override;
  DeviceTexture* AdoptTexture(int w, int h, void* rgba) override;
  bool UpdateTexture(DeviceTexture* texture, const SDL_Rect* rect, const void* rgba, int pitch) override;
  void DestroyTexture(DeviceTexture* texture) override;
  void SetBlend(DeviceTexture* texture, DeviceBlend blend) override;
  void SetLinear(DeviceTexture* texture, bool linear) override;
  void Clear(SDL_Color color) override;
  void SetViewport(const SDL_Rect* viewport) override;
  void SetClip(const SDL_Rect* clip) override;
  void FillViewport(SDL_Color color) override;
  void DrawTriangles(DeviceTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount) override;
  void Present() override { Finish(); }
  void Finish() override;
  bool ReadPixels(void* rgba, int pitch) override;
  bool software() const override { return true; }
  std::string LastError() const override { return error_; }

  // A new target size, cleared to transparent black, with no viewport or clip; textures stay.
  void Resize(int width, int height);
  // The finished frame's RGBA rows (width() pixels each), after Finish(); valid until the next draw or resize.
  const uint32_t* FramePixels() {
    Finish();
    return pixels_.data();
  }
  int width() const { return width_; }
  int height() const { return height_; }
  // Off: every triangle takes the general path (tests compare the two).
  bool rectFastPath = true;
  // Off: spans take the plain per-pixel code instead of the vector one, where there is one (tests
  // compare the two, which must agree to the bit).
  bool simdSpans = true;
  // Off: a large opaque picture drawn exactly as in the last frame (the map ground under a still
  // camera) is sampled again instead of copied from that frame's result.
  bool keepLargeBlits = true;

  struct Texture;
  struct Prim;
  class Pool;

 private:
  void Push(const Prim& prim);
  void PushTriangle(const Texture* texture, const SDL_Vertex* a, const SDL_Vertex* b, const SDL_Vertex* c);
  bool PushRect(const Texture* texture, const SDL_Vertex* v[4]);
  bool Uses(const Texture* texture) const;
  void RunBand(int y0, int y1);
  void ChooseKeptBlit();
  void RunQueue(bool background);
  void Ran();
  void WaitForBatch();

  int width_, height_;
  std::vector<uint32_t> pixels_;
  SDL_Rect viewport_{}, clip_{};  // target pixels; clip_ already inside the viewport and the target
  SDL_Rect userClip_{};
  bool hasClip_ = false;
  std::vector<Prim> prims_;    // queued, not yet drawing
  std::vector<Prim> running_;  // being drawn (in the background while inFlight_)
  bool inFlight_ = false;
  std::function<void(int)> bandJob_;
  int64_t queuedArea_ = 0;
  std::unique_ptr<Pool> pool_;
  uint64_t versions_ = 0;  // texture creations and updates so far
  struct KeptBlit;
  std::unique_ptr<KeptBlit> blit_;  // the last large picture that hides what is below it
  std::string error_;
};

}  // namespace bm
