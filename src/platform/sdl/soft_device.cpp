// SoftDevice: triangle and rectangle set-up, span filling with sampling, modulation and blending, banded threads.
#include "platform/sdl/soft_device.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bm {

// Rasterises triangles in memory by queuing clipped primitives and filling them later.
// DrawTriangles joins pairs of triangles into upright rectangles where it can and sets up the
// others as edge equations; Push queues both kinds. Finish cuts the surface into bands of rows,
// and each band walks the whole queue in order, so overlapping blends come out as submitted and no
// two threads write the same row. Primitives point at their textures, so changing or destroying a
// queued texture must run the queue first. Pixels are up to date after Finish, which ReadPixels
// calls itself.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian RGBA words");

namespace {

constexpr int kSub = 256;              // vertex positions in 1/256 pixel
constexpr int kBandRows = 16;          // rows per unit of parallel work
constexpr int64_t kParallelArea = 120000;  // queued pixels below which one thread is quicker
constexpr size_t kBatchPrims = 256;        // queued primitives worth starting the workers on early
// The clamp bounds positions to 2^28 sub-pixel units, so differences stay within 2^29 and their
// products within 2^58, which fits the 64-bit edge maths.
constexpr double kMaxCoord = 1 << 20;  // vertex positions are clamped to this many pixels

// Red goes in the lowest byte, so on a little-endian machine the word lies in memory as r, g, b,
// a, matching the bytes CreateTexture copies in and ReadPixels copies out.
uint32_t Pack(SDL_Color c) {
  return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
         static_cast<uint32_t>(c.a) << 24;
}

// Per channel a * b / 255, rounded.
inline uint32_t Modulate(uint32_t s, uint32_t m) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Adding 128 and folding in p >> 8 gives the rounded division by 255 without dividing: 255 *
    // 128 + 128 = 32768, plus 128 is 32896, and >> 8 gives 128. A factor of 255 therefore leaves
    // the other value unchanged.
    uint32_t p = ((s >> shift) & 255u) * ((m >> shift) & 255u) + 128u;
    out |= ((p + (p >> 8)) >> 8) << shift;
  }
  return out;
}

// Two 8-bit lanes (bits 0-7 and 16-23) of a*wa + b*wb, weights summing to 255, divided by 255 and rounded.
inline uint32_t Mix255(uint32_t a, uint32_t b, uint32_t wa) {
  // A lane reaches at most 255 * 255 + 128 = 65153, so the low lane cannot carry into the high
  // one. This holds because the weights add up to 255.
  uint32_t t = a * wa + b * (255u - wa) + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// dst = src*a + dst*(1-a) for colour; alpha a + dstA*(1-a).
inline uint32_t Blend(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 255) return s;
  if (a == 0) return d;
  const uint32_t rb = Mix255(s & 0x00FF00FFu, d & 0x00FF00FFu, a);
  // The source's alpha lane is replaced by 255, so the mix yields a + dstA*(1-a) instead of a*a.
  // Alpha 128 over an opaque pixel gives (255*128 + 255*127) / 255 = 255, so the pixel stays
  // opaque.
  const uint32_t ga = Mix255(((s >> 8) & 0x000000FFu) | 0x00FF0000u, (d >> 8) & 0x00FF00FFu, a);
  return rb | ga << 8;
}

// Lanes of a + (b - a) * f / 256 for f in 0..255.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  // The weights add up to 256, so a lane peaks at 255 * 256 = 65280 and fits 16 bits. The second
  // pair is masked without a shift because its result already sits in the green and alpha
  // positions.
  const uint32_t g = 256 - f;
  const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  const uint32_t ga = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ga;
}

// C++ division rounds towards zero, so -7 / 4 gives -1 and is corrected to -2 here. Spans left of
// or above the origin depend on true rounding down.
inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }  // b > 0

// std::llround (halves away from zero) without the library call, for |v| below 2^53: the
// fraction v - trunc(v) is exact there.
inline int64_t RoundHalfAway(double v) {
  int64_t r = static_cast<int64_t>(v);
  const double f = v - static_cast<double>(r);
  if (f >= 0.5) ++r;
  else if (f <= -0.5) --r;
  return r;
}

int64_t Snap(float value, int offset) {
  double v = std::clamp(static_cast<double>(value) + offset, -kMaxCoord, kMaxCoord);
  return RoundHalfAway(v * kSub);
}

// Texel coordinates in 1/65536 texel.
inline int64_t Fixed(double texels) { return RoundHalfAway(std::clamp(texels, -1e9, 1e9) * 65536.0); }

}  // namespace

// A texture's pixels in one malloc'd block: its own (zeroed), or a decoder's buffer taken over.
class TexturePixels {
 public:
  TexturePixels() = default;
  TexturePixels(const TexturePixels&) = delete;
  TexturePixels& operator=(const TexturePixels&) = delete;
  ~TexturePixels() { std::free(p_); }
  void resize(size_t n) {
    std::free(p_);
    p_ = static_cast<uint32_t*>(std::calloc(n ? n : 1, sizeof(uint32_t)));
    if (!p_) throw std::bad_alloc();
    n_ = n;
  }
  void Adopt(void* buffer, size_t n) {
    std::free(p_);
    p_ = static_cast<uint32_t*>(buffer);
    n_ = n;
  }
  uint32_t* data() { return p_; }
  const uint32_t* data() const { return p_; }
  size_t size() const { return n_; }
  uint32_t& operator[](size_t i) { return p_[i]; }
  const uint32_t& operator[](size_t i) const { return p_[i]; }

 private:
  uint32_t* p_ = nullptr;
  size_t n_ = 0;
};

struct SoftDevice::Texture {
  int w = 0, h = 0;
  TexturePixels px;
  bool blend = true, linear = true;
  bool opaque = false;  // every texel's alpha is 255 (a map ground): drawn untinted it hides what is below
  uint64_t version = 0;  // the device's count of texture changes when these pixels were set
};

namespace {
bool AllOpaque(const uint32_t* px, size_t n) {
  uint32_t all = 0xFF000000u;
  for (size_t i = 0; i < n; ++i) all &= px[i];
  return all == 0xFF000000u;
}
}  // namespace

namespace {

// The public handle is this Texture's address under another type, so a handle made by a different
// kind of device must not reach these methods. Null stays null.
SoftDevice::Texture* Soft(DeviceTexture* t) { return reinterpret_cast<SoftDevice::Texture*>(t); }

// ChooseSample picks one per primitive. Const reads no texture while filling, Exact copies texels,
// Bilinear mixes four of them and Nearest takes one.
enum class Sample : uint8_t { Const, Exact, Bilinear, Nearest };

}  // namespace

