// SdlRenderer: per-camera draw lists turned into textured triangles, one batch per run of the same texture.
#include "platform/sdl/sdl_renderer.h"

#include "platform/frame_capture.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/particle_effect.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"

namespace bm {
namespace {

// Draws the engine's scene through a DrawDevice as batches of textured triangles. RenderFrame
// collects one draw list, and DrawCamera walks it in order for each active camera, handing items
// to the shape, sprite, label and particle functions. These choose a texture with UseTexture and
// append to the shared vertices_ and indices_, mostly through Quad; a texture change or the end of
// a camera makes Flush submit the batch. Vertex positions are relative to the current viewport,
// whose size Quad uses for culling. The font's EndFrame must come after the last Flush, because
// queued triangles may name textures it destroys.
constexpr SDL_Color kOutline{0x2a, 0x1a, 0x10, 255};

// Rounds to nearest after clamping: 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives 255.
Uint8 ToByte(float channel) { return static_cast<Uint8>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f); }

SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// A camera's pixel rect (origin bottom-left) as an SDL rect (origin top-left).
SDL_Rect ToSdlRect(Rect r, float screenHeight) {
  // Edges are rounded, not sizes, so cameras sharing an edge meet without a gap or overlap. With x
  // = 10.4 and width 10.2, the edges become 10 and 21 and the width 11.
  int x0 = static_cast<int>(std::lround(r.x));
  int x1 = static_cast<int>(std::lround(r.x + r.width));
  int top = static_cast<int>(std::lround(screenHeight - (r.y + r.height)));
  int bottom = static_cast<int>(std::lround(screenHeight - r.y));
  return {x0, top, x1 - x0, bottom - top};
}

// True when the camera's viewport, as DrawCamera sets it, is the whole screen.
bool CoversScreen(const Camera& camera, Vec2 screen) {
  const SDL_Rect vp = ToSdlRect(camera.pixelRect(), screen.y);
  return vp.x <= 0 && vp.y <= 0 && vp.x + vp.w >= static_cast<int>(std::lround(screen.x)) &&
         vp.y + vp.h >= static_cast<int>(std::lround(screen.y));
}

// The screen axes of an object's local x and y, per world unit of local size.
struct Axes {
  Vec2 origin, x, y;
};

Axes AxesOf(const ViewTransform& view, Vec2 position, float angle, Vec2 scale) {
  Vec2 ux{1, 0}, uy{0, 1};
  // Unrotated objects skip the trigonometry, so their axes stay exact; Quad recognises upright
  // quads by exact equality of coordinates.
  if (angle != 0) {
    ux = Rotate(ux, angle);
    uy = Rotate(uy, angle);
  }
  return {view.Apply(position), view.ApplyVector(ux * scale.x), view.ApplyVector(uy * scale.y)};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* target) : SdlRenderer(MakeSdlDevice(target)) {}

SdlRenderer::SdlRenderer(std::unique_ptr<DrawDevice> device)
    : device_(std::move(device)), textures_(*device_), font_(*device_) {
  uprightSmallParticles_ = device_->software();
  splitBatches_ = device_->software();
  vertices_.reserve(8192);
  indices_.reserve(12288);
  sprites_.reserve(1024);
}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::SetAtlasPath(const std::filesystem::path& manifest) {
  // Queued triangles go out before the atlas changes, and the cached regions, looked up in the old
  // one, are dropped so that Resolve asks again.
  Flush();
  sprites_.clear();
  textures_.SetAtlasPath(manifest);
}

void SdlRenderer::RenderFrame(Engine& engine) {
  if (textures_.ChooseSetFor(engine.screenSize.y)) sprites_.clear();  // a tall screen draws the sharper set
  if (textures_.BeginFrame()) {  // pages went (an old map's ground) or arrived: look every picture up again
    sprites_.clear();
    batchTexture_ = nullptr;
  }
  frameRate_.Tick(engine.time.unscaledDeltaTime);
  drawCalls_ = 0;

  // Parts of the screen no camera covers stay black instead of showing an old frame. When the first
  // camera fills the whole screen with its background, that clear is the frame's only one (a
  // full-target clear is far cheaper than a filled rectangle on a graphics device).
  const Camera* first = nullptr;
  for (const Camera* camera : engine.cameras())
    if (camera->enabled() && camera->object().activeInHierarchy()) {
      first = camera;
      break;
    }
  const bool firstClearsAll = first && first->clearBackground && CoversScreen(*first, engine.screenSize);
  device_->SetViewport(nullptr);
  device_->SetClip(nullptr);
  device_->Clear(firstClearsAll ? ToSdl(first->background) : SDL_Color{0, 0, 0, 255});

  list_.Collect(engine);
  if (sprites_.size() > 2 * list_.items().size() + 1024) sprites_.clear();  // forget components long gone
  for (const Camera* camera : engine.cameras())
    if (camera->enabled() && camera->object().activeInHierarchy())
      DrawCamera(*camera, engine.screenSize.y, !(firstClearsAll && camera == first));
  if (FrameCapture::Requested()) KeepFrame(engine);

  device_->SetViewport(nullptr);
  device_->SetClip(nullptr);
  if (showFrameRate && font_.LoadDefault()) {
    // Sized like the battle screen's labels, which scale with the shorter side of the 854 x 480 reference.
    const float ui = std::min(engine.screenSize.x / 854.0f, engine.screenSize.y / 480.0f);
    int height = std::max(12, static_cast<int>(std::lround(14.0f * ui)));
    if (GlyphPage* page = font_.Page(height)) {
      viewWidth_ = engine.screenSize.x;
      viewHeight_ = engine.screenSize.y;
      std::string text = "FPS " + std::to_string(frameRate_.fps());
      // Bottom right, above the map's name: the corners at the top hold the money and the buttons.
      float margin = std::round(static_cast<float>(height) * 0.5f);
      Vec2 at{std::round(engine.screenSize.x - margin), std::round(engine.screenSize.y - 3.4f * static_cast<float>(height))};
      QueueText(text, TextLabel::Align::Right, 0, at, {1, 0}, {0, 1}, *page, {255, 255, 255, 255}, true);
      Flush();
    }
  }
  font_.EndFrame();
  if (present) device_->Present();
}

void SdlRenderer::KeepFrame(const Engine& engine) {
  // Both steps come before the read-back, so that the pixels include everything drawn so far.
  Flush();
  device_->Finish();
  CapturedFrame frame;
  frame.width = static_cast<int>(engine.screenSize.x);
  frame.height = static_cast<int>(engine.screenSize.y);
  if (frame.width <= 0 || frame.height <= 0) return;
  std::vector<uint8_t> rgba(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
  device_->SetViewport(nullptr);
  if (!device_->ReadPixels(rgba.data(), frame.width * 4)) return;
  // Drops alpha: four bytes per pixel become three.
  frame.rgb.resize(rgba.size() / 4 * 3);
  for (size_t i = 0, n = rgba.size() / 4; i < n; ++i)
    for (size_t c = 0; c < 3; ++c) frame.rgb[i * 3 + c] = rgba[i * 4 + c];
  FrameCapture::Keep(std::move(frame));
}

void SdlRenderer::DrawCamera(const Camera& camera, float screenHeight, bool fillBackground) {
  SDL_Rect vp = ToSdlRect(camera.pixelRect(), screenHeight);
  if (vp.w <= 0 || vp.h <= 0) return;
  device_->SetViewport(&vp);
  SDL_Rect clip{0, 0, vp.w, vp.h};  // relative to the viewport
  device_->SetClip(&clip);
  viewWidth_ = static_cast<float>(vp.w);
  viewHeight_ = static_cast<float>(vp.h);

  if (camera.clearBackground && fillBackground) device_->FillViewport(ToSdl(camera.background));

  const ViewTransform view = ViewTransform::Of(camera, screenHeight, static_cast<float>(vp.x), static_cast<float>(vp.y));
  if (view.pixelsPerUnit <= 0) return;
  for (const DrawItem& item : list_.items()) {
    if (!DrawList::Sees(camera, item)) continue;
    switch (item.kind) {
      case DrawItem::Kind::Shape: DrawShape(item, view); break;
      case DrawItem::Kind::Sprite: DrawSprite(item, view); break;
      case DrawItem::Kind::Text: DrawLabel(item, view); break;
      case DrawItem::Kind::Particles: DrawParticles(item, view); break;
    }
  }
  Flush();
}

void SdlRenderer::UseTexture(DeviceTexture* texture) {
  // Staying on the same texture extends the batch, so neighbouring items sharing an atlas cost one
  // draw call.
  if (texture == batchTexture_) return;
  Flush();
  batchTexture_ = texture;
  // Assumes the batch can go unblended if the texture is opaque; Quad withdraws this on the first
  // translucent colour.
  batchOpaque_ = textures_.IsOpaque(texture);
}

void SdlRenderer::Flush() {
  if (!indices_.empty() && batchTexture_) {
    // Unblended copies are far cheaper in software; only whole opaque runs qualify.
    if (textures_.IsOpaque(batchTexture_))
      device_->SetBlend(batchTexture_, batchOpaque_ ? DeviceBlend::None : DeviceBlend::Blend);
    device_->DrawTriangles(batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
    if (!batchContinues_) ++drawCalls_;
  }
  batchContinues_ = false;
  vertices_.clear();
  indices_.clear();
  batchOpaque_ = textures_.IsOpaque(batchTexture_);
}

// Corners in order bottom-left, bottom-right, top-right, top-left of the picture.
void SdlRenderer::Quad(const Vec2 c[4], float u0, float v0, float u1, float v1, SDL_Color color) {
  float minX = std::min(std::min(c[0].x, c[1].x), std::min(c[2].x, c[3].x));
  float maxX = std::max(std::max(c[0].x, c[1].x), std::max(c[2].x, c[3].x));
  float minY = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
  float maxY = std::max(std::max(c[0].y, c[1].y), std::max(c[2].y, c[3].y));
  if (maxX < 0 || maxY < 0 || minX > viewWidth_ || minY > viewHeight_) return;  // wholly outside the viewport
  // Our rasteriser's workers start on a handed-over batch while the rest of the frame is built.
  if (splitBatches_ && indices_.size() >= kSplitIndices) {
    Flush();
    batchContinues_ = true;  // the next piece is the same batch
  }
  if (color.a != 255) batchOpaque_ = false;
  const bool upright = c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
  const bool quarterTurned = c[0].x == c[1].x && c[1].y == c[2].y && c[2].x == c[3].x && c[3].y == c[0].y;
  int base = static_cast<int>(vertices_.size());
  if (upright && (minX < 0 || minY < 0 || maxX > viewWidth_ || maxY > viewHeight_)) {
    // Cut an upright quad to the viewport, texture coordinates with it: the software renderer
    // would otherwise scale the whole picture into a scratch surface first.
    auto cut = [](float lo, float hi, float a0, float a1, float limit, float& n0, float& n1, float& b0, float& b1) {
      float span = a1 - a0;  // screen span from lo-edge (value b0) to hi-edge (value b1)
      float t0 = lo < 0 ? -lo / span : 0, t1 = hi > limit ? (hi - limit) / span : 0;
      n0 = std::max(lo, 0.0f);
      n1 = std::min(hi, limit);
      float v0 = b0, v1 = b1;
      b0 = v0 + (v1 - v0) * t0;
      b1 = v1 + (v0 - v1) * t1;
    };
    // Texture coordinate at the left / right and top / bottom screen edges.
    float uL = c[0].x <= c[1].x ? u0 : u1, uR = c[0].x <= c[1].x ? u1 : u0;
    float vT = c[3].y <= c[0].y ? v0 : v1, vB = c[3].y <= c[0].y ? v1 : v0;
    float x0, x1, y0, y1;
    cut(minX, maxX, minX, maxX, viewWidth_, x0, x1, uL, uR);
    cut(minY, maxY, minY, maxY, viewHeight_, y0, y1, vT, vB);
    // Top-left, top-right, bottom-right, bottom-left: split along the top-left to bottom-right diagonal.
    vertices_.push_back({{x0, y0}, color, {uL, vT}});
    vertices_.push_back({{x1, y0}, color, {uR, vT}});
    vertices_.push_back({{x1, y1}, color, {uR, vB}});
    vertices_.push_back({{x0, y1}, color, {uL, vB}});
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    return;
  }
  vertices_.push_back({{c[0].x, c[0].y}, color, {u0, v1}});
  vertices_.push_back({{c[1].x, c[1].y}, color, {u1, v1}});
  vertices_.push_back({{c[2].x, c[2].y}, color, {u1, v0}});
  vertices_.push_back({{c[3].x, c[3].y}, color, {u0, v0}});
  // SDL's software renderer blits an upright quad split along its top-left to bottom-right
  // diagonal as one rectangle copy (fast, exact), but maps a quarter-turned one wrongly that
  // way: split upright quads along that diagonal and quarter-turned ones along the other.
  int first = 0;
  if (upright || quarterTurned) {
    for (int i = 1; i < 4; ++i)
      if (c[i].x + c[i].y < c[first].x + c[first].y) first = i;
    if (quarterTurned) first = (first + 1) % 4;
  }
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + (first + i) % 4);
}

const SpriteRegion& SdlRenderer::Resolve(const Component* owner, const std::string& name) {
  auto [it, added] = sprites_.try_emplace(owner);
  CachedSprite& c = it->second;
  // Looks the name up only for a new component or a changed name. Comparing names also covers a
  // new component at a freed one's address. A lookup that finds nothing is cached as well, so it
  // is not repeated every frame.
  if (added || c.name != name) {
    c.name = name;
    c.region = name == "white" ? textures_.White() : textures_.Find(name);
  }
  return c.region;
}

void SdlRenderer::DrawShape(const DrawItem& item, const ViewTransform& view) {
  const ShapeRenderer& shape = item.shape();
  const SpriteRegion& white = textures_.White();
  if (!white) return;
  UseTexture(white.texture);
  const SDL_Color color = ToSdl(shape.color);
  // Plain shapes sample a single point of the white picture, so the vertex colour alone decides
  // the result.
  const float u = white.u0, v = white.v0;
  const Axes a = AxesOf(view, item.position, item.angle, item.scale);
  auto at = [&](float lx, float ly) { return a.origin + a.x * lx + a.y * ly; };
  const Vec2 half = shape.size * 0.5f;

  switch (shape.kind) {
    case ShapeRenderer::Kind::Rect: {
      const Vec2 c[4] = {at(-half.x, -half.y), at(half.x, -half.y), at(half.x, half.y), at(-half.x, half.y)};
      Quad(c, u, v, u, v, color);
      break;
    }
    case ShapeRenderer::Kind::RectOutline: {
      // The ring between the outer rect and one shrunk by the line width (world units; 0 is one pixel).
      float line = shape.lineWidth > 0 ? shape.lineWidth : 1 / view.pixelsPerUnit;
      auto innerHalf = [line](float h, float s) {
        float world = std::abs(h * s);
        return world > 0 ? h * std::max(world - line, 0.0f) / world : 0.0f;
      };
      const Vec2 inner{innerHalf(half.x, item.scale.x), innerHalf(half.y, item.scale.y)};
      const Vec2 outer[4] = {at(-half.x, -half.y), at(half.x, -half.y), at(half.x, half.y), at(-half.x, half.y)};
      const Vec2 in[4] = {at(-inner.x, -inner.y), at(inner.x, -inner.y), at(inner.x, inner.y), at(-inner.x, inner.y)};
      for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        // Each side is a trapezoid from an outer edge to the matching inner edge. They meet along
        // the corner diagonals without overlapping, so a translucent outline has no darker
        // corners.
        const Vec2 side[4] = {outer[i], outer[j], in[j], in[i]};
        Quad(side, u, v, u, v, color);
      }
      break;
    }
    case ShapeRenderer::Kind::Circle: {
      float radius = shape.size.x * 0.5f;
      // Uses the larger scale, so the test below keeps an ellipse that is still partly visible.
      float radiusPixels = radius * std::max(std::abs(item.scale.x), std::abs(item.scale.y)) * view.pixelsPerUnit;
      Vec2 centre = a.origin;
      if (centre.x + radiusPixels < 0 || centre.y + radiusPixels < 0 || centre.x - radiusPixels > viewWidth_ ||
          centre.y - radiusPixels > viewHeight_)
        return;
      // Segments follow the size on screen: a radius of 10 pixels gets the minimum of 12, 100 gets
      // 80, and from 120 on it stays at 96.
      int segments = std::clamp(static_cast<int>(std::ceil(radiusPixels * 0.8f)), 12, 96);
      int base = static_cast<int>(vertices_.size());
      vertices_.push_back({{centre.x, centre.y}, color, {u, v}});
      for (int i = 0; i < segments; ++i) {
        float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec2 p = at(radius * std::cos(t), radius * std::sin(t));
        vertices_.push_back({{p.x, p.y}, color, {u, v}});
      }
      for (int i = 0; i < segments; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + 1 + i);
        // The modulo joins the last segment back to the first rim vertex, closing the fan.
        indices_.push_back(base + 1 + (i + 1) % segments);
      }
      break;
    }
  }
}

