// SdlFont: stb_truetype glyph rasterising into one shelf-packed atlas, its growth and its least-recently-used eviction.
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
// Turns code points into glyph boxes on one atlas shared by the pages of all pixel heights.
// GlyphOf returns a cached glyph or calls Rasterise, which gets a shelf from PlaceBox, draws
// coverage into alpha_ and uploads that box. PlaceBox tries a fitting shelf, then free rows,
// long-idle shelves, growth, and at last shelves not used this frame. The counter frame_ drives
// this: lastUsed stamps decide what may be evicted, and EndFrame, called once a frame after
// drawing, advances the counter and frees replaced textures.
constexpr int kFirstSide = 256;
constexpr int kPadding = 2;  // one empty texel around every glyph, so filtering never reaches a neighbour
constexpr int kShelfStep = 4;  // shelf heights are rounded up to this, so glyphs of near heights share one
constexpr uint64_t kStaleFrames = 600;  // a shelf idle this long is reused before the atlas grows
// 17 becomes (17 + 3) / 4 * 4 = 20, and 20 stays 20.
int ShelfHeight(int h) { return (h + kShelfStep - 1) / kShelfStep * kShelfStep; }
}  // namespace

// font points into the bytes kept in SdlFont::data_, so the two have to be replaced together, as
// Load does.
struct SdlFont::Info {
  stbtt_fontinfo font{};
  int ascent = 0, descent = 0, lineGap = 0;
  // Kerning of ASCII pairs in font units, looked up once each: every label asks for it on every frame.
  static constexpr int kUnknown = INT_MIN;
  // Indexed left * 128 + right. Zero is an ordinary kerning value, so it cannot mark a pair not
  // yet looked up.
  std::vector<int> asciiKern = std::vector<int>(128 * 128, kUnknown);
};

// Needs i < text.size(), since the lead byte is read untested. Its top bits give the number of
// continuation bytes, each adding six bits: E2 82 AC starts with 2, then becomes 0x82 and 0x20AC.
// At least one byte is consumed per call, so a loop over the text ends even on bad input.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i++);
  if (b < 0x80) return b;
  int extra = (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = b & (0x3Fu >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed: a cut-off sequence followed by "A" gives
    // U+FFFD and then "A".
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3Fu);
  }
  return cp;
}

SdlFont::SdlFont(DrawDevice& device) : device_(device) {}

SdlFont::~SdlFont() {
  if (texture_) device_.DestroyTexture(texture_);
  // Atlases replaced since the last EndFrame are still owned here.
  for (DeviceTexture* t : retired_) device_.DestroyTexture(t);
}

DeviceTexture* GlyphPage::texture() const { return font_->texture_; }
int GlyphPage::width() const { return font_->width_; }
int GlyphPage::height() const { return font_->height_; }

// Every check runs on local data before any member changes, so a failed load keeps the previous
// font usable. A successful one destroys all pages, so GlyphPage pointers and Glyph references
// taken earlier must not be used again.
bool SdlFont::Load(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return false;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot be opened");
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stb_truetype calls below receive a pointer without a length, so the size is tested first.
  if (bytes.size() < 12) return fail("too short to be a TrueType font");
  auto info = std::make_unique<Info>();
  int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info->font, bytes.data(), offset)) return fail("not a TrueType font");
  if (texture_) retired_.push_back(texture_);  // text queued this frame may still name it
  texture_ = nullptr;
  width_ = height_ = shelvesEnd_ = 0;
  alpha_.clear();
  shelves_.clear();
  pages_.clear();
  // These point into pages_, which has just been emptied.
  std::fill(std::begin(byHeight_), std::end(byHeight_), nullptr);
  fullWarned_ = false;
  data_ = std::move(bytes);
  info->font.data = data_.data();  // the moved buffer keeps its storage, but say so explicitly
  stbtt_GetFontVMetrics(&info->font, &info->ascent, &info->descent, &info->lineGap);
  info_ = std::move(info);
  return true;
}

