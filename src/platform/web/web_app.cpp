// WebApp: SDL's canvas window and renderer, the browser's frame callback paced to 50 game frames a second,
// the hidden page as the phone's background, the browser's Back, and the sound device opened at the first touch.
#include "platform/web/web_app.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <memory>
#include <string>

#include "engine/log.h"
#include "platform/application.h"
#include "platform/frame_pacer.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_renderer.h"

namespace bm {
namespace {

constexpr double kMaxFrameSeconds = 0.25;  // as on the desktop: a stall counts as a quarter second at most

struct WebApp {
  explicit WebApp(Engine& e) : engine(e), router(e) {}
  Engine& engine;
  SdlEventRouter router;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlRenderer> drawer;
  SdlAudio audio;
  bool audioTried = false;
  bool hidden = false;
  bool backPending = false;
  FramePacer pacer{50, kMaxFrameSeconds};
  WebFrameStats stats;
  std::array<double, WebFrameStats::kStatFrames> frameMs{};
};

WebApp* theApp = nullptr;

void RefreshMetrics(WebApp& app) {
  WindowMetrics m;
  SDL_GetWindowSize(app.window, &m.windowWidth, &m.windowHeight);
  if (SDL_GetRendererOutputSize(app.renderer, &m.pixelWidth, &m.pixelHeight) != 0) {
    m.pixelWidth = m.windowWidth;
    m.pixelHeight = m.windowHeight;
  }
  app.router.SetMetrics(m);
}

// Browsers let a page make sound only after the player has touched it, so the device opens at the first touch,
// click or key (a context made then is allowed to play).
bool IsFirstGestureEvent(const SDL_Event& e) {
  return e.type == SDL_FINGERUP || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_KEYDOWN;
}

void SetHidden(WebApp& app, bool hidden) {
  if (hidden == app.hidden) return;
  app.hidden = hidden;
  app.stats.hidden = hidden;
  if (hidden) app.engine.input.ReleaseAll();  // fingers lifted while away never report it
  app.engine.SetApplicationPaused(hidden);
  Log::Write(hidden ? "Page hidden: paused" : "Page shown: resumed");
}

void PumpEvents(WebApp& app) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // SDL reports the page's visibility changes as the window hidden or shown (and makes one of each as the
    // window opens); the page's own state decides.
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_SHOWN)) {
      EmscriptenVisibilityChangeEvent visibility{};
      if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        SetHidden(app, visibility.hidden != 0);
    }
    if (!app.audioTried && IsFirstGestureEvent(e)) {
      app.audioTried = true;
      if (app.audio.Open()) {
        app.audio.AttachTo(app.engine);
        app.stats.sound = true;
      }
    }
    // A page cannot quit or go full screen by itself: only size changes matter here.
    if (app.router.Handle(e) == SdlEventRouter::Action::SizeChanged) RefreshMetrics(app);
  }
}

void Frame(void* arg) {
  WebApp& app = *static_cast<WebApp*>(arg);
  PumpEvents(app);
  const double now = emscripten_get_now() / 1000.0;
  if (app.hidden) {
    app.pacer.Restart(now);
    return;
  }
  if (app.backPending) {
    app.backPending = false;
    app.engine.input.FeedBack();
  }
  if (Application::QuitRequested()) {
    // A page cannot close its own tab; the progress is already stored, so the player just leaves the page.
    Application::ResetQuit();
    Log::Write("Quit asked: in a browser the page stays open");
  }
  app.pacer.SetTargetFrameRate(app.engine.time.targetFrameRate);
  const double dt = app.pacer.Advance(now);
  if (dt <= 0) return;
  app.router.Tick();
  const double start = emscripten_get_now();
  app.engine.Frame(static_cast<float>(dt));
  const double ms = emscripten_get_now() - start;
  WebFrameStats& s = app.stats;
  app.frameMs[static_cast<size_t>(s.frames % WebFrameStats::kStatFrames)] = ms;
  ++s.frames;
  const long long n = s.frames < WebFrameStats::kStatFrames ? s.frames : WebFrameStats::kStatFrames;
  double sum = 0;
  for (long long i = 0; i < n; ++i) sum += app.frameMs[static_cast<size_t>(i)];
  s.meanFrameMs = sum / static_cast<double>(n);
}

}  // namespace

const WebFrameStats& WebStats() {
  static const WebFrameStats none;
  return theApp ? theApp->stats : none;
}

Engine* WebAppEngine() { return theApp ? &theApp->engine : nullptr; }

bool RunWebApp(Engine& engine, const char* firstScene) {
  static WebApp app(engine);  // lives as long as the page
  theApp = &app;
  // Touches reach the engine as touches only; it makes the first finger the pointer itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("SDL could not start on the page: ") + SDL_GetError());
    return false;
  }
  // The page's style sizes the canvas to the whole window; a resizable window follows it.
  app.window = SDL_CreateWindow("Brakmoor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 854, 480,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!app.window) {
    Log::Error(std::string("No canvas window: ") + SDL_GetError());
    return false;
  }
  app.renderer = SDL_CreateRenderer(app.window, -1, SDL_RENDERER_ACCELERATED);
  if (!app.renderer) {
    Log::Warning(std::string("No WebGL renderer (") + SDL_GetError() + "), drawing in software");
    app.renderer = SDL_CreateRenderer(app.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!app.renderer) {
    Log::Error(std::string("No renderer: ") + SDL_GetError());
    return false;
  }
  app.drawer = std::make_unique<SdlRenderer>(app.renderer);
  app.drawer->AttachTo(engine);
  RefreshMetrics(app);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(app.renderer, &info);
  const WindowMetrics& m = app.router.metrics();
  Log::Write("Canvas " + std::to_string(m.pixelWidth) + "x" + std::to_string(m.pixelHeight) + " pixels, renderer " +
             (info.name ? info.name : "?"));
  engine.LoadSceneNow(firstScene);
  emscripten_set_main_loop_arg(Frame, &app, 0, 1);  // 0: the browser's animation frames
  return true;
}

}  // namespace bm

// Called by the page: the browser's back gesture is the game's Back key, delivered at the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void BrakmoorWebBack() {
  if (bm::theApp) bm::theApp->backPending = true;
}