void SdlRenderer::DrawSprite(const DrawItem& item, const ViewTransform& view) {
  const SpriteRenderer& s = item.sprite();
  const SpriteRegion& r = Resolve(&s, s.sprite);
  if (!r) return;
  // Natural size unless set; one side given keeps the picture's proportions.
  Vec2 size{r.worldWidth, r.worldHeight};
  // A picture of 2 x 1 world units with size {4, 0} is drawn 4 x 2; with both sides set, the
  // proportions may change.
  if (s.size.x > 0 && s.size.y > 0) size = s.size;
  else if (s.size.x > 0 && r.worldWidth > 0) size = {s.size.x, r.worldHeight * s.size.x / r.worldWidth};
  else if (s.size.y > 0 && r.worldHeight > 0) size = {r.worldWidth * s.size.y / r.worldHeight, s.size.y};
  UseTexture(r.texture);
  const Axes a = AxesOf(view, item.position, item.angle, item.scale);
  const Vec2 hx = a.x * (size.x * 0.5f), hy = a.y * (size.y * 0.5f);
  const Vec2 c[4] = {a.origin - hx - hy, a.origin + hx - hy, a.origin + hx + hy, a.origin - hx + hy};
  float u0 = r.u0, u1 = r.u1, v0 = r.v0, v1 = r.v1;
  // Flipping swaps texture coordinates and leaves the corners alone, so position and rotation are
  // unaffected.
  if (s.flipX) std::swap(u0, u1);
  if (s.flipY) std::swap(v0, v1);
  Quad(c, u0, v0, u1, v1, ToSdl(s.color));
}