// One queued piece of work: a filled rectangle, a textured rectangle or a triangle, already clipped
// to a pixel box and set up for scanning.
struct SoftDevice::Prim {
  enum class Kind : uint8_t { Rect, Triangle } kind = Kind::Rect;
  Sample sample = Sample::Const;
  bool blend = true;
  bool flatColor = true;
  bool simd = true;  // the device's simdSpans when queued
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel box, half-open
  uint32_t color = 0;                  // Const: the finished source pixel; otherwise the modulating colour
  // Borrowed, not owned: the texture has to outlive the queue entry, which is why UpdateTexture
  // and DestroyTexture call Uses before touching it.
  const Texture* texture = nullptr;
  // Rect: texel coordinates (1/65536) at the centre of pixel (x0, y0) and steps per pixel across / down.
  int64_t tx = 0, ty = 0, dtx = 0, dty = 0;
  // Triangle: edge values e = a*x + b*y + c at pixel centres, inside where all three are positive.
  int64_t ea[3] = {}, eb[3] = {}, ec[3] = {};
  // Triangle: texel coordinate planes at pixel centres, value = p0 + px*x + py*y.
  double u0 = 0, ux = 0, uy = 0, v0 = 0, vx = 0, vy = 0;
  // Triangle with varying vertex colours: channel planes as above (0..255).
  float c0[4] = {}, cx[4] = {}, cy[4] = {};
};

// The pixels a large picture that hides what is below it left last time, and what made them.
struct SoftDevice::KeptBlit {
  std::vector<uint32_t> px;  // its box, row by row
  bool valid = false;
  uint64_t version = 0;  // its texture's
  Prim key;
  const Prim* prim = nullptr;  // this Finish: the queued primitive that fills or reuses px
  bool reuse = false;
};

// A few persistent workers that share out numbered jobs with the calling thread.
class SoftDevice::Pool {
 public:
  // The threads start in the constructor body, when the mutex, the conditions and the counters
  // declared after threads_ are already built; a worker uses them at once.
  explicit Pool(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      // Setting stop_ under the lock keeps a worker from testing the condition, missing the
      // notification and then sleeping for good, which would hang the joins.
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  int size() const { return static_cast<int>(threads_.size()); }

  // Hands job(0) .. job(count - 1) to the workers and returns at once; `job` lives until Wait.
  void Start(int count, const std::function<void(int)>& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      count_ = count;
      next_.store(0);
      busy_ = static_cast<int>(threads_.size());
      ++generation_;
    }
    wake_.notify_all();
  }
  // True when every started job is done (the workers are waiting for more).
  bool Idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_ == 0;
  }
  // Takes the started jobs no worker has begun on this thread; returns when all are done.
  void Wait() {
    Drain(*job_, count_);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
  }

 private:
  void Drain(const std::function<void(int)>& job, int count) {
    // fetch_add hands each number to one thread. Threads run past count when they stop, which does
    // no harm because Run resets the counter.
    for (int i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) job(i);
  }
  void Work() {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      int count = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Comparing generations lets a worker join each Run once and go back to sleep after a
        // spurious wake-up or when it has already done its share.
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        job = job_;
        count = count_;
      }
      // Runs without the lock, otherwise the workers would take turns instead of filling bands at
      // the same time.
      Drain(*job, count);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
      }
      done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0, busy_ = 0;
  std::atomic<int> next_{0};
  uint64_t generation_ = 0;
  bool stop_ = false;
};

namespace {

// The bilinear (or nearest) texel at fixed texel coordinates, clamped to the edge.
inline uint32_t Fetch(const SoftDevice::Texture& t, int64_t tx, int64_t ty, bool nearest) {
  if (nearest) {
    // The shift rounds down for negative coordinates too, so a position just left of the texture
    // becomes -1 and is clamped to the edge texel.
    int64_t ix = std::clamp<int64_t>(tx >> 16, 0, t.w - 1), iy = std::clamp<int64_t>(ty >> 16, 0, t.h - 1);
    return t.px[static_cast<size_t>(iy * t.w + ix)];
  }
  const int64_t ix = tx >> 16, iy = ty >> 16;
  // The top 8 bits of the fraction become the weights: texel 3.25 is 212992 in fixed point, which
  // gives ix = 3 and fx = 64, a quarter of the way to texel 4.
  const uint32_t fx = static_cast<uint32_t>(tx >> 8) & 255u, fy = static_cast<uint32_t>(ty >> 8) & 255u;
  // Both neighbours are clamped separately. At ix = -1 they are both texel 0, so the border colour
  // extends outwards instead of reading outside the row.
  const int64_t xa = std::clamp<int64_t>(ix, 0, t.w - 1), xb = std::clamp<int64_t>(ix + 1, 0, t.w - 1);
  const int64_t ya = std::clamp<int64_t>(iy, 0, t.h - 1), yb = std::clamp<int64_t>(iy + 1, 0, t.h - 1);
  const uint32_t* ra = &t.px[static_cast<size_t>(ya * t.w)];
  const uint32_t* rb = &t.px[static_cast<size_t>(yb * t.w)];
  const uint32_t p00 = ra[xa], p10 = ra[xb], p01 = rb[xa], p11 = rb[xb];
  if ((p00 | p10 | p01 | p11) >> 24 == 0) return 0;  // fully transparent
  return Lerp(Lerp(p00, p10, fx), Lerp(p01, p11, fx), fy);
}

// The choice is made at compile time, so the pixel loops carry no test for blending.
template <bool kBlend>
inline void Put(uint32_t* d, uint32_t s) {
  if constexpr (kBlend) *d = Blend(s, *d);
  else *d = s;
}

template <bool kBlend>
void FillSpan(uint32_t* d, int n, uint32_t s) {
  // Blending an opaque colour gives that colour, so a plain fill produces the same pixels without
  // reading the target.
  if (!kBlend || (s >> 24) == 255) {
    std::fill_n(d, n, s);
  } else {
    for (int i = 0; i < n; ++i) d[i] = Blend(s, d[i]);
  }
}

// A span whose texel row is the same for every pixel (upright rectangles): one pair of rows, one fy.
template <bool kBlend, bool kMod>
void BilinearRowSpan(uint32_t* d, int n, const SoftDevice::Texture& t, int64_t tx, int64_t dtx, int64_t ty, uint32_t mod) {
  // ty is constant along the span, so both rows and the vertical weight are worked out once, and
  // the loop moves just the horizontal coordinate.
  const int64_t iy = ty >> 16;
  const uint32_t fy = static_cast<uint32_t>(ty >> 8) & 255u;
  const uint32_t* ra = &t.px[static_cast<size_t>(std::clamp<int64_t>(iy, 0, t.h - 1) * t.w)];
  const uint32_t* rb = &t.px[static_cast<size_t>(std::clamp<int64_t>(iy + 1, 0, t.h - 1) * t.w)];
  const int64_t last = t.w - 1;
  for (int i = 0; i < n; ++i, tx += dtx) {
    const int64_t ix = tx >> 16;
    const uint32_t fx = static_cast<uint32_t>(tx >> 8) & 255u;
    const int64_t xa = std::clamp<int64_t>(ix, 0, last), xb = std::clamp<int64_t>(ix + 1, 0, last);
    const uint32_t p00 = ra[xa], p10 = ra[xb], p01 = rb[xa], p11 = rb[xb];
    if ((p00 | p10 | p01 | p11) >> 24 == 0) continue;
    uint32_t s = Lerp(Lerp(p00, p10, fx), Lerp(p01, p11, fx), fy);
    if constexpr (kMod) s = Modulate(s, mod);
    Put<kBlend>(&d[i], s);
  }
}

// A span at one texel per pixel on texel centres: plain texel copies.
template <bool kBlend, bool kMod>
void ExactRowSpan(uint32_t* d, int n, const SoftDevice::Texture& t, int64_t tx, int64_t ty, uint32_t mod) {
  const uint32_t* row = &t.px[static_cast<size_t>(std::clamp<int64_t>(ty >> 16, 0, t.h - 1) * t.w)];
  // The caller guarantees a step of one whole texel and no usable fraction, so a plain index
  // replaces the fixed-point coordinate.
  int64_t ix = tx >> 16;
  const int64_t last = t.w - 1;
  for (int i = 0; i < n; ++i, ++ix) {
    uint32_t s = row[std::clamp<int64_t>(ix, 0, last)];
    // A see-through texel leaves the target as it is under blending; without blending it must
    // still be written.
    if constexpr (kBlend)
      if ((s >> 24) == 0) continue;
    if constexpr (kMod) s = Modulate(s, mod);
    Put<kBlend>(&d[i], s);
  }
}

// The general span: both texel coordinates move along it.
template <bool kBlend, bool kMod>
void SampleSpan(uint32_t* d, int n, const SoftDevice::Texture& t, int64_t tx, int64_t ty, int64_t dtx, int64_t dty,
                bool nearest, uint32_t mod) {
  for (int i = 0; i < n; ++i, tx += dtx, ty += dty) {
    uint32_t s = Fetch(t, tx, ty, nearest);
    if constexpr (kBlend)
      if ((s >> 24) == 0) continue;
    if constexpr (kMod) s = Modulate(s, mod);
    Put<kBlend>(&d[i], s);
  }
}

#if defined(__SSE2__)
// Two pixels' channels in 16-bit lanes times the tint's, each /255 rounded (Modulate's bits).
inline __m128i TintPair(__m128i src, __m128i modv) {
  const __m128i p = _mm_add_epi16(_mm_mullo_epi16(src, modv), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
}

// Two pixels in 16-bit lanes blended over d[0..1] (Blend's bits): dst = src*a + dst*(255-a),
// alpha a*255 + dstA*(255-a), each /255 rounded.
inline void BlendPair(uint32_t* d, __m128i src) {
  const __m128i zero = _mm_setzero_si128(), round128 = _mm_set1_epi16(128), c255 = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i srcA = _mm_or_si128(_mm_andnot_si128(alphaLanes, src), _mm_and_si128(alphaLanes, c255));
  const __m128i dst = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(srcA, alpha), _mm_mullo_epi16(dst, _mm_sub_epi16(c255, alpha))), round128);
  const __m128i out = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(out, out));
}