// The flag is set before the search, so a call after a failure returns false without scanning the
// directory again. A font set through Load still gives true.
bool SdlFont::LoadDefault() {
  if (loaded()) return true;
  if (defaultTried_) return false;
  defaultTried_ = true;
  const std::filesystem::path dir = AssetDir() / "fonts";
  std::vector<std::filesystem::path> ttfs;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".ttf") ttfs.push_back(it->path());
  // Directory order is unspecified; sorting makes the choice repeatable.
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

// The step widens with height and ties round up: 51 gives (51 + 1) / 2 * 2 = 52, 58 gives (58 + 2)
// / 4 * 4 = 60, and 115 gives (115 + 4) / 8 * 8 = 112.
int SdlFont::RasterHeight(int pixelHeight) {
  const int h = std::clamp(pixelHeight, 1, kMaxPixelHeight);
  auto nearest = [h](int step) { return std::min((h + step / 2) / step * step, kMaxPixelHeight); };
  if (h <= 28) return h;
  if (h <= 56) return nearest(2);
  if (h <= 112) return nearest(4);
  return nearest(8);
}

GlyphPage* SdlFont::Page(int pixelHeight) {
  if (!info_) return nullptr;
  const int asked = std::clamp(pixelHeight, 1, kMaxPixelHeight);
  // Several labels of one height in the same frame count once; a frame without a request restarts
  // the run at 1.
  if (askedInFrame_[asked] != frame_) {
    askedFrames_[asked] = askedInFrame_[asked] + 1 == frame_ ? askedFrames_[asked] + 1 : 1;
    askedInFrame_[asked] = frame_;
  }
  // Height 37 asked for in frames 40 to 58 uses the raster of 38; in frame 59 its run reaches 20
  // and it gets its own page. From then on that page's existence keeps it exact, even after a gap.
  const bool exact = frame_ == 1 || askedFrames_[asked] >= kSteadyFrames || byHeight_[asked];
  const int h = exact ? asked : RasterHeight(asked);
  if (GlyphPage* known = byHeight_[h]) return known;
  auto page = std::make_unique<GlyphPage>();
  page->font_ = this;
  page->pixelHeight_ = h;
  page->scale_ = stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(h));
  page->ascent_ = static_cast<float>(info_->ascent) * page->scale_;
  // stb_truetype reports descent as negative below the baseline, so subtracting it adds to the
  // height.
  page->lineHeight_ = static_cast<float>(info_->ascent - info_->descent + info_->lineGap) * page->scale_;
  // A borrowed pointer: pages_ owns the page through a unique_ptr, so its address holds while the
  // vector grows. Shelves rely on that too.
  byHeight_[h] = page.get();
  pages_.push_back(std::move(page));
  return pages_.back().get();
}

// Sends one box of alpha_ to the texture, so a new glyph costs its own box and not the whole
// atlas. The box must lie inside the atlas, as rows are indexed without a bounds test.
void SdlFont::Upload(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  rgba_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // White with coverage as alpha: the vertex colour tints it.
  for (int row = 0; row < h; ++row) {
    const uint8_t* src = &alpha_[static_cast<size_t>(y + row) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    uint32_t* dst = &rgba_[static_cast<size_t>(row) * static_cast<size_t>(w)];
    for (int col = 0; col < w; ++col) {
      const uint8_t px[4] = {255, 255, 255, src[col]};
      // Copying bytes keeps alpha fourth in memory whatever the machine's byte order.
      std::memcpy(&dst[col], px, 4);
    }
  }
  SDL_Rect r{x, y, w, h};
  device_.UpdateTexture(texture_, &r, rgba_.data(), w * 4);
  stats_.bytesUploaded += static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
}

// Reads width_, height_ and alpha_, so callers set those first. The result is only returned;
// storing it in texture_ and retiring the old one is up to the caller.
DeviceTexture* SdlFont::MakeAtlasTexture() {
  // White with coverage as alpha, the whole atlas at once.
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  rgba_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t px[4] = {255, 255, 255, alpha_[i]};
    std::memcpy(&rgba_[i], px, 4);
  }
  DeviceTexture* t = device_.CreateTexture(width_, height_, rgba_.data());
  if (!t) {
    Log::Warning("Glyph atlas texture failed: " + device_.LastError());
    return nullptr;
  }
  ++stats_.texturesCreated;
  stats_.bytesUploaded += n * 4;
  return t;
}

