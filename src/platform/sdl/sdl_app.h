// SdlApp: the desktop backend: window, renderer, event pump and frame pacing around one engine.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/sdl_input.h"

struct SDL_Window;
struct SDL_Renderer;

namespace bm {

class SdlRenderer;
class WindowSurfaceDevice;

struct SdlAppOptions {
  std::string title = "Brakmoor";
  int width = 854;  // window size in window coordinates
  int height = 480;
  RendererChoice renderer = RendererChoice::Auto;  // see ResolveRenderer
};

class SdlApp {
 public:
  explicit SdlApp(Engine& engine);
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  // Starts SDL, opens the window and its renderer (SDL's accelerated one, or our rasteriser into the
  // window's surface), and becomes the engine's render step.
  // False (with a warning) when there is no display or SDL refuses.
  bool Open(const SdlAppOptions& options = {});
  // Runs frames until the window is closed or Quit() is called.
  void Run();
  void Quit() { running_ = false; }

 private:
  bool PumpEvents();  // false once the app should end
  void RefreshMetrics();
  void ToggleFullscreen();
  // Full screen without a window manager (a bare X server): a borderless window over the display.
  void CoverDisplay();
  void SyncVSync();

  Engine& engine_;
  SdlEventRouter router_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // null when our rasteriser draws into the window surface
  WindowSurfaceDevice* surface_ = nullptr;  // that device, owned by drawer_
  std::unique_ptr<SdlRenderer> drawer_;
  bool running_ = false;
  bool sdlStarted_ = false;
  int vSync_ = -1;  // the vertical-sync setting last given to SDL
  struct FullScreen {
    bool on = false;
    bool covering = false;  // the borderless stand-in is in use
    int x = 0, y = 0, width = 0, height = 0;  // the window's place and size to come back to
  } full_;
};

}  // namespace bm