// BilinearRowSpan<kBlend, kMod> two pixels at a time in 16-bit lanes: the same integer steps as Lerp,
// Modulate and Blend (every sum stays below 65536), so the pixels are the scalar code's to the bit.
// A pixel whose four texels are all see-through keeps its colour, as the scalar code's skip does
// (blending does that by itself, with alpha 0; the unblended copy selects the old pixel).
template <bool kBlend, bool kMod>
void BilinearRowSpanSse2(uint32_t* d, int n, const SoftDevice::Texture& t, int64_t tx, int64_t dtx, int64_t ty,
                         uint32_t mod) {
  const int64_t iy = ty >> 16;
  const uint32_t fy = static_cast<uint32_t>(ty >> 8) & 255u;
  const uint32_t* ra = &t.px[static_cast<size_t>(std::clamp<int64_t>(iy, 0, t.h - 1) * t.w)];
  const uint32_t* rb = &t.px[static_cast<size_t>(std::clamp<int64_t>(iy + 1, 0, t.h - 1) * t.w)];
  const int64_t last = t.w - 1;
  const __m128i zero = _mm_setzero_si128();
  const __m128i fyv = _mm_set1_epi16(static_cast<short>(fy)), gyv = _mm_set1_epi16(static_cast<short>(256 - fy));
  const __m128i modv = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(mod)), zero);
  auto widen = [&](uint32_t a, uint32_t b) { return _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a)), zero); };
  int i = 0;
  for (; i + 1 < n; i += 2, tx += 2 * dtx) {
    const int64_t t0 = tx, t1 = tx + dtx;
    const int64_t i0 = t0 >> 16, i1 = t1 >> 16;
    const int64_t a0 = std::clamp<int64_t>(i0, 0, last), b0 = std::clamp<int64_t>(i0 + 1, 0, last);
    const int64_t a1 = std::clamp<int64_t>(i1, 0, last), b1 = std::clamp<int64_t>(i1 + 1, 0, last);
    const short f0 = static_cast<short>((t0 >> 8) & 255), f1 = static_cast<short>((t1 >> 8) & 255);
    const __m128i fx = _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0);
    const __m128i gx = _mm_sub_epi16(_mm_set1_epi16(256), fx);
    const uint32_t q00 = ra[a0], q10 = ra[b0], q01 = rb[a0], q11 = rb[b0];
    const uint32_t r00 = ra[a1], r10 = ra[b1], r01 = rb[a1], r11 = rb[b1];
    // Blended, both pixels wholly see-through (a sprite's corners): nothing changes.
    if constexpr (kBlend)
      if (((q00 | q10 | q01 | q11 | r00 | r10 | r01 | r11) >> 24) == 0) continue;
    const __m128i top = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(widen(q00, r00), gx), _mm_mullo_epi16(widen(q10, r10), fx)), 8);
    const __m128i bottom = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(widen(q01, r01), gx), _mm_mullo_epi16(widen(q11, r11), fx)), 8);
    __m128i src = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, gyv), _mm_mullo_epi16(bottom, fyv)), 8);
    if constexpr (kMod) src = TintPair(src, modv);
    if constexpr (kBlend) {
      BlendPair(d + i, src);
    } else {
      const __m128i packed = _mm_packus_epi16(src, src);
      if (((q00 | q10 | q01 | q11) >> 24) != 0 && ((r00 | r10 | r01 | r11) >> 24) != 0) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), packed);
      } else {
        uint32_t both[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(both), packed);
        if ((q00 | q10 | q01 | q11) >> 24) d[i] = both[0];
        if ((r00 | r10 | r01 | r11) >> 24) d[i + 1] = both[1];
      }
    }
  }
  if (i < n) BilinearRowSpan<kBlend, kMod>(d + i, n - i, t, tx, dtx, ty, mod);
}