// Doubles one side at a time: 256x256, 512x256, 512x512, up to 2048x2048. Rows keep their x and y,
// so glyph positions and shelves stay valid, and widening gives existing shelves more room. If the
// texture cannot be made, the old size and pixels come back.
bool SdlFont::Grow() {
  if (width_ >= kMaxAtlasSide && height_ >= kMaxAtlasSide) return false;
  // Wider first, then taller: the atlas stays at most twice as wide as it is tall.
  const int oldWidth = width_, oldHeight = height_;
  const int width = width_ <= height_ ? width_ * 2 : width_, height = width_ <= height_ ? height_ : height_ * 2;
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int row = 0; row < oldHeight; ++row)
    std::copy_n(&alpha_[static_cast<size_t>(row) * static_cast<size_t>(oldWidth)], oldWidth,
                &alpha[static_cast<size_t>(row) * static_cast<size_t>(width)]);
  // After the swap the local vector holds the old pixels, ready for the rollback below.
  std::swap(alpha_, alpha);
  width_ = width;
  height_ = height;
  DeviceTexture* t = MakeAtlasTexture();
  if (!t) {
    std::swap(alpha_, alpha);
    width_ = oldWidth;
    height_ = oldHeight;
    return false;
  }
  // Vertices already queued this frame may still name the old texture: free it after the frame.
  retired_.push_back(texture_);
  texture_ = t;
  grownInFrame_ = frame_;
  return true;
}

// An ASCII slot is returned whether filled or not, so the caller checks asciiReady_; for other
// code points nullptr means not cached.
Glyph* SdlFont::Slot(GlyphPage& page, uint32_t codepoint) {
  if (codepoint < 128) return &page.ascii_[codepoint];
  auto it = page.others_.find(codepoint);
  return it == page.others_.end() ? nullptr : &it->second;
}

// Makes the pages forget these glyphs, so the next GlyphOf rasterises them again. Old pixels
// remain until Rasterise clears the box it takes.
void SdlFont::Evict(Shelf& shelf) {
  for (auto [page, cp] : shelf.glyphs) {
    if (cp < 128) page->asciiReady_[cp] = false;
    else page->others_.erase(cp);
    ++stats_.glyphsEvicted;
  }
  shelf.glyphs.clear();
  shelf.cursorX = 0;
}

// The lowest shelf that fits wins, and shelves much too tall are refused so that small glyphs do
// not waste them: a box 20 high accepts heights 20 to 20 + 5 + 4 = 29.
int SdlFont::FindShelf(int w, int h) const {
  int best = -1;
  for (size_t i = 0; i < shelves_.size(); ++i) {
    const Shelf& s = shelves_[i];
    if (s.height < h || s.height > h + h / 4 + kShelfStep || s.cursorX + w > width_) continue;
    if (best < 0 || s.height < shelves_[static_cast<size_t>(best)].height) best = static_cast<int>(i);
  }
  return best;
}

