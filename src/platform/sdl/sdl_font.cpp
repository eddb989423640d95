// SdlFont: stb_truetype glyph rasterising, shelf-packed glyph pages, page growth and eviction.
#include "platform/sdl/sdl_font.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

// The implementation lives here, private to this file, so it never clashes with libstb's copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/log.h"
#include "platform/asset_dir.h"

namespace bm {
namespace {
constexpr int kFirstSide = 256;
constexpr int kPadding = 2;  // keeps filtered edges of neighbours apart
constexpr uint64_t kEvictAfterFrames = 300;
constexpr size_t kMaxPages = 12;
}  // namespace

struct SdlFont::Info {
  stbtt_fontinfo font{};
  int ascent = 0, descent = 0, lineGap = 0;
  // Kerning of ASCII pairs in font units, looked up once each: every label asks for it on every frame.
  static constexpr int kUnknown = INT_MIN;
  std::vector<int> asciiKern = std::vector<int>(128 * 128, kUnknown);
};

uint32_t NextCodepoint(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i++);
  if (b < 0x80) return b;
  int extra = (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = b & (0x3Fu >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3Fu);
  }
  return cp;
}

SdlFont::SdlFont(DrawDevice& device) : device_(device) {}

SdlFont::~SdlFont() {
  for (auto& p : pages_)
    if (p->texture_) device_.DestroyTexture(p->texture_);
  for (DeviceTexture* t : retired_) device_.DestroyTexture(t);
}

bool SdlFont::Load(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return false;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot be opened");
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12) return fail("too short to be a TrueType font");
  auto info = std::make_unique<Info>();
  int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info->font, bytes.data(), offset)) return fail("not a TrueType font");
  for (auto& p : pages_)
    if (p->texture_) device_.DestroyTexture(p->texture_);
  pages_.clear();
  data_ = std::move(bytes);
  info->font.data = data_.data();  // the moved buffer keeps its storage, but say so explicitly
  stbtt_GetFontVMetrics(&info->font, &info->ascent, &info->descent, &info->lineGap);
  info_ = std::move(info);
  return true;
}

bool SdlFont::LoadDefault() {
  if (loaded()) return true;
  if (defaultTried_) return false;
  defaultTried_ = true;
  const std::filesystem::path dir = AssetDir() / "fonts";
  std::vector<std::filesystem::path> ttfs;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".ttf") ttfs.push_back(it->path());
  std::sort(ttfs.begin(), ttfs.end());
  if (ttfs.empty()) {
    Log::Warning("No font in " + dir.string() + " (build the brakmoor_assets target): text is not drawn");
    return false;
  }
  std::string error;
  if (!Load(ttfs.front(), &error)) {
    Log::Warning("Font not loaded, text is not drawn: " + error);
    return false;
  }
  return true;
}

GlyphPage* SdlFont::Page(int pixelHeight) {
  if (!info_) return nullptr;
  pixelHeight = std::clamp(pixelHeight, 1, kMaxPixelHeight);
  for (auto& p : pages_)
    if (p->pixelHeight_ == pixelHeight) {
      p->lastUsed_ = frame_;
      return p.get();
    }
  if (pages_.size() >= kMaxPages) {  // too many sizes at once: drop the one unused the longest
    auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                   [](const auto& a, const auto& b) { return a->lastUsed_ < b->lastUsed_; });
    if ((*oldest)->texture_) retired_.push_back((*oldest)->texture_);
    pages_.erase(oldest);
  }
  auto page = std::make_unique<GlyphPage>();
  page->pixelHeight_ = pixelHeight;
  page->scale_ = stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(pixelHeight));
  page->ascent_ = static_cast<float>(info_->ascent) * page->scale_;
  page->lineHeight_ = static_cast<float>(info_->ascent - info_->descent + info_->lineGap) * page->scale_;
  page->lastUsed_ = frame_;
  // Start big enough for the printable ASCII set at this height.
  int side = kFirstSide;
  while (side < kMaxPageSide && (side / (pixelHeight + kPadding)) * (side / (pixelHeight * 3 / 4 + kPadding + 1)) < 96)
    side *= 2;
  page->side_ = side;
  page->alpha_.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  page->texture_ = MakePageTexture(*page);
  if (!page->texture_) {
    Log::Warning("Glyph page texture failed: " + device_.LastError());
    return nullptr;
  }
  pages_.push_back(std::move(page));
  return pages_.back().get();
}

void SdlFont::Upload(GlyphPage& page, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  rgba_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // White with coverage as alpha: the vertex colour tints it.
  for (int row = 0; row < h; ++row) {
    const uint8_t* src = &page.alpha_[static_cast<size_t>(y + row) * static_cast<size_t>(page.side_) + static_cast<size_t>(x)];
    uint32_t* dst = &rgba_[static_cast<size_t>(row) * static_cast<size_t>(w)];
    for (int col = 0; col < w; ++col) {
      const uint8_t px[4] = {255, 255, 255, src[col]};
      std::memcpy(&dst[col], px, 4);
    }
  }
  SDL_Rect r{x, y, w, h};
  device_.UpdateTexture(page.texture_, &r, rgba_.data(), w * 4);
}