// SampleSpan<true, kMod> with bilinear sampling (turned pictures) two pixels at a time, to the bit as
// the scalar code: Fetch's two Lerps, then Modulate and Blend in 16-bit lanes. A pixel sampled fully
// see-through blends with alpha 0, which leaves it as it was, as the scalar code's skip does.
template <bool kMod>
void SampleSpanBlendSse2(uint32_t* d, int n, const SoftDevice::Texture& t, int64_t tx, int64_t ty, int64_t dtx,
                         int64_t dty, uint32_t mod) {
  const int64_t lastX = t.w - 1, lastY = t.h - 1;
  const __m128i zero = _mm_setzero_si128();
  const __m128i modv = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(mod)), zero);
  const __m128i c256 = _mm_set1_epi16(256);
  const uint32_t* px = t.px.data();
  auto widen = [&](uint32_t a, uint32_t b) { return _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a)), zero); };
  int i = 0;
  for (; i + 1 < n; i += 2, tx += 2 * dtx, ty += 2 * dty) {
    uint32_t q[2][4];
    short fx[2], fy[2];
    for (int k = 0; k < 2; ++k) {
      const int64_t ux = tx + k * dtx, uy = ty + k * dty;
      const int64_t ix = ux >> 16, iy = uy >> 16;
      fx[k] = static_cast<short>((ux >> 8) & 255);
      fy[k] = static_cast<short>((uy >> 8) & 255);
      const int64_t xa = std::clamp<int64_t>(ix, 0, lastX), xb = std::clamp<int64_t>(ix + 1, 0, lastX);
      const uint32_t* ra = px + std::clamp<int64_t>(iy, 0, lastY) * t.w;
      const uint32_t* rb = px + std::clamp<int64_t>(iy + 1, 0, lastY) * t.w;
      q[k][0] = ra[xa];
      q[k][1] = ra[xb];
      q[k][2] = rb[xa];
      q[k][3] = rb[xb];
    }
    // Both pixels wholly see-through (a turned picture's corners): nothing changes.
    if (((q[0][0] | q[0][1] | q[0][2] | q[0][3] | q[1][0] | q[1][1] | q[1][2] | q[1][3]) >> 24) == 0) continue;
    const __m128i fxv = _mm_set_epi16(fx[1], fx[1], fx[1], fx[1], fx[0], fx[0], fx[0], fx[0]);
    const __m128i fyv = _mm_set_epi16(fy[1], fy[1], fy[1], fy[1], fy[0], fy[0], fy[0], fy[0]);
    const __m128i gxv = _mm_sub_epi16(c256, fxv), gyv = _mm_sub_epi16(c256, fyv);
    const __m128i top = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(widen(q[0][0], q[1][0]), gxv), _mm_mullo_epi16(widen(q[0][1], q[1][1]), fxv)), 8);
    const __m128i bottom = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(widen(q[0][2], q[1][2]), gxv), _mm_mullo_epi16(widen(q[0][3], q[1][3]), fxv)), 8);
    __m128i src = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, gyv), _mm_mullo_epi16(bottom, fyv)), 8);
    if constexpr (kMod) src = TintPair(src, modv);
    BlendPair(d + i, src);
  }
  if (i < n) SampleSpan<true, kMod>(d + i, n - i, t, tx, ty, dtx, dty, false, mod);
}
#endif

#if defined(__SSE2__)
// ExactRowSpan<kBlend, kMod> two pixels at a time in 16-bit lanes, with Modulate and Blend as in
// BilinearRowSpanSse2 (the scalar code's bits). Texels left of the picture or in its last column
// take the scalar code, which clamps.
template <bool kBlend, bool kMod>
void ExactRowSpanSse2(uint32_t* d, int n, const SoftDevice::Texture& t, int64_t tx, int64_t ty, uint32_t mod) {
  const uint32_t* row = &t.px[static_cast<size_t>(std::clamp<int64_t>(ty >> 16, 0, t.h - 1) * t.w)];
  int64_t ix = tx >> 16;
  const int64_t last = t.w - 1;
  int i = 0;
  if (ix < 0) {
    i = static_cast<int>(std::min<int64_t>(n, -ix));
    ExactRowSpan<kBlend, kMod>(d, i, t, tx, ty, mod);
    ix += i;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i modv = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(mod)), zero);
  for (; i + 1 < n && ix + 1 <= last; i += 2, ix += 2) {
    const __m128i texels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ix));
    if constexpr (kBlend)
      if ((_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(texels, 24), zero)) & 0xFF) == 0xFF) continue;
    __m128i src = _mm_unpacklo_epi8(texels, zero);
    if constexpr (kMod) src = TintPair(src, modv);
    if constexpr (kBlend) {
      BlendPair(d + i, src);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(src, src));
    }
  }
  if (i < n) ExactRowSpan<kBlend, kMod>(d + i, n - i, t, tx + (static_cast<int64_t>(i) << 16), ty, mod);
}
#endif

template <bool kBlend>
void SpanDispatch(const SoftDevice::Prim& p, uint32_t* d, int n, int64_t tx, int64_t ty, int64_t dtx, int64_t dty) {
  const SoftDevice::Texture& t = *p.texture;
  const bool mod = p.color != 0xFFFFFFFFu;
  const bool rowConst = dty == 0;
  if (p.sample == Sample::Exact) {
#if defined(__SSE2__)
    if (p.simd) {
      if (mod) ExactRowSpanSse2<kBlend, true>(d, n, t, tx, ty, p.color);
      else ExactRowSpanSse2<kBlend, false>(d, n, t, tx, ty, p.color);
      return;
    }
#endif
    if (mod) ExactRowSpan<kBlend, true>(d, n, t, tx, ty, p.color);
    else ExactRowSpan<kBlend, false>(d, n, t, tx, ty, p.color);
  } else if (p.sample == Sample::Bilinear && rowConst) {
#if defined(__SSE2__)
    if (p.simd) {
      if (mod) BilinearRowSpanSse2<kBlend, true>(d, n, t, tx, dtx, ty, p.color);
      else BilinearRowSpanSse2<kBlend, false>(d, n, t, tx, dtx, ty, p.color);
      return;
    }
#endif
    if (mod) BilinearRowSpan<kBlend, true>(d, n, t, tx, dtx, ty, p.color);
    else BilinearRowSpan<kBlend, false>(d, n, t, tx, dtx, ty, p.color);
  } else {
    const bool nearest = p.sample == Sample::Nearest;
#if defined(__SSE2__)
    if constexpr (kBlend) {
      if (p.simd && !nearest) {
        if (mod) SampleSpanBlendSse2<true>(d, n, t, tx, ty, dtx, dty, p.color);
        else SampleSpanBlendSse2<false>(d, n, t, tx, ty, dtx, dty, p.color);
        return;
      }
    }
#endif
    if (mod) SampleSpan<kBlend, true>(d, n, t, tx, ty, dtx, dty, nearest, p.color);
    else SampleSpan<kBlend, false>(d, n, t, tx, ty, dtx, dty, nearest, p.color);
  }
}

// Vertex colours that differ: the colour is worked out at every pixel (the renderer never asks for this).
void ShadedSpan(const SoftDevice::Prim& p, uint32_t* d, int x, int y, int n) {
  for (int i = 0; i < n; ++i) {
    const float fx = static_cast<float>(x + i), fy = static_cast<float>(y);
    uint32_t m = 0;
    for (int c = 0; c < 4; ++c) {
      // The planes were solved from corner values and are evaluated in float, so rounding can push
      // a channel slightly outside 0..255, which would spill into its neighbours when packed.
      float value = std::clamp(p.c0[c] + p.cx[c] * fx + p.cy[c] * fy, 0.0f, 255.0f);
      m |= static_cast<uint32_t>(value + 0.5f) << (8 * c);
    }
    // Without a texture the texel counts as white, so the modulation below returns the vertex
    // colour itself.
    uint32_t s = 0xFFFFFFFFu;
    if (p.texture) {
      const double px = x + i, py = y;
      const int64_t tx = Fixed(p.u0 + p.ux * px + p.uy * py), ty = Fixed(p.v0 + p.vx * px + p.vy * py);
      s = Fetch(*p.texture, tx, ty, p.sample == Sample::Nearest);
    }
    s = Modulate(s, m);
    if (p.blend) d[i] = Blend(s, d[i]);
    else d[i] = s;
  }
}