// From each start the run is extended until it is tall enough; a longer one could only include
// more recent use. The run whose newest use is oldest wins, then the one with fewer shelves.
int SdlFont::ReuseShelves(int h, uint64_t before) {
  const int n = static_cast<int>(shelves_.size());
  int bestStart = -1, bestEnd = -1;
  uint64_t bestNewest = 0;
  for (int i = 0; i < n; ++i) {
    int total = 0;
    uint64_t newest = 0;
    for (int j = i; j < n && shelves_[static_cast<size_t>(j)].lastUsed < before; ++j) {
      total += shelves_[static_cast<size_t>(j)].height;
      newest = std::max(newest, shelves_[static_cast<size_t>(j)].lastUsed);
      const int room = total + (j == n - 1 ? height_ - shelvesEnd_ : 0);  // free rows below the last shelf
      if (room < h) continue;
      if (bestStart < 0 || newest < bestNewest || (newest == bestNewest && j - i < bestEnd - bestStart)) {
        bestStart = i;
        bestEnd = j;
        bestNewest = newest;
      }
      break;
    }
  }
  if (bestStart < 0) return -1;
  const auto first = shelves_.begin() + bestStart, last = shelves_.begin() + bestEnd + 1;
  int total = 0;
  for (auto it = first; it != last; ++it) {
    Evict(*it);
    total += it->height;
  }
  const bool atBottom = bestEnd == n - 1;
  Shelf merged;
  merged.y = first->y;
  // With shelves of 12 and 16 rows and h = 18, the merged shelf takes 20 and the other 8 become a
  // shelf of their own. At the bottom it may also reach into the free rows.
  merged.height = std::min(ShelfHeight(h), atBottom ? height_ - merged.y : total);
  const int rest = total - merged.height;
  // merged already has its y, because erasing invalidates first and last.
  shelves_.erase(first, last);
  shelves_.insert(shelves_.begin() + bestStart, merged);
  if (atBottom) {
    // This may move up as well as down: rows the new shelf does not need become free again.
    shelvesEnd_ = merged.y + merged.height;
  } else if (rest > 0) {
    Shelf below;
    below.y = merged.y + merged.height;
    below.height = rest;
    // Its lastUsed of 0 lets a later run absorb it.
    shelves_.insert(shelves_.begin() + bestStart + 1, below);
  }
  // Shelves after the run moved in the list: their glyphs learn their new index.
  for (size_t k = static_cast<size_t>(bestStart); k < shelves_.size(); ++k)
    for (auto [page, cp] : shelves_[k].glyphs)
      if (Glyph* g = Slot(*page, cp)) g->shelf = static_cast<int>(k);
  return bestStart;
}

// Each turn returns a shelf, grows the atlas or leaves the loop, and growth is capped, so it ends.
// The idle search waits until frame_ exceeds 600 because the unsigned subtraction would wrap; at
// frame 700 it takes shelves last used before frame 100.
int SdlFont::PlaceBox(int w, int h) {
  if (w > kMaxAtlasSide || h > kMaxAtlasSide) return -1;
  for (;;) {
    if (int s = FindShelf(w, h); s >= 0) return s;
    if (w <= width_ && shelvesEnd_ + ShelfHeight(h) <= height_) {
      Shelf shelf;
      shelf.y = shelvesEnd_;
      shelf.height = ShelfHeight(h);
      shelvesEnd_ += shelf.height;
      shelves_.push_back(shelf);
      return static_cast<int>(shelves_.size()) - 1;
    }
    // Long-idle glyphs make room before the atlas grows; it grows at most once a frame (but in the
    // first, which draws everything at once); at full size the glyphs idle longest go.
    if (w <= width_ && frame_ > kStaleFrames)
      if (int s = ReuseShelves(h, frame_ - kStaleFrames); s >= 0) return s;
    if ((grownInFrame_ == frame_ && frame_ > 1) || !Grow()) break;
  }
  // Passing frame_ spares shelves used this frame, whose pixels queued text may still need.
  return w <= width_ ? ReuseShelves(h, frame_) : -1;
}

