// SdlRenderer: camera viewports, shape triangles and the stb_easy_font overlay.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb_easy_font.h>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

Uint8 ToByte(float channel) { return static_cast<Uint8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// A camera's pixel rect (origin bottom-left) as an SDL rect (origin top-left).
SDL_Rect ToSdlRect(Rect r, float screenHeight) {
  int x0 = static_cast<int>(std::lround(r.x));
  int x1 = static_cast<int>(std::lround(r.x + r.width));
  int top = static_cast<int>(std::lround(screenHeight - (r.y + r.height)));
  int bottom = static_cast<int>(std::lround(screenHeight - r.y));
  return {x0, top, x1 - x0, bottom - top};
}

}  // namespace

void SdlRenderer::RenderFrame(Engine& engine) {
  frameRate_.Tick(engine.time.unscaledDeltaTime);

  // Parts of the screen no camera covers stay black instead of showing an old frame.
  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
  SDL_RenderClear(target_);

  for (const Camera* camera : engine.cameras())
    if (camera->enabled() && camera->object().activeInHierarchy()) DrawCamera(engine, *camera);

  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, nullptr);
  if (showFrameRate) {
    std::string text = "FPS " + std::to_string(frameRate_.fps());
    DrawText(text, 10, 10, 2, {0, 0, 0, 200});  // shadow keeps it readable on any background
    DrawText(text, 8, 8, 2, {255, 255, 255, 255});
  }
  if (present) SDL_RenderPresent(target_);
}

void SdlRenderer::DrawCamera(const Engine& engine, const Camera& camera) {
  float screenHeight = engine.screenSize.y;
  SDL_Rect vp = ToSdlRect(camera.pixelRect(), screenHeight);
  if (vp.w <= 0 || vp.h <= 0) return;
  SDL_RenderSetViewport(target_, &vp);
  SDL_Rect clip{0, 0, vp.w, vp.h};  // relative to the viewport
  SDL_RenderSetClipRect(target_, &clip);

  if (camera.clearBackground) {
    SDL_Color bg = ToSdl(camera.background);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderFillRect(target_, nullptr);  // the viewport only, unlike SDL_RenderClear
  }

  CollectVisibleShapes(engine, camera, shapes_);
  vertices_.clear();
  indices_.clear();
  for (const ShapeRenderer* s : shapes_) AddShape(camera, *s, vp, screenHeight);
  if (indices_.empty()) return;
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(target_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

void SdlRenderer::AddShape(const Camera& camera, const ShapeRenderer& shape, SDL_Rect vp, float screenHeight) {
  const SceneObject& o = shape.object();
  Vec3 pos = o.position();
  Vec3 scale = o.lossyScale();
  float angle = o.angle();
  SDL_Color color = ToSdl(shape.color);
  int base = static_cast<int>(vertices_.size());

  // A point in the shape's unscaled local frame, through world and screen, to viewport pixels.
  auto add = [&](Vec2 local) {
    Vec2 w = pos.xy() + Rotate({local.x * scale.x, local.y * scale.y}, angle);
    Vec3 s = camera.WorldToScreenPoint({w, pos.z});
    SDL_Vertex v{};
    v.position = {s.x - static_cast<float>(vp.x), screenHeight - s.y - static_cast<float>(vp.y)};
    v.color = color;
    vertices_.push_back(v);
  };
  auto tri = [&](int a, int b, int c) {
    indices_.push_back(base + a);
    indices_.push_back(base + b);
    indices_.push_back(base + c);
  };

  float pixelsPerUnit = camera.orthographicSize > 0 ? camera.pixelRect().height / (2 * camera.orthographicSize) : 0;
  Vec2 half = shape.size * 0.5f;
  switch (shape.kind) {
    case ShapeRenderer::Kind::Rect:
      add({-half.x, -half.y});
      add({half.x, -half.y});
      add({half.x, half.y});
      add({-half.x, half.y});
      tri(0, 1, 2);
      tri(0, 2, 3);
      break;
    case ShapeRenderer::Kind::RectOutline: {
      // The ring between the outer rect and one shrunk by the line width (given in world units).
      float line = shape.lineWidth > 0 ? shape.lineWidth : (pixelsPerUnit > 0 ? 1 / pixelsPerUnit : 0);
      auto innerHalf = [line](float h, float s) {
        float world = std::abs(h * s);
        return world > 0 ? h * std::max(world - line, 0.0f) / world : 0.0f;
      };
      Vec2 inner{innerHalf(half.x, scale.x), innerHalf(half.y, scale.y)};
      const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (Vec2 c : corners) add({c.x * half.x, c.y * half.y});
      for (Vec2 c : corners) add({c.x * inner.x, c.y * inner.y});
      for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        tri(i, j, 4 + j);
        tri(i, 4 + j, 4 + i);
      }
      break;
    }
    case ShapeRenderer::Kind::Circle: {
      float radius = shape.size.x * 0.5f;
      float radiusPixels = radius * std::max(std::abs(scale.x), std::abs(scale.y)) * pixelsPerUnit;
      int segments = std::clamp(static_cast<int>(std::ceil(radiusPixels * 0.8f)), 12, 96);
      add({0, 0});
      for (int i = 0; i < segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        add({radius * std::cos(a), radius * std::sin(a)});
      }
      for (int i = 0; i < segments; ++i) tri(0, 1 + i, 1 + (i + 1) % segments);
      break;
    }
  }
}

void SdlRenderer::DrawText(const std::string& text, float x, float y, float scale, SDL_Color color) {
  // stb_easy_font emits quads of 16-byte vertices: x, y, z floats and four colour bytes.
  textVertices_.resize(text.size() * 1200 + 64);  // well above stb_easy_font's worst case per character
  std::vector<char> chars(text.begin(), text.end());
  chars.push_back('\0');
  char* buffer = textVertices_.data();
  int quads = stb_easy_font_print(0, 0, chars.data(), nullptr, buffer, static_cast<int>(textVertices_.size()));
  vertices_.clear();
  indices_.clear();
  for (int q = 0; q < quads; ++q) {
    int base = static_cast<int>(vertices_.size());
    for (int k = 0; k < 4; ++k) {
      float xy[2];
      std::memcpy(xy, buffer + (q * 4 + k) * 16, sizeof(xy));
      SDL_Vertex v{};
      v.position = {x + xy[0] * scale, y + xy[1] * scale};
      v.color = color;
      vertices_.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
  }
  if (indices_.empty()) return;
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(target_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

}  // namespace bm