void SdlRenderer::DrawParticles(const DrawItem& item, const ViewTransform& view) {
  const ParticleEffect& e = item.particles();
  const SpriteRegion& r = Resolve(&e, e.sprite);
  if (!r) return;
  UseTexture(r.texture);
  // The longer side of the picture is the particle's size.
  float longest = std::max(r.worldWidth, r.worldHeight);
  // A 2 x 1 picture gives fw = 1 and fh = 0.5, so a particle of size 3 covers 3 x 1.5 units.
  float fw = longest > 0 ? r.worldWidth / longest : 1, fh = longest > 0 ? r.worldHeight / longest : 1;
  // The pixel limit is converted to world units to compare with p.size. Below it, rotation is
  // dropped on a software device, so tiny particles take the fast rectangle copy described in
  // Quad; elsewhere the limit is 0 and rotation is kept.
  const float smallPixels = uprightSmallParticles_ ? kSmallParticlePixels / view.pixelsPerUnit : 0;
  for (const ParticleView& p : e.particles()) {
    const float angle = p.size < smallPixels ? 0.0f : p.angle;
    const Axes a = AxesOf(view, p.position, angle, {p.size * fw, p.size * fh});
    const Vec2 hx = a.x * 0.5f, hy = a.y * 0.5f;
    const Vec2 c[4] = {a.origin - hx - hy, a.origin + hx - hy, a.origin + hx + hy, a.origin - hx + hy};
    Quad(c, r.u0, r.v0, r.u1, r.v1, ToSdl(p.color));
  }
}