Glyph SdlFont::Rasterise(GlyphPage& page, uint32_t codepoint, bool& keep) {
  keep = true;
  Glyph g;
  stbtt_fontinfo& font = info_->font;
  // A code point the font lacks gives index 0, the font's own missing-glyph shape, which is cached
  // like any other.
  int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(codepoint));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
  g.advance = static_cast<float>(advance) * page.scale_;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font, glyph, page.scale_, page.scale_, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return g;  // a space: nothing to place
  if (!texture_) {
    width_ = height_ = kFirstSide;
    alpha_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    texture_ = MakeAtlasTexture();
  }
  // A 10x14 glyph takes a 12x16 box, one empty texel on each side.
  const int boxW = w + kPadding, boxH = h + kPadding;
  const int s = texture_ ? PlaceBox(boxW, boxH) : -1;
  if (s < 0) {
    keep = false;  // tried again next frame, when the atlas may grow or more of it is idle
    if (!fullWarned_ && width_ >= kMaxAtlasSide && height_ >= kMaxAtlasSide) {
      Log::Warning("The glyph atlas is full of text drawn this frame: some letters are drawn later");
      fullWarned_ = true;
    }
    return g;
  }
  // Taken only after PlaceBox, which can reallocate shelves_.
  Shelf& shelf = shelves_[static_cast<size_t>(s)];
  const int bx = shelf.cursorX, by = shelf.y;
  // The box may hold an evicted glyph's pixels: clear it, then draw inside its one-texel margin.
  for (int row = 0; row < boxH; ++row)
    std::fill_n(&alpha_[static_cast<size_t>(by + row) * static_cast<size_t>(width_) + static_cast<size_t>(bx)], boxW, uint8_t{0});
  const int px = bx + kPadding / 2, py = by + kPadding / 2;
  stbtt_MakeGlyphBitmap(&font, &alpha_[static_cast<size_t>(py) * static_cast<size_t>(width_) + static_cast<size_t>(px)], w, h,
                        width_, page.scale_, page.scale_, glyph);
  // The margin is sent too, so remains of an evicted glyph vanish from the texture as well.
  Upload(bx, by, boxW, boxH);
  ++stats_.glyphsRasterised;
  shelf.cursorX += boxW;
  // Without this stamp another glyph placed this frame could evict this one.
  shelf.lastUsed = frame_;
  shelf.glyphs.emplace_back(&page, codepoint);
  g.pageX = px;
  g.pageY = py;
  g.x0 = x0;
  g.y0 = y0;
  g.x1 = x1;
  g.y1 = y1;
  g.shelf = s;
  return g;
}

// A hit stamps its shelf as used, which protects it from eviction for the rest of the frame.
const Glyph& SdlFont::GlyphOf(GlyphPage& page, uint32_t codepoint) {
  if (Glyph* known = codepoint < 128 ? (page.asciiReady_[codepoint] ? &page.ascii_[codepoint] : nullptr) : Slot(page, codepoint)) {
    if (known->shelf >= 0) shelves_[static_cast<size_t>(known->shelf)].lastUsed = frame_;
    return *known;
  }
  bool keep = true;
  Glyph g = Rasterise(page, codepoint, keep);
  // Not stored in the page, so the next request tries again. The returned missing_ is overwritten
  // by the next glyph that finds no room.
  if (!keep) return missing_ = g;
  if (codepoint < 128) {
    page.ascii_[codepoint] = g;
    page.asciiReady_[codepoint] = true;
    return page.ascii_[codepoint];
  }
  return page.others_.emplace(codepoint, g).first->second;
}

// The cache holds unscaled font units, so one entry serves all pages. Pairs with a code point of
// 128 or more are looked up on each call.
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

// Compares the height as given, without Page's clamping: 300 gives false even when the 192 page
// exists.
bool SdlFont::HasPage(int pixelHeight) const {
  return std::any_of(pages_.begin(), pages_.end(), [&](const auto& p) { return p->pixelHeight_ == pixelHeight; });
}

// Advancing frame_ permits another growth and makes the shelves just used evictable. An extra call
// within a frame would break the runs of consecutive frames that Page counts.
void SdlFont::EndFrame() {
  for (DeviceTexture* t : retired_) device_.DestroyTexture(t);
  retired_.clear();
  ++frame_;
}

}  // namespace bm