// Varying colours are checked first because ShadedSpan does its own sampling and blending; it
// ignores tx and ty and works from the planes.
void DrawSpan(const SoftDevice::Prim& p, uint32_t* row, int x, int y, int n, int64_t tx, int64_t ty, int64_t dtx,
              int64_t dty) {
  uint32_t* d = row + x;
  if (!p.flatColor) ShadedSpan(p, d, x, y, n);
  else if (p.sample == Sample::Const) p.blend ? FillSpan<true>(d, n, p.color) : FillSpan<false>(d, n, p.color);
  else if (p.blend) SpanDispatch<true>(p, d, n, tx, ty, dtx, dty);
  else SpanDispatch<false>(p, d, n, tx, ty, dtx, dty);
}

}  // namespace

SoftDevice::SoftDevice(int width, int height, int threads)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {
  viewport_ = clip_ = {0, 0, width, height};
  if (threads <= 0) threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 6);
  if (threads > 1) pool_ = std::make_unique<Pool>(threads - 1);
  prims_.reserve(4096);
  running_.reserve(4096);
  blit_ = std::make_unique<KeptBlit>();
  bandJob_ = [this](int i) { RunBand(i * kBandRows, std::min(height_, (i + 1) * kBandRows)); };
}

SoftDevice::~SoftDevice() { WaitForBatch(); }

void SoftDevice::Resize(int width, int height) {
  WaitForBatch();
  prims_.clear();  // drawn for the old size
  queuedArea_ = 0;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  *blit_ = {};
  hasClip_ = false;
  viewport_ = clip_ = {0, 0, width, height};
}

DeviceTexture* SoftDevice::CreateTexture(int w, int h, const void* rgba) {
  if (w <= 0 || h <= 0) {
    error_ = "texture size " + std::to_string(w) + "x" + std::to_string(h) + " is not drawable";
    return nullptr;
  }
  auto t = std::make_unique<Texture>();
  t->w = w;
  t->h = h;
  try {
    t->px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    error_ = "out of memory for a " + std::to_string(w) + "x" + std::to_string(h) + " texture";
    return nullptr;
  }
  if (rgba) std::memcpy(t->px.data(), rgba, t->px.size() * 4);
  t->opaque = rgba && AllOpaque(t->px.data(), t->px.size());
  t->version = ++versions_;
  return reinterpret_cast<DeviceTexture*>(t.release());
}

DeviceTexture* SoftDevice::AdoptTexture(int w, int h, void* rgba) {
  if (w <= 0 || h <= 0 || !rgba) {
    std::free(rgba);
    error_ = "texture size " + std::to_string(w) + "x" + std::to_string(h) + " is not drawable";
    return nullptr;
  }
  auto t = std::make_unique<Texture>();
  t->w = w;
  t->h = h;
  t->px.Adopt(rgba, static_cast<size_t>(w) * static_cast<size_t>(h));
  t->opaque = AllOpaque(t->px.data(), t->px.size());
  t->version = ++versions_;
  return reinterpret_cast<DeviceTexture*>(t.release());
}

bool SoftDevice::Uses(const Texture* texture) const {
  auto in = [texture](const std::vector<Prim>& prims) {
    return std::any_of(prims.begin(), prims.end(), [texture](const Prim& p) { return p.texture == texture; });
  };
  return in(prims_) || (inFlight_ && in(running_));
}

bool SoftDevice::UpdateTexture(DeviceTexture* texture, const SDL_Rect* rect, const void* rgba, int pitch) {
  Texture* t = Soft(texture);
  if (!t || !rgba) return false;
  SDL_Rect r = rect ? *rect : SDL_Rect{0, 0, t->w, t->h};
  if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || r.x + r.w > t->w || r.y + r.h > t->h) {
    error_ = "texture update outside the texture";
    return false;
  }
  if (Uses(t)) Finish();  // queued drawing must see the old pixels
  t->version = ++versions_;
  for (int row = 0; row < r.h; ++row) {
    uint32_t* dst = &t->px[static_cast<size_t>(r.y + row) * static_cast<size_t>(t->w) + static_cast<size_t>(r.x)];
    std::memcpy(dst, static_cast<const uint8_t*>(rgba) + static_cast<ptrdiff_t>(row) * pitch, static_cast<size_t>(r.w) * 4);
    if (t->opaque) t->opaque = AllOpaque(dst, static_cast<size_t>(r.w));
  }
  return true;
}

void SoftDevice::DestroyTexture(DeviceTexture* texture) {
  Texture* t = Soft(texture);
  if (!t) return;
  if (Uses(t)) Finish();
  if (blit_->key.texture == t) *blit_ = {};
  delete t;
}

// Each primitive copies the flag when it is queued, so a change affects later drawing and leaves
// the queue alone.
void SoftDevice::SetBlend(DeviceTexture* texture, DeviceBlend blend) {
  if (Texture* t = Soft(texture)) t->blend = blend == DeviceBlend::Blend;
}

// Sampling is likewise chosen at queuing time, so what is already queued keeps its filter.
void SoftDevice::SetLinear(DeviceTexture* texture, bool linear) {
  if (Texture* t = Soft(texture)) t->linear = linear;
}

namespace {
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that do not meet get size 0 instead of a negative one, which the emptiness tests in
  // DrawTriangles and Push rely on.
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
}  // namespace

void SoftDevice::SetViewport(const SDL_Rect* viewport) {
  viewport_ = viewport ? *viewport : SDL_Rect{0, 0, width_, height_};
  // The caller's clip is relative to the viewport, so clip_ must be worked out again from the
  // stored rectangle whenever the viewport moves.
  SetClip(hasClip_ ? &userClip_ : nullptr);
}

void SoftDevice::SetClip(const SDL_Rect* clip) {
  hasClip_ = clip != nullptr;
  if (clip) userClip_ = *clip;
  clip_ = Intersect(viewport_, {0, 0, width_, height_});
  // With the viewport at x = 100, a clip at x = 10 begins at surface column 110. Cutting to the
  // surface as well keeps later writes inside pixels_.
  if (clip) clip_ = Intersect(clip_, {viewport_.x + clip->x, viewport_.y + clip->y, clip->w, clip->h});
}

// True when the primitive sets every pixel of its box whatever was there (an unblended or opaque
// fill, an opaque picture drawn untinted).
static bool Hides(const SoftDevice::Prim& p) {
  if (p.kind != SoftDevice::Prim::Kind::Rect || !p.flatColor) return false;
  if (p.sample == Sample::Const) return !p.blend || (p.color >> 24) == 255;
  return p.texture && p.texture->opaque && (p.color >> 24) == 255;
}