// Picks the page and line breaks for a label and measures the result; DrawLabel and MeasureLabel
// share it so that measured and drawn sizes agree. A null page in the result means there is
// nothing to draw.
SdlRenderer::LabelFit SdlRenderer::FitLabel(const TextLabel& label, Vec2 scale, float pixelsPerUnit) {
  LabelFit fit;
  if (label.text.empty() || !font_.LoadDefault()) return fit;
  const float sy = std::abs(scale.y), sx = std::abs(scale.x);
  fit.onScreen = label.fontSize * sy * pixelsPerUnit;  // line height in pixels
  fit.pixels = static_cast<int>(std::lround(fit.onScreen));
  // Also rejects a zero vertical scale, since onScreen is then 0; the divisions by sy here and in
  // DrawLabel rely on that.
  if (fit.pixels < 1 || sx <= 0) return fit;
  fit.page = font_.Page(fit.pixels);
  if (!fit.page) return fit;
  fit.text = label.text;
  if (label.maxWidth > 0) {
    const float room = label.maxWidth * sx * pixelsPerUnit;
    auto wide = [&] {
      // The page may be smaller than asked because of its height limit: for 300 pixels it is 192,
      // and widths are multiplied by 300 / 192 = 1.5625.
      const float k0 = fit.page->pixelHeight() == fit.pixels ? 1.0f : fit.onScreen / static_cast<float>(fit.page->pixelHeight());
      return WidestLine(fit.text, *fit.page) * k0;
    };
    // Too long for its box: first onto more lines at the spaces (when allowed), then smaller.
    if (label.wrap && wide() > room) {
      const float k0 = fit.page->pixelHeight() == fit.pixels ? 1.0f : fit.onScreen / static_cast<float>(fit.page->pixelHeight());
      std::string wrapped, line;
      size_t from = 0;
      // The last word ends at size(), which puts from at size() + 1 and ends the loop.
      while (from <= fit.text.size()) {
        size_t space = fit.text.find(' ', from);
        if (space == std::string::npos) space = fit.text.size();
        const std::string word = fit.text.substr(from, space - from);
        if (line.empty()) {
          // The first word of a line is taken without a width test, so a word wider than the box
          // gets its own line and is left to the shrinking below.
          line = word;
        } else if (WidestLine(line + " " + word, *fit.page) * k0 > room) {
          wrapped += line + "\n";
          line = word;
        } else {
          line += " " + word;
        }
        from = space + 1;
      }
      fit.text = wrapped + line;
    }
    const float w = wide();
    if (w > room && w > 0) {
      // Shrinks in proportion: 24 pixels measuring 200 wide with room for 160 become 19.2.
      // Rounding down then picks the 19 px page, so the text does not come out wider again.
      fit.onScreen *= room / w;
      fit.pixels = std::max(1, static_cast<int>(std::floor(fit.onScreen)));
      fit.page = font_.Page(fit.pixels);
      if (!fit.page) return fit;
    }
  }
  const float k = fit.page->pixelHeight() == fit.pixels ? 1.0f : fit.onScreen / static_cast<float>(fit.page->pixelHeight());
  MeasureLines(fit.text, *fit.page);
  // The page was chosen by vertical scale, so sx / sy adds the horizontal stretch: scale {2, 1}
  // doubles the width.
  fit.width = *std::max_element(lineWidths_.begin(), lineWidths_.end()) * k * (sx / sy);
  // The last line counts only its pixel height: two lines at 20 px with a line height of 24 give
  // 24 + 20 = 44. QueueText builds its block the same way.
  fit.height = (static_cast<float>(lineWidths_.size() - 1) * fit.page->lineHeight() + static_cast<float>(fit.page->pixelHeight())) * k;
  return fit;
}