DeviceTexture* SdlFont::MakePageTexture(GlyphPage& page) {
  // White with coverage as alpha, the whole page at once.
  const size_t n = static_cast<size_t>(page.side_) * static_cast<size_t>(page.side_);
  rgba_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t px[4] = {255, 255, 255, page.alpha_[i]};
    std::memcpy(&rgba_[i], px, 4);
  }
  return device_.CreateTexture(page.side_, page.side_, rgba_.data());
}

bool SdlFont::Grow(GlyphPage& page) {
  if (page.side_ >= kMaxPageSide) return false;
  const int oldSide = page.side_, side = oldSide * 2;
  std::vector<uint8_t> alpha(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  for (int row = 0; row < oldSide; ++row)
    std::copy_n(&page.alpha_[static_cast<size_t>(row) * static_cast<size_t>(oldSide)], oldSide,
                &alpha[static_cast<size_t>(row) * static_cast<size_t>(side)]);
  std::vector<uint8_t> oldAlpha = std::move(page.alpha_);
  page.alpha_ = std::move(alpha);
  page.side_ = side;
  DeviceTexture* t = MakePageTexture(page);
  if (!t) {
    page.alpha_ = std::move(oldAlpha);
    page.side_ = oldSide;
    return false;
  }
  // Vertices already queued this frame may still name the old texture: free it after the frame.
  retired_.push_back(page.texture_);
  page.texture_ = t;
  return true;
}

Glyph SdlFont::Rasterise(GlyphPage& page, uint32_t codepoint) {
  Glyph g;
  stbtt_fontinfo& font = info_->font;
  int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(codepoint));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
  g.advance = static_cast<float>(advance) * page.scale_;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font, glyph, page.scale_, page.scale_, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0 || page.full_) return g;
  if (page.cursorX_ + w + kPadding > page.side_) {
    page.cursorX_ = 0;
    page.cursorY_ += page.rowHeight_ + kPadding;
    page.rowHeight_ = 0;
  }
  while (page.cursorY_ + h + kPadding > page.side_ || w + kPadding > page.side_) {
    if (!Grow(page)) {
      page.full_ = true;
      Log::Warning("Glyph page for " + std::to_string(page.pixelHeight_) + " px text is full: some letters are not drawn");
      return g;
    }
  }
  int px = page.cursorX_ + kPadding / 2, py = page.cursorY_ + kPadding / 2;
  stbtt_MakeGlyphBitmap(&font, &page.alpha_[static_cast<size_t>(py) * static_cast<size_t>(page.side_) + static_cast<size_t>(px)],
                        w, h, page.side_, page.scale_, page.scale_, glyph);
  Upload(page, px, py, w, h);
  page.cursorX_ += w + kPadding;
  page.rowHeight_ = std::max(page.rowHeight_, h);
  g.pageX = px;
  g.pageY = py;
  g.x0 = x0;
  g.y0 = y0;
  g.x1 = x1;
  g.y1 = y1;
  return g;
}

const Glyph& SdlFont::GlyphOf(GlyphPage& page, uint32_t codepoint) {
  if (codepoint < 128) {
    if (!page.asciiReady_[codepoint]) {
      page.ascii_[codepoint] = Rasterise(page, codepoint);
      page.asciiReady_[codepoint] = true;
    }
    return page.ascii_[codepoint];
  }
  auto it = page.others_.find(codepoint);
  if (it == page.others_.end()) it = page.others_.emplace(codepoint, Rasterise(page, codepoint)).first;
  return it->second;
}

float SdlFont::Kerning(const GlyphPage& page, uint32_t left, uint32_t right) const {
  if (!info_) return 0;
  if (left < 128 && right < 128) {
    int& kern = info_->asciiKern[left * 128 + right];
    if (kern == Info::kUnknown) kern = stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(left), static_cast<int>(right));
    return static_cast<float>(kern) * page.scale_;
  }
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(left), static_cast<int>(right))) *
         page.scale_;
}

bool SdlFont::HasPage(int pixelHeight) const {
  return std::any_of(pages_.begin(), pages_.end(), [&](const auto& p) { return p->pixelHeight_ == pixelHeight; });
}

void SdlFont::EndFrame() {
  for (DeviceTexture* t : retired_) device_.DestroyTexture(t);
  retired_.clear();
  for (size_t i = pages_.size(); i-- > 0;) {
    if (frame_ - pages_[i]->lastUsed_ > kEvictAfterFrames) {
      if (pages_[i]->texture_) device_.DestroyTexture(pages_[i]->texture_);
      pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  ++frame_;
}

}  // namespace bm