void SoftDevice::Push(const Prim& p) {
  if (p.x1 <= p.x0 || p.y1 <= p.y0) return;
  if (p.x0 <= 0 && p.y0 <= 0 && p.x1 >= width_ && p.y1 >= height_ && Hides(p)) {
    // Covers the whole target: nothing queued before it can show.
    prims_.clear();
    queuedArea_ = 0;
  }
  prims_.push_back(p);
  prims_.back().simd = simdSpans;
  queuedArea_ += static_cast<int64_t>(p.x1 - p.x0) * (p.y1 - p.y0);
  if (prims_.size() >= (1u << 20)) Finish();  // keeps the queue's memory bounded
  // Enough queued and the workers free: they start on it while more is queued.
  if (pool_ && prims_.size() >= kBatchPrims && prims_.size() % 64 == 0 && queuedArea_ >= kParallelArea &&
      (!inFlight_ || pool_->Idle())) {
    WaitForBatch();
    RunQueue(true);
  }
}

void SoftDevice::Clear(SDL_Color color) {
  Prim p;  // covers the whole target, so Push drops everything queued
  p.blend = false;
  p.color = Pack(color);
  p.x1 = width_;
  p.y1 = height_;
  Push(p);
}

void SoftDevice::FillViewport(SDL_Color color) {
  Prim p;
  // The colour replaces what is there, alpha included, instead of being blended over it.
  p.blend = false;
  p.color = Pack(color);
  // Taken from clip_, so a clip set by the caller limits the fill too, not just the viewport.
  p.x0 = clip_.x;
  p.y0 = clip_.y;
  p.x1 = clip_.x + clip_.w;
  p.y1 = clip_.y + clip_.h;
  Push(p);
}

