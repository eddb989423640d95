// SdlApp: SDL start-up, the window and renderer, the event pump and the paced frame loop.
#include "platform/sdl/sdl_app.h"

#include <SDL.h>

#include <stb_image.h>

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "platform/application.h"
#include "platform/asset_dir.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/window_surface_device.h"

namespace bm {
namespace {
constexpr double kMaxFrameSeconds = 0.25;  // a stall (window drag, debugger) counts as a quarter second

// The game's own icon (assets/icon.png) on the window and in the task bar; without it the system's default stays.
void SetWindowIcon(SDL_Window* window) {
  const std::string file = (AssetDir() / "icon.png").string();
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    Log::Warning("No window icon at " + file);
    return;
  }
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  stbi_image_free(pixels);
}
}  // namespace

// Only stores the engine and sets up the router; SDL is not touched until Open. The engine is held
// by reference and must outlive this object, whose destructor still calls it.
SdlApp::SdlApp(Engine& engine) : engine_(engine), router_(engine) {}

// The engine's render callback is cleared first so that it cannot reach the drawer about to be
// destroyed. The drawer then goes before its renderer, and SDL itself last. The checks let this
// run after an Open that stopped halfway.
SdlApp::~SdlApp() {
  engine_.SetRenderCallback(nullptr);
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_Quit();
}

bool SdlApp::Open(const SdlAppOptions& options) {
  // Touches reach the engine as touches only; it makes the first finger the pointer itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Warning(std::string("SDL could not start: ") + SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
  RendererChoice use = ResolveRenderer(options.renderer, ProbeGlDriver());
  // Left alone, SDL backs a window surface with a GL renderer when it can: ours must not load GL.
  if (use == RendererChoice::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    Log::Warning(std::string("No window: ") + SDL_GetError());
    return false;
  }
  SetWindowIcon(window_);
  if (use == RendererChoice::Accelerated) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (engine_.time.vSyncCount > 0 ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (renderer_) {
      drawer_ = std::make_unique<SdlRenderer>(renderer_);
    } else {
      Log::Warning(std::string("No accelerated renderer (") + SDL_GetError() + "), drawing in software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
  }
  if (!drawer_) {
    auto device = std::make_unique<WindowSurfaceDevice>(window_);
    surface_ = device.get();
    drawer_ = std::make_unique<SdlRenderer>(std::move(device));
  }
  vSync_ = engine_.time.vSyncCount > 0 ? 1 : 0;
  drawer_->AttachTo(engine_);
  RefreshMetrics();
  const WindowMetrics& m = router_.metrics();
  std::string how = "our rasteriser into the window surface";
  if (renderer_) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    how = std::string("renderer ") + (info.name ? info.name : "?") +
          ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? " with vsync" : "");
  }
  Log::Write("Window " + std::to_string(m.pixelWidth) + "x" + std::to_string(m.pixelHeight) + " pixels, " + how);
  return true;
}

void SdlApp::RefreshMetrics() {
  WindowMetrics m;
  SDL_GetWindowSize(window_, &m.windowWidth, &m.windowHeight);
  if (surface_) {
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window_, &m.pixelWidth, &m.pixelHeight);
#else
    m.pixelWidth = m.windowWidth;
    m.pixelHeight = m.windowHeight;
#endif
    m.pixelWidth = std::max(1, m.pixelWidth);
    m.pixelHeight = std::max(1, m.pixelHeight);
    if (m.pixelWidth != surface_->width() || m.pixelHeight != surface_->height())
      surface_->Resize(m.pixelWidth, m.pixelHeight);
  } else if (SDL_GetRendererOutputSize(renderer_, &m.pixelWidth, &m.pixelHeight) != 0) {
    m.pixelWidth = m.windowWidth;
    m.pixelHeight = m.windowHeight;
  }
  router_.SetMetrics(m);
}

namespace {

// True when a window manager frames the window (its border sizes are known and not all zero) or
// the platform cannot tell; false on a bare X server, where nothing acts on a full-screen request.
bool WindowManaged(SDL_Window* window) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return true;
  return top != 0 || left != 0 || bottom != 0 || right != 0;
}

}  // namespace

// Switches between the window and one of two kinds of full screen: SDL's desktop mode, or
// CoverDisplay when nothing manages windows or SDL refuses. full_.covering remembers which one was
// used, since each is undone differently.
void SdlApp::ToggleFullscreen() {
  if (!full_.on) {
    // Place and size are saved before anything changes, as they are what leaving full screen goes
    // back to.
    SDL_GetWindowPosition(window_, &full_.x, &full_.y);
    SDL_GetWindowSize(window_, &full_.width, &full_.height);
    full_.on = true;
    full_.covering = false;
    if (!WindowManaged(window_)) {
      Log::Write("No window manager: full screen is a borderless window over the display");
      CoverDisplay();
    } else if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      Log::Warning(std::string("Full screen refused (") + SDL_GetError() + "), covering the display instead");
      CoverDisplay();
    }
  } else {
    full_.on = false;
    if (full_.covering) SDL_SetWindowBordered(window_, SDL_TRUE);
    else if (SDL_SetWindowFullscreen(window_, 0) != 0) Log::Warning(std::string("Leaving full screen: ") + SDL_GetError());
    full_.covering = false;
    SDL_SetWindowSize(window_, full_.width, full_.height);
    SDL_SetWindowPosition(window_, full_.x, full_.y);
  }
  RefreshMetrics();
}

void SdlApp::CoverDisplay() {
  SDL_Rect display{};
  // SDL gives a negative index when it cannot tell the display; the first one is used then.
  // Without its bounds the window is left as it is and covering stays false.
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
  full_.covering = true;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  SDL_RaiseWindow(window_);
  RefreshMetrics();
}

void SdlApp::SyncVSync() {
  int want = engine_.time.vSyncCount > 0 ? 1 : 0;
  if (want == vSync_ || !renderer_) return;  // a window surface has no vertical sync: the pacing keeps time
  vSync_ = want;
  if (SDL_RenderSetVSync(renderer_, want) != 0)
    Log::Warning(std::string("Vertical sync not changed: ") + SDL_GetError());
}

// Empties SDL's queue before each frame. A quit event returns at once and leaves the rest unread;
// otherwise the loop also ends when Quit() has cleared running_ or the game has asked to stop.
bool SdlApp::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (router_.Handle(e)) {
      case SdlEventRouter::Action::Quit:
        return false;
      case SdlEventRouter::Action::ToggleFullscreen:
        ToggleFullscreen();
        break;
      case SdlEventRouter::Action::SizeChanged:
        RefreshMetrics();
        break;
      case SdlEventRouter::Action::None:
        break;
    }
  }
  return running_ && !Application::QuitRequested();
}

void SdlApp::Run() {
  if (!drawer_) return;
  running_ = true;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [frequency] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency; };
  double last = now();
  double deadline = last;
  while (PumpEvents()) {
    if (router_.paused()) {
      // In the background: no frames, and the time away does not count as one long frame.
      SDL_WaitEventTimeout(nullptr, 100);
      last = deadline = now();
      continue;
    }
    double start = now();
    double dt = std::clamp(start - last, 0.0, kMaxFrameSeconds);
    last = start;
    SyncVSync();
    router_.Tick();
    engine_.Frame(static_cast<float>(dt));

    int target = engine_.time.targetFrameRate;
    if (target > 0) {
      double period = 1.0 / target;
      deadline += period;
      double end = now();
      if (end > deadline + period) deadline = end;  // fell behind: start a fresh schedule
      double wait = deadline - end;
      if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    } else {
      deadline = now();
    }
  }
  running_ = false;
}

}  // namespace bm
