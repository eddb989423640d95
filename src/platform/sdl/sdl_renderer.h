// SdlRenderer: draws every camera's shapes, sprites, text and particles, batched per texture, on a drawing device.
//
// Per camera (depth order, its viewport, its culling mask), everything sorts by sortingOrder, then
// creation order. Flat shapes and particles draw from the atlas's "white" picture, so a run of
// shapes, sprites and particles on one atlas page is a single triangle-list call; a batch
// ends only where the texture changes (another page, a glyph page) or the camera ends.
// Engine pixels are the renderer's output pixels, so a camera's pixels per unit already holds the
// window's pixel density: text is rasterised at exactly the height it has on screen once that height
// holds (text changing size is drawn from a few stepped rasters; see SdlFont::Page).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/presentation.h"
#include "platform/draw_list.h"
#include "platform/renderer.h"
#include "platform/sdl/draw_device.h"
#include "platform/sdl/sdl_font.h"
#include "platform/sdl/sdl_textures.h"

namespace bm {

class SdlRenderer : public Renderer {
 public:
  // Draws on `target`, which the caller owns and keeps alive while this renderer is used.
  explicit SdlRenderer(SDL_Renderer* target);
  // Draws on `device`, owned from now on.
  explicit SdlRenderer(std::unique_ptr<DrawDevice> device);
  ~SdlRenderer() override;

  void RenderFrame(Engine& engine) override;

  bool showFrameRate = true;
  // Presents the finished frame (windows); off-screen surfaces need no present.
  bool present = true;

  // Batches (runs of one texture) of the last frame: triangle-list calls, but for software drawing,
  // which gets a long batch in pieces.
  int drawCalls() const { return drawCalls_; }
  // Reads sprites from this manifest instead of AssetDir()/atlas.json.
  void SetAtlasPath(const std::filesystem::path& manifest);
  // The pixel box a label is drawn in at this world scale and camera density (after its fitting
  // into maxWidth), and its line height in pixels; zero when nothing would be drawn.
  Vec2 MeasureLabel(const TextLabel& label, Vec2 scale, float pixelsPerUnit, float* lineHeight = nullptr);
  SdlTextures& textures() { return textures_; }
  SdlFont& font() { return font_; }
  DrawDevice& device() { return *device_; }

 private:
  struct CachedSprite {
    std::string name;
    SpriteRegion region;
  };
  // fillBackground false: the frame's clear already gave this camera its background.
  void DrawCamera(const Camera& camera, float screenHeight, bool fillBackground);
  // Reads back what the cameras drew for a pending screen capture.
  void KeepFrame(const Engine& engine);
  void DrawShape(const DrawItem& item, const ViewTransform& view);
  void DrawSprite(const DrawItem& item, const ViewTransform& view);
  void DrawParticles(const DrawItem& item, const ViewTransform& view);
  void DrawLabel(const DrawItem& item, const ViewTransform& view);
  // True when no part of the label can reach the current viewport.
  bool LabelOutsideView(const DrawItem& item, const ViewTransform& view) const;
  // A label's text as drawn (wrapped when it may be), its glyph page and its size on screen.
  struct LabelFit {
    GlyphPage* page = nullptr;  // nullptr: nothing to draw
    std::string text;
    float onScreen = 0;  // line height in pixels
    int pixels = 0;      // the glyph page's pixel height asked for
    float width = 0, height = 0;
  };
  LabelFit FitLabel(const TextLabel& label, Vec2 scale, float pixelsPerUnit);
  // Lays out and queues text; origin and the unit axes are in viewport pixels per glyph pixel.
  // Each line's width in glyph-page pixels into lineWidths_ (rasterising glyphs not seen yet).
  void MeasureLines(std::string_view text, GlyphPage& page);
  // Width in glyph-page pixels of the longest line of text.
  float WidestLine(std::string_view text, GlyphPage& page);
  void QueueText(std::string_view text, TextLabel::Align align, float verticalAnchor, Vec2 origin, Vec2 axisX,
                 Vec2 axisY, GlyphPage& page, SDL_Color color, bool outline);
  const SpriteRegion& Resolve(const Component* owner, const std::string& name);
  void UseTexture(DeviceTexture* texture);
  void Quad(const Vec2 corners[4], float u0, float v0, float u1, float v1, SDL_Color color);
  void Flush();

  std::unique_ptr<DrawDevice> device_;  // before the textures and the font, which free on it
  SdlTextures textures_;
  SdlFont font_;
  DrawList list_;
  FrameRateCounter frameRate_;
  std::unordered_map<const Component*, CachedSprite> sprites_;
  // Software drawing fills a turned quad much slower than an upright one, so there
  // particles smaller than this many pixels are drawn upright (invisible at that size).
  static constexpr float kSmallParticlePixels = 24;
  bool uprightSmallParticles_ = false;
  // Software drawing gets a long run of one texture in pieces of this many indices, so it can draw
  // the first pieces while the later ones are made; a graphics device gets it in one call.
  static constexpr size_t kSplitIndices = 6 * 128;
  bool splitBatches_ = false;
  bool batchContinues_ = false;  // the queued triangles carry on a batch already handed over
  DeviceTexture* batchTexture_ = nullptr;
  bool batchOpaque_ = false;  // the batch's page has no transparency and no vertex fades it
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<float> lineWidths_;
  struct PlacedGlyph {
    float penX, baseline;  // the glyph's pen position, rounded, and its line's baseline, in glyph-page pixels
    Glyph glyph;
  };
  std::vector<PlacedGlyph> placed_;  // the label being queued
  float viewWidth_ = 0, viewHeight_ = 0;  // the current viewport, for skipping what lies outside it
  int drawCalls_ = 0;
};

}  // namespace bm