namespace {
inline bool SameColor(const SDL_Color& a, const SDL_Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

// Picks the sampling for a textured primitive whose texel coordinates step (dtx, dty) per pixel
// across and (dtxRow, dtyRow) per row; turns constant sampling into a finished colour. False when
// the result is fully transparent under blending, so nothing needs drawing.
static bool ChooseSample(SoftDevice::Prim& p, int64_t dtx, int64_t dty, int64_t dtxRow, int64_t dtyRow, int64_t tx,
                         int64_t ty, bool linear, bool rect) {
  if (!p.texture) {
    p.sample = Sample::Const;
  } else if (dtx == 0 && dty == 0 && dtxRow == 0 && dtyRow == 0) {
    // No step in either direction means each pixel reads the same spot, so the texture is read
    // once now. Shapes drawn from the middle of a white picture become plain colour fills this
    // way.
    p.sample = Sample::Const;
    p.color = Modulate(Fetch(*p.texture, tx, ty, !linear), p.color);
  } else if (!linear) {
    // The mask covers the 8 fraction bits Fetch would use as weights; smaller remainders could not
    // change a pixel. The steps must be exactly one texel or the copy would drift.
    p.sample = Sample::Nearest;
  } else if (rect && dtx == 65536 && dtyRow == 65536 && (tx & 0xFF00) == 0 && (ty & 0xFF00) == 0) {
    p.sample = Sample::Exact;  // bilinear weights would all be zero
  } else {
    p.sample = Sample::Bilinear;
  }
  // With varying vertex colours p.color holds one corner at most, so its alpha cannot decide for
  // the whole shape.
  return !(p.blend && p.flatColor && (p.color >> 24) == 0);
}

// Returns true when the rectangle is dealt with, including when nothing of it is visible, and
// false when the shape is not an upright, evenly coloured rectangle. On false nothing has been
// queued, so the caller can still draw it as triangles.
bool SoftDevice::PushRect(const Texture* texture, const SDL_Vertex* v[4]) {
  // Four corners on two x and two y values, the texture upright with them, one colour.
  const int ox = viewport_.x, oy = viewport_.y;
  int64_t X[4], Y[4];
  for (int i = 0; i < 4; ++i) {
    X[i] = Snap(v[i]->position.x, ox);
    Y[i] = Snap(v[i]->position.y, oy);
  }
  const int64_t xl = std::min({X[0], X[1], X[2], X[3]}), xr = std::max({X[0], X[1], X[2], X[3]});
  const int64_t yt = std::min({Y[0], Y[1], Y[2], Y[3]}), yb = std::max({Y[0], Y[1], Y[2], Y[3]});
  // No width or height after snapping: the triangle path then drops it because its area is zero.
  if (xl == xr || yt == yb) return false;
  const SDL_Vertex *tl = nullptr, *tr = nullptr, *bl = nullptr, *br = nullptr;
  for (int i = 0; i < 4; ++i) {
    if ((X[i] != xl && X[i] != xr) || (Y[i] != yt && Y[i] != yb)) return false;
    const SDL_Vertex*& slot = Y[i] == yt ? (X[i] == xl ? tl : tr) : (X[i] == xl ? bl : br);
    // Two vertices on the same corner mean another corner is empty, so this is not a full
    // rectangle.
    if (slot) return false;
    slot = v[i];
  }
  if (!SameColor(tl->color, tr->color) || !SameColor(tl->color, bl->color) || !SameColor(tl->color, br->color))
    return false;
  if (texture && (tl->tex_coord.x != bl->tex_coord.x || tr->tex_coord.x != br->tex_coord.x ||
                  tl->tex_coord.y != tr->tex_coord.y || bl->tex_coord.y != br->tex_coord.y))
    return false;

  Prim p;
  p.kind = Prim::Kind::Rect;
  p.texture = texture;
  p.blend = texture ? texture->blend : true;
  p.color = Pack(tl->color);
  // Pixel centres c with left <= c < right (top-left rule for the two triangles' union).
  auto first = [](int64_t edge) { return CeilDiv(edge - kSub / 2, kSub); };
  // A centre on the left edge counts and one on the right does not: an edge at 10.5 is 2688, and
  // (2688 - 128) / 256 = 10. As a left edge it starts at pixel 10, as a right edge it ends before
  // it, so adjoining rectangles neither overlap nor leave a gap.
  const int64_t px0 = first(xl), px1 = first(xr), py0 = first(yt), py1 = first(yb);
  p.x0 = static_cast<int>(std::max<int64_t>(px0, clip_.x));
  p.x1 = static_cast<int>(std::min<int64_t>(px1, clip_.x + clip_.w));
  p.y0 = static_cast<int>(std::max<int64_t>(py0, clip_.y));
  p.y1 = static_cast<int>(std::min<int64_t>(py1, clip_.y + clip_.h));
  if (p.x1 <= p.x0 || p.y1 <= p.y0) return true;
  int64_t dtx = 0, dty = 0;
  if (texture) {
    const bool linear = texture->linear;
    // Bilinear sampling needs whole coordinates at texel centres, so half a texel is subtracted;
    // nearest sampling rounds down from the plain position.
    const double half = linear ? 0.5 : 0.0;
    const double uL = tl->tex_coord.x * texture->w, uR = tr->tex_coord.x * texture->w;
    const double vT = tl->tex_coord.y * texture->h, vB = bl->tex_coord.y * texture->h;
    // Texels per 1/256 pixel. With 64 texels over 32 pixels du is 64 / 8192, and times kSub that
    // is a step of 2 texels, or 131072 in fixed point. A mirrored picture simply gets a negative
    // step.
    const double du = (uR - uL) / static_cast<double>(xr - xl), dv = (vB - vT) / static_cast<double>(yb - yt);
    // Measured from the first pixel left after clipping, so cutting a rectangle does not shift its
    // picture.
    const double cx = static_cast<double>(p.x0) * kSub + kSub / 2.0, cy = static_cast<double>(p.y0) * kSub + kSub / 2.0;
    p.tx = Fixed(uL + du * (cx - static_cast<double>(xl)) - half);
    p.ty = Fixed(vT + dv * (cy - static_cast<double>(yt)) - half);
    dtx = Fixed(du * kSub);
    dty = Fixed(dv * kSub);
    p.dtx = dtx;
    p.dty = dty;
    if (!ChooseSample(p, dtx, 0, 0, dty, p.tx, p.ty, linear, true)) return true;
  } else if (p.blend && (p.color >> 24) == 0) {
    return true;
  }
  Push(p);
  return true;
}

void SoftDevice::PushTriangle(const Texture* texture, const SDL_Vertex* a, const SDL_Vertex* b, const SDL_Vertex* c) {
  const int ox = viewport_.x, oy = viewport_.y;
  const SDL_Vertex* v[3] = {a, b, c};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = Snap(v[i]->position.x, ox);
    Y[i] = Snap(v[i]->position.y, oy);
  }
  // Twice the signed area in sub-pixel units; its sign tells the winding, and zero means the
  // corners lie on one line.
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  if (area < 0) {  // make the inside the positive side of every edge
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    // The vertices are swapped with their positions, otherwise colours and texture coordinates
    // would end up on the wrong corners.
    std::swap(v[1], v[2]);
    area = -area;
  }
  Prim p;
  p.kind = Prim::Kind::Triangle;
  p.texture = texture;
  p.blend = texture ? texture->blend : true;
  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  auto first = [](int64_t edge) { return CeilDiv(edge - kSub / 2, kSub); };
  p.x0 = static_cast<int>(std::max<int64_t>(first(minX), clip_.x));
  // The box may be one column and one row too large; the edge tests in RunBand reject the surplus
  // pixels.
  p.x1 = static_cast<int>(std::min<int64_t>(first(maxX) + 1, clip_.x + clip_.w));
  p.y0 = static_cast<int>(std::max<int64_t>(first(minY), clip_.y));
  p.y1 = static_cast<int>(std::min<int64_t>(first(maxY) + 1, clip_.y + clip_.h));
  if (p.x1 <= p.x0 || p.y1 <= p.y0) return;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    // e(px, py) = dx * (py - Yi) - dy * (px - Xi) at centres px = 256x + 128, py = 256y + 128.
    p.ea[i] = -dy * kSub;
    p.eb[i] = dx * kSub;
    p.ec[i] = dx * (kSub / 2 - Y[i]) - dy * (kSub / 2 - X[i]);
    // With y pointing down and the inside on the positive side, an edge running upwards is a left
    // edge and a level one running right is a top edge.
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    // Edge values are whole numbers, so adding 1 turns exactly 0 into a pass and changes no other
    // result. A pixel centre on an edge shared by two triangles is then drawn by one of them,
    // which matters for blending.
    if (topLeft) p.ec[i] += 1;  // on the edge counts only for top and left edges
  }
  // Attribute planes over pixel indices, from the snapped corners.
  const double x0 = static_cast<double>(X[0]) / kSub - 0.5, y0 = static_cast<double>(Y[0]) / kSub - 0.5;
  const double x1 = static_cast<double>(X[1]) / kSub - 0.5, y1 = static_cast<double>(Y[1]) / kSub - 0.5;
  const double x2 = static_cast<double>(X[2]) / kSub - 0.5, y2 = static_cast<double>(Y[2]) / kSub - 0.5;
  // Cannot be zero here, since it is the same area as above in pixel units, and the plane formulas
  // divide by it.
  const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  // Solves for the gradient that gives a0, a1 and a2 at the three corners, then moves the base
  // back to pixel (0, 0).
  auto plane = [&](double a0, double a1, double a2, double& base, double& px, double& py) {
    px = ((a1 - a0) * (y2 - y0) - (a2 - a0) * (y1 - y0)) / det;
    py = ((a2 - a0) * (x1 - x0) - (a1 - a0) * (x2 - x0)) / det;
    base = a0 - px * x0 - py * y0;
  };
  p.flatColor = SameColor(v[0]->color, v[1]->color) && SameColor(v[0]->color, v[2]->color);
  p.color = Pack(v[0]->color);
  if (!p.flatColor) {
    for (int ch = 0; ch < 4; ++ch) {
      auto get = [ch](const SDL_Vertex* q) {
        const Uint8 c[4] = {q->color.r, q->color.g, q->color.b, q->color.a};
        return static_cast<double>(c[ch]);
      };
      double base, px, py;
      plane(get(v[0]), get(v[1]), get(v[2]), base, px, py);
      p.c0[ch] = static_cast<float>(base);
      p.cx[ch] = static_cast<float>(px);
      p.cy[ch] = static_cast<float>(py);
    }
  }
  if (texture) {
    const bool linear = texture->linear;
    const double half = linear ? 0.5 : 0.0;
    const double w = texture->w, h = texture->h;
    plane(v[0]->tex_coord.x * w, v[1]->tex_coord.x * w, v[2]->tex_coord.x * w, p.u0, p.ux, p.uy);
    plane(v[0]->tex_coord.y * h, v[1]->tex_coord.y * h, v[2]->tex_coord.y * h, p.v0, p.vx, p.vy);
    p.u0 -= half;
    p.v0 -= half;
    p.dtx = Fixed(p.ux);
    p.dty = Fixed(p.vx);
    const int64_t rowX = Fixed(p.uy), rowY = Fixed(p.vy);
    // The sample point at the box's first pixel. ChooseSample reads the texture there if the
    // coordinates do not change at all; the exact pixel does not matter then.
    const int64_t tx = Fixed(p.u0 + p.ux * p.x0 + p.uy * p.y0), ty = Fixed(p.v0 + p.vx * p.x0 + p.vy * p.y0);
    if (!ChooseSample(p, p.dtx, p.dty, rowX, rowY, tx, ty, linear, false)) return;
    // A constant texel still has to be multiplied by a different colour at each pixel, so the
    // texture's own filter is restored for ShadedSpan.
    if (p.sample == Sample::Const && !p.flatColor) p.sample = linear ? Sample::Bilinear : Sample::Nearest;
  } else {
    p.sample = Sample::Const;
    if (p.flatColor && p.blend && (p.color >> 24) == 0) return;
  }
  Push(p);
}

