// The game's entry point: command line, preferences, the first scene, then the window or an off-screen run.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/prefs.h"
#include "platform/asset_dir.h"
#include "platform/sdl/launch_options.h"
#include "platform/local_services.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_os.h"
#include "platform/sdl/sdl_app.h"
#include "platform/sdl/sdl_audio.h"
#include "engine/log.h"
#include "menu/button_scene_begin.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "scenes/menu_scene.h"
#include "services/service_config.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_app.h"
#include "platform/web/web_services.h"
#endif

namespace bm {

// The desktop's services: the system opener, house cards as configured, the profile beside the preferences.
std::unique_ptr<ServicePlatform> MakeDesktopServices(const std::string& prefsPath) {
  const std::filesystem::path folder = std::filesystem::path(prefsPath).parent_path();
  const std::string dataFolder = folder.empty() ? "." : folder.string();
#ifdef __EMSCRIPTEN__
  return MakeWebServices(ServiceSettings().houseCards, dataFolder);  // the data folder is in the browser's storage
#endif
  return MakeLocalServices(std::make_unique<SdlOs>(), ServiceSettings().houseCards,
                           (std::filesystem::path(dataFolder) / "leaderboard.json").string(), dataFolder);
}

}  // namespace bm

namespace {

constexpr float kOffscreenFrameSeconds = 0.02f;
constexpr int kTargetFrameRate = 50;

int RunOffscreen(bm::Engine& engine, const bm::LaunchOptions& o, const char* firstScene) {
  auto target = bm::OffscreenRenderer::Create(o.width, o.height);
  if (!target) return 1;
  target->AttachTo(engine);
  engine.LoadSceneNow(firstScene);
  for (int i = 0; i < o.frames; ++i) engine.Frame(kOffscreenFrameSeconds);
  engine.SetRenderCallback(nullptr);
  return target->WritePng(o.offscreenPath) ? 0 : 1;
}

int RunWindow(bm::Engine& engine, const bm::LaunchOptions& o, const char* firstScene) {
#ifdef __EMSCRIPTEN__
  return bm::RunWebApp(engine, firstScene) ? 0 : 1;  // the browser's frames run the game from here on
#endif
  bm::SdlApp app(engine);
  bm::SdlAppOptions window;
  window.renderer = o.renderer;
  if (!app.Open(window)) return 1;
  bm::SdlAudio audio;  // declared after the engine and the window: it goes first
  if (audio.Open()) audio.AttachTo(engine);
  engine.LoadSceneNow(firstScene);
  app.Run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  bm::LaunchParse parsed = bm::ParseLaunchOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "brakmoor: %s (see --help)\n", parsed.error.c_str());
    return 2;
  }
  const bm::LaunchOptions& o = parsed.options;
  if (o.help) {
    std::fputs(bm::LaunchUsage().c_str(), stdout);
    return 0;
  }

  bm::Engine engine;
  engine.SetPrefs(std::make_unique<bm::Prefs>(o.prefsPath.empty() ? bm::Prefs::DefaultPath() : o.prefsPath));
  engine.time.targetFrameRate = kTargetFrameRate;
  const std::string dataDir = bm::DefaultDataDir();
  bm::Log::Write("Data from " + dataDir + ", assets from " + bm::AssetDir().string());
  bm::LoadServiceSettings(dataDir);  // a broken file is logged; then no link opens
  bm::SetServicePlatform(bm::MakeDesktopServices(engine.prefs().path()));
  auto data = std::make_shared<bm::GameData>(bm::LoadGameData(dataDir));
  // A broken data file is reported and its map shown as unavailable; the game stays up.
  if (!data->enemiesError.empty()) bm::Log::Error(data->enemiesError);
  for (const std::string& e : data->mapErrors)
    if (!e.empty()) bm::Log::Error(e);
  if (std::string bad = bm::RegisterBattleScenes(engine, data); !bad.empty()) bm::Log::Error(bad);
  bm::RegisterMenuScenes(engine, data);
  std::optional<int> map = o.map;
#ifdef __EMSCRIPTEN__
  // The page's ?map=N is anyone's address: it opens only a map the player has unlocked, else the map list.
  if (map && !bm::ButtonSceneBegin::MapOpen(engine.prefs(), *map, static_cast<int>(data->maps.size()))) {
    bm::Log::Warning("Map " + std::to_string(*map) + " is not open yet: showing the map list");
    map.reset();
    bm::ButtonSceneBegin::isBackFromGamePlay = true;  // the menu opens on its map list
  }
#endif
  if (map) engine.prefs().SetInt("Map", *map);
  // --map N goes straight into a battle; otherwise the game starts at the first scene, then the menu.
  const char* firstScene = map ? "GamePlay" : bm::menu_names::kFirstScene;
  return o.offscreenPath.empty() ? RunWindow(engine, o, firstScene) : RunOffscreen(engine, o, firstScene);
}
