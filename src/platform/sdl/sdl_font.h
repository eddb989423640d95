// SdlFont: one TrueType font rasterised with stb_truetype into glyph pages, one page per pixel height.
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

// A glyph's place on its page and its box around the pen (pixels, y down from the baseline).
struct Glyph {
  int pageX = 0, pageY = 0;  // top-left on the page
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float advance = 0;
  bool drawn() const { return x1 > x0 && y1 > y0; }
};

// All glyphs rasterised at one pixel height, on one texture that grows as glyphs are added.
class GlyphPage {
 public:
  int pixelHeight() const { return pixelHeight_; }
  float ascent() const { return ascent_; }          // pixels above the baseline
  float lineHeight() const { return lineHeight_; }  // baseline to baseline
  int side() const { return side_; }
  DeviceTexture* texture() const { return texture_; }

 private:
  friend class SdlFont;
  int pixelHeight_ = 0;
  float scale_ = 0, ascent_ = 0, lineHeight_ = 0;
  int side_ = 0;
  std::vector<uint8_t> alpha_;  // side_ x side_ coverage
  DeviceTexture* texture_ = nullptr;
  int cursorX_ = 0, cursorY_ = 0, rowHeight_ = 0;
  bool full_ = false;
  uint64_t lastUsed_ = 0;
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
  static constexpr int kMaxPageSide = 2048;

  // The page for a pixel height (clamped to 1..kMaxPixelHeight), made on first use; nullptr without a font.
  GlyphPage* Page(int pixelHeight);
  // A glyph of the page, rasterised on first use (a full page gives an undrawn glyph that still advances).
  const Glyph& GlyphOf(GlyphPage& page, uint32_t codepoint);
  float Kerning(const GlyphPage& page, uint32_t left, uint32_t right) const;

  // Frees pages unused for a while and textures replaced by bigger ones; call once per frame.
  void EndFrame();
  size_t pageCount() const { return pages_.size(); }
  bool HasPage(int pixelHeight) const;

 private:
  struct Info;
  Glyph Rasterise(GlyphPage& page, uint32_t codepoint);
  bool Grow(GlyphPage& page);
  void Upload(GlyphPage& page, int x, int y, int w, int h);
  DeviceTexture* MakePageTexture(GlyphPage& page);

  DrawDevice& device_;
  std::vector<unsigned char> data_;
  std::unique_ptr<Info> info_;
  bool defaultTried_ = false;
  uint64_t frame_ = 1;
  std::vector<std::unique_ptr<GlyphPage>> pages_;
  std::vector<DeviceTexture*> retired_;
  std::vector<uint32_t> rgba_;  // upload scratch
};

// Decodes the next UTF-8 code point at text[i] and moves i past it; bad bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace bm
