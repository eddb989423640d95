// SdlRenderer: draws the engine's cameras, their shapes and the frame-rate overlay on an SDL_Renderer.
#pragma once

#include <string>
#include <vector>

#include <SDL.h>

#include "engine/camera.h"
#include "engine/shape_renderer.h"
#include "platform/renderer.h"

namespace bm {

class SdlRenderer : public Renderer {
 public:
  // Draws on `target`, which the caller owns and keeps alive while this renderer is used.
  explicit SdlRenderer(SDL_Renderer* target) : target_(target) {}

  void RenderFrame(Engine& engine) override;

  bool showFrameRate = true;
  // Presents the finished frame (windows); off-screen surfaces need no present.
  bool present = true;

 private:
  void DrawCamera(const Engine& engine, const Camera& camera);
  void AddShape(const Camera& camera, const ShapeRenderer& shape, SDL_Rect viewport, float screenHeight);
  void DrawText(const std::string& text, float x, float y, float scale, SDL_Color color);

  SDL_Renderer* target_;
  FrameRateCounter frameRate_;
  std::vector<const ShapeRenderer*> shapes_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<char> textVertices_;
};

}  // namespace bm