Vec2 SdlRenderer::MeasureLabel(const TextLabel& label, Vec2 scale, float pixelsPerUnit, float* lineHeight) {
  LabelFit fit = FitLabel(label, scale, pixelsPerUnit);
  if (lineHeight) *lineHeight = fit.page ? fit.onScreen : 0;
  return fit.page ? Vec2{fit.width, fit.height} : Vec2{};
}

bool SdlRenderer::LabelOutsideView(const DrawItem& item, const ViewTransform& view) const {
  const TextLabel& label = item.text();
  const float sy = std::abs(item.scale.y), sx = std::abs(item.scale.x);
  const float line = label.fontSize * sy * view.pixelsPerUnit;
  // A glyph's advance stays under the line height and a line under 1.3 of it, so this many pixels
  // from the anchor hold the whole label, however it is aligned, wrapped or turned.
  size_t lines = 1;
  for (char c : label.text) lines += c == '\n' || (label.wrap && c == ' ');
  float wide = static_cast<float>(label.text.size()) * line * (sy > 0 ? sx / sy : 1.0f);
  if (label.maxWidth > 0) wide = std::min(wide, label.maxWidth * sx * view.pixelsPerUnit);
  const float reach = wide + 1.3f * line * static_cast<float>(lines) + 4;
  const Vec2 at = view.Apply(item.position);
  return at.x + reach < 0 || at.y + reach < 0 || at.x - reach > viewWidth_ || at.y - reach > viewHeight_;
}

