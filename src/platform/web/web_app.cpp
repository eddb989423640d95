// WebApp: SDL's canvas window and renderer, the browser's frame callback paced to 50 game frames a second, the
// title's art fetched before the first frame, the hidden page as the phone's background, the browser's Back, and
// the sound device opened at the first touch.
#include "platform/web/web_app.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "platform/application.h"
#include "platform/asset_dir.h"
#include "platform/asset_fetch.h"
#include "platform/frame_pacer.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_textures.h"
#include "platform/web/web_asset_fetch.h"

// clang-format off
// The page's own loading screen: bytes of the title's art so far, and why it stalls when it does.
EM_JS(void, brakmoor_page_loading, (double done, double total, const char* error), {
  if (Module.brakmoorLoading) Module.brakmoorLoading(done, total, error ? UTF8ToString(error) : "");
});
EM_JS(void, brakmoor_page_ready, (), {
  if (Module.brakmoorLoaded) Module.brakmoorLoaded();
});
// clang-format on

namespace bm {
namespace {

constexpr double kMaxFrameSeconds = 0.25;  // as on the desktop: a stall counts as a quarter second at most
constexpr double kRetrySeconds = 3;        // a title file that failed is asked for again this often

struct WebApp {
  explicit WebApp(Engine& e) : engine(e), router(e) {}
  Engine& engine;
  SdlEventRouter router;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlRenderer> drawer;
  SdlAudio audio;
  bool audioTried = false;
  bool audioAttached = false;
  std::vector<std::string> soundFiles;  // the clips the mixer loads once they are all here
  bool hidden = false;
  bool backPending = false;
  FramePacer pacer{50, kMaxFrameSeconds};
  const char* firstScene = nullptr;
  bool started = false;  // the first scene is loaded: the title's art is here
  bool tall = false;     // the sharper art set, as the renderer picks it for the canvas
  std::vector<std::string> titleFiles;
  double retryAt = 0;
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

// The sound clips of the build, from the packed file index: the mixer reads its folder once, so it waits for all.
std::vector<std::string> SoundFilesOfBuild() {
  std::vector<std::string> files;
  std::ifstream in(AssetDir() / "files.json");
  nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
  if (!index.is_object() || !index.contains("files") || !index["files"].is_object()) {
    Log::Warning("The page's file index is missing or unreadable: no sound");
    return files;
  }
  for (const auto& entry : index["files"].items())
    if (entry.key().rfind("sounds/", 0) == 0) files.push_back(entry.key());
  return files;
}

// The open sound device gets the mixer once every clip has arrived.
void AttachSound(WebApp& app) {
  if (app.audioAttached || !app.audio.isOpen() || !Assets().Progress(app.soundFiles).ready) return;
  app.audioAttached = true;
  Log::Write("Sound clips here (" + std::to_string(app.soundFiles.size()) + " files): the mixer starts");
  app.audio.AttachTo(app.engine);
}

// The renderer's choice of art set for the canvas's height in pixels.
bool TallFor(const WindowMetrics& m) { return static_cast<float>(m.pixelHeight) >= kSharpAtlasFromHeight; }

// Asks for what the title and then the battles draw in the set the canvas uses (again when a turn of the
// phone changes the set); the title's files come first.
void RequestArt(WebApp& app) {
  app.tall = TallFor(app.router.metrics());
  app.titleFiles = AssetsForTitle(app.tall);
  Assets().Request(app.titleFiles);
  if (app.started) Assets().Request(AssetsForBattles(app.tall));
}

// Before the first frame: the page's loading screen follows the title's files; once they are all here the
// first scene loads and the battles' files follow in the background. False while the title waits.
bool TitleReady(WebApp& app, double now) {
  if (app.started) return true;
  const FetchProgress p = Assets().Progress(app.titleFiles);
  if (!p.ready) {
    brakmoor_page_loading(static_cast<double>(p.bytesDone), static_cast<double>(p.bytesTotal),
                          p.failed ? p.error.c_str() : nullptr);
    if (p.failed && now >= app.retryAt) {
      app.retryAt = now + kRetrySeconds;
      Log::Warning("The title's art did not arrive (" + p.error + "); trying again");
      Assets().Request(app.titleFiles);
    }
    return false;
  }
  app.started = true;
  Log::Write("Title art here (" + std::to_string(p.bytesTotal) + " bytes): first frame");
  brakmoor_page_ready();
  app.engine.LoadSceneNow(app.firstScene);
  app.soundFiles = SoundFilesOfBuild();
  Assets().Request(app.soundFiles);
  Assets().Request(AssetsForBattles(app.tall));  // ahead of the sound: the latest request goes first
  app.pacer.Restart(now);
  return true;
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
      if (app.audio.Open()) app.stats.sound = true;  // the clips follow once they are here (AttachSound)
    }
    // A page cannot quit or go full screen by itself: only size changes matter here.
    if (app.router.Handle(e) == SdlEventRouter::Action::SizeChanged) {
      RefreshMetrics(app);
      if (TallFor(app.router.metrics()) != app.tall) RequestArt(app);
    }
  }
}

void Frame(void* arg) {
  WebApp& app = *static_cast<WebApp*>(arg);
  PumpEvents(app);
  const double now = emscripten_get_now() / 1000.0;
  if (!TitleReady(app, now)) return;
  AttachSound(app);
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
  app.firstScene = firstScene;
  SetAssetFetch(MakeWebAssetFetch());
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
  RequestArt(app);  // the first scene loads once the title's art is here (TitleReady)
  emscripten_set_main_loop_arg(Frame, &app, 0, 1);  // 0: the browser's animation frames
  return true;
}

}  // namespace bm

// Called by the page: the browser's back gesture is the game's Back key, delivered at the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void BrakmoorWebBack() {
  if (bm::theApp) bm::theApp->backPending = true;
}

// For the page's tests: the art set in use and the files the title, the battles and map `map` need, with where
// each list stands. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* BrakmoorWebAssets(int map) {
  static std::string text;
  const bool tall = bm::theApp ? bm::theApp->tall : false;
  nlohmann::json s = nlohmann::json::object();
  s["tall"] = tall;
  const auto list = [&s](const char* name, const std::vector<std::string>& files) {
    const bm::FetchProgress p = bm::Assets().Progress(files);
    s[name] = {{"files", files}, {"ready", p.ready}, {"failed", p.failed}, {"error", p.error},
               {"bytesDone", p.bytesDone}, {"bytesTotal", p.bytesTotal}};
  };
  list("title", bm::AssetsForTitle(tall));
  list("battles", bm::AssetsForBattles(tall));
  list("map", bm::AssetsForMap(map));
  text = s.dump();
  return text.c_str();
}
