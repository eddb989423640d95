// SdlFont: one TrueType font rasterised with stb_truetype at a few quantised pixel heights into one shared glyph atlas.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sdl/draw_device.h"

namespace bm {

// What the glyph cache has cost the device so far: textures made and pixel bytes sent to them.
struct GlyphCacheStats {
  uint64_t texturesCreated = 0;
  uint64_t bytesUploaded = 0;
  uint64_t glyphsRasterised = 0;
  uint64_t glyphsEvicted = 0;  // dropped to make room for others
};

// A glyph's place on the atlas and its box around the pen (pixels, y down from the baseline).
struct Glyph {
  int pageX = 0, pageY = 0;  // top-left on the atlas
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float advance = 0;
  int shelf = -1;  // the atlas row holding it; -1 when it has no pixels there
  bool drawn() const { return shelf >= 0; }
};

class SdlFont;

// The glyphs rasterised at one pixel height; their pixels live on the font's shared atlas.
class GlyphPage {
 public:
  int pixelHeight() const { return pixelHeight_; }
  float ascent() const { return ascent_; }          // pixels above the baseline
  float lineHeight() const { return lineHeight_; }  // baseline to baseline
  // The atlas as it stands now (it may be replaced by a bigger one when glyphs are added).
  DeviceTexture* texture() const;
  int width() const;
  int height() const;

 private:
  friend class SdlFont;
  const SdlFont* font_ = nullptr;
  int pixelHeight_ = 0;
  float scale_ = 0, ascent_ = 0, lineHeight_ = 0;
  Glyph ascii_[128];
  bool asciiReady_[128] = {};
  std::unordered_map<uint32_t, Glyph> others_;
};

class SdlFont {
 public:
  // Textures are made on `device`, which must outlive this object.
  explicit SdlFont(DrawDevice& device);
  ~SdlFont();
  SdlFont(const SdlFont&) = delete;
  SdlFont& operator=(const SdlFont&) = delete;

  // Reads a TTF file; false with the file and the reason in `error`.
  bool Load(const std::filesystem::path& file, std::string* error);
  // The game's font: the first .ttf (by name) in AssetDir()/fonts, tried once; a failure is logged once.
  bool LoadDefault();
  bool loaded() const { return !data_.empty(); }

  static constexpr int kMaxPixelHeight = 192;  // bigger text scales this raster up
  static constexpr int kMaxAtlasSide = 2048;

  // The pixel height text of `pixelHeight` is rasterised at: exact for small text, then steps about
  // 7 % apart, so text growing or shrinking on screen reuses a few rasters instead of making one per pixel.
  static int RasterHeight(int pixelHeight);
  // The page text of `pixelHeight` (clamped to 1..kMaxPixelHeight) is drawn from, made on first use;
  // nullptr without a font. Text whose height holds for kSteadyFrames frames (or in the first frame
  // drawn, or with a page of its own already) gets its exact height; a height changing every frame,
  // as a label grows or shrinks, gets RasterHeight's step and is scaled from it when drawn.
  GlyphPage* Page(int pixelHeight);
  static constexpr int kSteadyFrames = 20;
  // A glyph of the page, rasterised on first use. With no room left on the atlas this frame it is
  // undrawn (it still advances) and is tried again on a later frame.
  const Glyph& GlyphOf(GlyphPage& page, uint32_t codepoint);
  float Kerning(const GlyphPage& page, uint32_t left, uint32_t right) const;

  // Frees atlases replaced this frame; call once per frame, after the frame is drawn.
  void EndFrame();
  bool HasPage(int pixelHeight) const;
  size_t pageCount() const { return pages_.size(); }
  const GlyphCacheStats& stats() const { return stats_; }
  int atlasWidth() const { return width_; }
  int atlasHeight() const { return height_; }

 private:
  friend class GlyphPage;
  struct Info;
  // A row of the atlas; its glyphs go left to right and all leave together when it is reused.
  struct Shelf {
    int y = 0, height = 0, cursorX = 0;
    uint64_t lastUsed = 0;
    std::vector<std::pair<GlyphPage*, uint32_t>> glyphs;
  };
  // The glyph, on the atlas unless it has no pixels; `keep` false when there was no room for it.
  Glyph Rasterise(GlyphPage& page, uint32_t codepoint, bool& keep);
  Glyph* Slot(GlyphPage& page, uint32_t codepoint);
  // A shelf with room for a w x h box (padding included), or -1.
  int PlaceBox(int w, int h);
  int FindShelf(int w, int h) const;
  // Empties the run of shelves, all last used before `before`, that has been idle longest and is
  // together at least h rows tall, and makes it one shelf; its index, or -1.
  int ReuseShelves(int h, uint64_t before);
  void Evict(Shelf& shelf);
  bool Grow();
  void Upload(int x, int y, int w, int h);
  DeviceTexture* MakeAtlasTexture();

  DrawDevice& device_;
  std::vector<unsigned char> data_;
  std::unique_ptr<Info> info_;
  bool defaultTried_ = false;
  uint64_t frame_ = 1;
  uint64_t grownInFrame_ = 0;
  std::vector<std::unique_ptr<GlyphPage>> pages_;
  GlyphPage* byHeight_[kMaxPixelHeight + 1] = {};
  uint64_t askedInFrame_[kMaxPixelHeight + 1] = {};  // the last frame each height was asked for
  int askedFrames_[kMaxPixelHeight + 1] = {};        // frames in a row it has been asked for
  Glyph missing_;  // a glyph that found no room this frame
  bool fullWarned_ = false;
  // The atlas: coverage on the CPU (kept to copy into a bigger texture) and its texture.
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> alpha_;
  DeviceTexture* texture_ = nullptr;
  std::vector<Shelf> shelves_;  // top to bottom
  int shelvesEnd_ = 0;          // the first row below the last shelf
  std::vector<DeviceTexture*> retired_;
  std::vector<uint32_t> rgba_;  // upload scratch
  GlyphCacheStats stats_;
};

// Decodes the next UTF-8 code point at text[i] and moves i past it; bad bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace bm