void SdlRenderer::DrawLabel(const DrawItem& item, const ViewTransform& view) {
  const TextLabel& label = item.text();
  if (label.text.empty() || label.color.a <= 0) return;
  // Culled before it is laid out: laying it out rasterises its glyphs, seen or not (a camera that
  // sees the whole interface layer but shows another part of it would fill the glyph cache).
  if (LabelOutsideView(item, view)) return;
  LabelFit fit = FitLabel(label, item.scale, view.pixelsPerUnit);
  if (!fit.page) return;
  const float sy = std::abs(item.scale.y), sx = std::abs(item.scale.x);
  GlyphPage* page = fit.page;
  // Screen pixels per glyph pixel: 1 unless the text is bigger than the largest raster.
  float k = page->pixelHeight() == fit.pixels ? 1.0f : fit.onScreen / static_cast<float>(page->pixelHeight());
  Vec2 right = view.ApplyVector(item.angle != 0 ? Rotate({1, 0}, item.angle) : Vec2{1, 0}) / view.pixelsPerUnit;
  Vec2 down = view.ApplyVector(item.angle != 0 ? Rotate({0, -1}, item.angle) : Vec2{0, -1}) / view.pixelsPerUnit;
  Vec2 axisX = right * (k * (sx / sy) * (item.scale.x < 0 ? -1.0f : 1.0f));
  Vec2 axisY = down * (k * (item.scale.y < 0 ? -1.0f : 1.0f));
  Vec2 origin = view.Apply(item.position);
  if (axisX.y == 0 && axisY.x == 0) origin = {std::round(origin.x), std::round(origin.y)};  // crisp when upright
  QueueText(fit.text, label.align, 0.5f, origin, axisX, axisY, *page, ToSdl(label.color), label.outline);
}