void SoftDevice::DrawTriangles(DeviceTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
  const Texture* t = Soft(texture);
  if (!vertices || vertexCount <= 0 || clip_.w <= 0 || clip_.h <= 0) return;
  // Without an index list the vertices are taken in order, three to a triangle.
  const int count = indices ? indexCount : vertexCount;
  // A vertex with a NaN or infinite coordinate (a zero vector normalised somewhere) drops its triangle:
  // the fixed-point edge maths would overflow on it.
  auto at = [&](int k) -> const SDL_Vertex* {
    int i = indices ? indices[k] : k;
    // A bad index gives null, which drops the triangle like a non-finite vertex does.
    if (i < 0 || i >= vertexCount) return nullptr;
    const SDL_Vertex& v = vertices[i];
    const bool finite = std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.tex_coord.x) &&
                        std::isfinite(v.tex_coord.y);
    return finite ? &v : nullptr;
  };
  for (int k = 0; k + 2 < count; k += 3) {
    const SDL_Vertex* a = at(k);
    const SDL_Vertex* b = at(k + 1);
    const SDL_Vertex* c = at(k + 2);
    if (!a || !b || !c) continue;
    if (rectFastPath && k + 5 < count) {
      // Two triangles sharing a diagonal of an upright rectangle: the two shared vertices and one of each.
      const SDL_Vertex* d = at(k + 3);
      const SDL_Vertex* e = at(k + 4);
      const SDL_Vertex* f = at(k + 5);
      if (d && e && f) {
        // Vertices are compared by address, so a pair is recognised when the index list reuses
        // them: 0 1 2 and 0 2 3 share 0 and 2 and own 1 and 3. Equal positions in separate
        // vertices do not count.
        const SDL_Vertex* first[3] = {a, b, c};
        const SDL_Vertex* second[3] = {d, e, f};
        const SDL_Vertex* shared[2] = {};
        const SDL_Vertex* own[2] = {};
        int nShared = 0;
        for (const SDL_Vertex* q : first) {
          bool inSecond = q == d || q == e || q == f;
          if (inSecond && nShared < 2) shared[nShared++] = q;
          else own[0] = q;
        }
        for (const SDL_Vertex* q : second)
          if (q != shared[0] && q != shared[1]) own[1] = q;
        // Shared vertices on a diagonal: they differ in both x and y.
        if (nShared == 2 && own[0] && own[1] && own[0] != own[1] && shared[0]->position.x != shared[1]->position.x &&
            shared[0]->position.y != shared[1]->position.y) {
          // The order around the corners does not matter, because PushRect sorts them by position.
          const SDL_Vertex* corners[4] = {shared[0], own[0], shared[1], own[1]};
          if (PushRect(t, corners)) {
            // Skips the second triangle; the loop adds another 3 for the first.
            k += 3;
            continue;
          }
        }
      }
    }
    // Just the first triangle is queued. The next round looks at the second one again and may pair
    // it with its successor.
    PushTriangle(t, a, b, c);
  }
}

void SoftDevice::RunBand(int r0, int r1) {
  for (const Prim& p : running_) {
    if (p.y1 <= r0 || p.y0 >= r1) continue;
    const int y0 = std::max(p.y0, r0), y1 = std::min(p.y1, r1);
    if (p.kind == Prim::Kind::Rect) {
      const int n = p.x1 - p.x0;
      const bool kept = &p == blit_->prim;
      for (int y = y0; y < y1; ++y) {
        uint32_t* row = &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
        if (kept && blit_->reuse) {
          std::memcpy(row + p.x0, &blit_->px[static_cast<size_t>(y - p.y0) * static_cast<size_t>(n)], static_cast<size_t>(n) * 4);
          continue;
        }
        DrawSpan(p, row, p.x0, y, n, p.tx, p.ty + p.dty * (y - p.y0), p.dtx, 0);
        if (kept) std::memcpy(&blit_->px[static_cast<size_t>(y - p.y0) * static_cast<size_t>(n)], row + p.x0, static_cast<size_t>(n) * 4);
      }
      continue;
    }
    for (int y = y0; y < y1; ++y) {
      int64_t lo = p.x0, hi = p.x1;
      for (int i = 0; i < 3 && lo < hi; ++i) {
        const int64_t c = p.eb[i] * y + p.ec[i];
        const int64_t a = p.ea[i];
        if (a > 0) lo = std::max(lo, FloorDiv(-c, a) + 1);     // a*x + c > 0
        else if (a < 0) hi = std::min(hi, CeilDiv(c, -a));  // x < c / -a
        else if (c <= 0) hi = lo;
      }
      if (lo >= hi) continue;
      uint32_t* row = &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
      const int x = static_cast<int>(lo), n = static_cast<int>(hi - lo);
      int64_t tx = 0, ty = 0;
      if (p.texture && p.sample != Sample::Const) {
        tx = Fixed(p.u0 + p.ux * x + p.uy * y);
        ty = Fixed(p.v0 + p.vx * x + p.vy * y);
      }
      DrawSpan(p, row, x, y, n, tx, ty, p.dtx, p.dty);
    }
  }
}

namespace {
bool SameBlit(const SoftDevice::Prim& a, const SoftDevice::Prim& b) {
  return a.kind == b.kind && a.sample == b.sample && a.blend == b.blend && a.flatColor == b.flatColor && a.simd == b.simd &&
         a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.color == b.color && a.texture == b.texture &&
         a.tx == b.tx && a.ty == b.ty && a.dtx == b.dtx && a.dty == b.dty;
}
}  // namespace

void SoftDevice::ChooseKeptBlit() {
  blit_->prim = nullptr;
  blit_->reuse = false;
  if (!keepLargeBlits) return;
  const int64_t large = static_cast<int64_t>(width_) * height_ / 4;
  for (const Prim& p : running_) {
    if (p.sample == Sample::Const || !Hides(p) || static_cast<int64_t>(p.x1 - p.x0) * (p.y1 - p.y0) < large) continue;
    blit_->prim = &p;
    blit_->reuse = blit_->valid && blit_->version == p.texture->version && SameBlit(blit_->key, p);
    if (!blit_->reuse) {
      blit_->valid = false;
      blit_->key = p;
      blit_->version = p.texture->version;
      blit_->px.resize(static_cast<size_t>(p.x1 - p.x0) * static_cast<size_t>(p.y1 - p.y0));
    }
    return;
  }
}

// Moves the queue to running_ and draws it: on the workers in the background when `background`
// (Finish or the next batch waits for it), else here, split over the workers when it is large.
void SoftDevice::RunQueue(bool background) {
  running_.swap(prims_);
  prims_.clear();
  const int64_t area = queuedArea_;
  queuedArea_ = 0;
  ChooseKeptBlit();
  const int bands = (height_ + kBandRows - 1) / kBandRows;
  if (background) {
    pool_->Start(bands, bandJob_);
    inFlight_ = true;
    return;
  }
  if (pool_ && area >= kParallelArea && bands > 1) {
    pool_->Start(bands, bandJob_);
    pool_->Wait();
  } else {
    for (int i = 0; i < bands; ++i) bandJob_(i);
  }
  Ran();
}

void SoftDevice::Ran() {
  if (blit_->prim) blit_->valid = true;
  blit_->prim = nullptr;
  running_.clear();
}

void SoftDevice::WaitForBatch() {
  if (!inFlight_) return;
  pool_->Wait();
  inFlight_ = false;
  Ran();
}

void SoftDevice::Finish() {
  WaitForBatch();
  if (!prims_.empty()) RunQueue(false);
}

bool SoftDevice::ReadPixels(void* rgba, int pitch) {
  // The pitch may be larger than a row, in which case the bytes between rows are left untouched.
  if (!rgba || pitch < width_ * 4) {
    error_ = "read-back buffer too small";
    return false;
  }
  // Queued drawing is not in pixels_ yet, so it has to run before the copy.
  Finish();
  for (int y = 0; y < height_; ++y)
    std::memcpy(static_cast<uint8_t*>(rgba) + static_cast<ptrdiff_t>(y) * pitch,
                &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_)], static_cast<size_t>(width_) * 4);
  return true;
}

}  // namespace bm