void SdlRenderer::MeasureLines(std::string_view text, GlyphPage& page) {
  lineWidths_.clear();
  float width = 0;
  uint32_t previous = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') {
      lineWidths_.push_back(width);
      width = 0;
      // Zero means no previous letter, so no kerning is applied across a line break.
      previous = 0;
      continue;
    }
    if (previous) width += font_.Kerning(page, previous, cp);
    width += font_.GlyphOf(page, cp).advance;
    previous = cp;
  }
  // Adds the last line, so even empty text yields one width; the max_element calls and the size()
  // - 1 elsewhere depend on the list not being empty.
  lineWidths_.push_back(width);
}

float SdlRenderer::WidestLine(std::string_view text, GlyphPage& page) {
  MeasureLines(text, page);
  return *std::max_element(lineWidths_.begin(), lineWidths_.end());
}

void SdlRenderer::QueueText(std::string_view text, TextLabel::Align align, float verticalAnchor, Vec2 origin,
                            Vec2 axisX, Vec2 axisY, GlyphPage& page, SDL_Color color, bool outline) {
  // Measure every line first: it rasterises the glyphs, which may grow the page's texture.
  MeasureLines(text, page);

  UseTexture(page.texture());
  const float atlasW = static_cast<float>(page.width()), atlasH = static_cast<float>(page.height());
  // Upright text lands each glyph on whole pixels, also when its raster is scaled to the size asked for.
  const bool upright = axisX.y == 0 && axisY.x == 0;
  const float block = static_cast<float>(lineWidths_.size() - 1) * page.lineHeight() + static_cast<float>(page.pixelHeight());
  const float top = std::round(-block * verticalAnchor);
  const int rim = std::clamp(static_cast<int>(std::lround(page.pixelHeight() / 12.0f)), 1, 2);
  const SDL_Color dark{kOutline.r, kOutline.g, kOutline.b, color.a};

  // Lay the glyphs out once; the outline's offset copies and the text itself reuse the places.
  placed_.clear();
  {
    size_t line = 0;
    float penX = 0;
    auto startLine = [&] {
      float w = lineWidths_[line];
      penX = align == TextLabel::Align::Left ? 0 : align == TextLabel::Align::Right ? -w : std::round(-w * 0.5f);
    };
    startLine();
    float baseline = std::round(top + page.ascent());
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
      uint32_t cp = NextCodepoint(text, i);
      if (cp == '\n') {
        ++line;
        startLine();
        baseline = std::round(top + page.ascent() + static_cast<float>(line) * page.lineHeight());
        prev = 0;
        continue;
      }
      if (prev) penX += font_.Kerning(page, prev, cp);
      prev = cp;
      const Glyph& g = font_.GlyphOf(page, cp);
      if (g.drawn()) placed_.push_back({std::round(penX), baseline, g});
      penX += g.advance;
    }
  }
  auto pass = [&](float dx, float dy, SDL_Color tint) {
    for (const PlacedGlyph& p : placed_) {
      const Glyph& g = p.glyph;
      float x0 = p.penX + static_cast<float>(g.x0) + dx, x1 = x0 + static_cast<float>(g.x1 - g.x0);
      float y0 = p.baseline + static_cast<float>(g.y0) + dy, y1 = y0 + static_cast<float>(g.y1 - g.y0);
      auto at = [&](float gx, float gy) { return origin + axisX * gx + axisY * gy; };
      Vec2 c[4] = {at(x0, y1), at(x1, y1), at(x1, y0), at(x0, y0)};
      if (upright) {
        const Vec2 snap = Vec2{std::round(c[3].x), std::round(c[3].y)} - c[3];
        for (Vec2& corner : c) corner = corner + snap;
      }
      float u0 = static_cast<float>(g.pageX) / atlasW, v0 = static_cast<float>(g.pageY) / atlasH;
      float u1 = static_cast<float>(g.pageX + g.x1 - g.x0) / atlasW, v1 = static_cast<float>(g.pageY + g.y1 - g.y0) / atlasH;
      Quad(c, u0, v0, u1, v1, tint);
    }
  };
  if (outline) {
    // Four offset copies in dark; a 2 px rim also gets the diagonals so its corners stay closed.
    const float r = static_cast<float>(rim);
    pass(r, 0, dark);
    pass(-r, 0, dark);
    pass(0, r, dark);
    pass(0, -r, dark);
    if (rim > 1)
      for (Vec2 d : {Vec2{1, 1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{-1, -1}}) pass(d.x, d.y, dark);
  }
  pass(0, 0, color);
}

}  // namespace bm
