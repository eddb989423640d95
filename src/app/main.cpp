// The game's entry point: command line, preferences, the first scene, then the window or an off-screen run.
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <functional>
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
#include "battle/battle_recorder.h"
#include "battle/replay_file.h"
#include "battle/replay_watch.h"
#include "menu/button_scene_begin.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "scenes/menu_scene.h"
#include "services/service_config.h"
#include "util/stored_values.h"
#ifndef __EMSCRIPTEN__
#include "tools/sim.h"  // the reference bot, for "Show me"
#endif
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

using StartScene = std::function<void(const char*)>;

int RunOffscreen(bm::Engine& engine, const bm::LaunchOptions& o, const char* firstScene, const StartScene& start) {
  auto target = bm::OffscreenRenderer::Create(o.width, o.height);
  if (!target) return 1;
  target->AttachTo(engine);
  start(firstScene);
  for (int i = 0; i < o.frames; ++i) engine.Frame(kOffscreenFrameSeconds);
  engine.SetRenderCallback(nullptr);
  return target->WritePng(o.offscreenPath) ? 0 : 1;
}

int RunWindow(bm::Engine& engine, const bm::LaunchOptions& o, const char* firstScene, const StartScene& start) {
#ifdef __EMSCRIPTEN__
  (void)start;
  return bm::RunWebApp(engine, firstScene) ? 0 : 1;  // the browser's frames run the game from here on
#endif
  bm::SdlApp app(engine);
  bm::SdlAppOptions window;
  window.renderer = o.renderer;
  if (!app.Open(window)) return 1;
  bm::SdlAudio audio;  // declared after the engine and the window: it goes first
  if (audio.Open()) audio.AttachTo(engine);
  bm::UseFixedBattleSteps(engine);  // battles step at exactly 1/50 s, so that their replays play as they were played
  start(firstScene);
  app.Run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Pictures (atlas pages, grounds, frames) are megabytes each and come and go with maps and window sizes: a
  // fixed threshold keeps every such block in its own mapping, handed back when freed, instead of letting
  // glibc raise the threshold after the first free and keep the freed pages in its heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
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
  if (map) StoreMapToPlay(engine.prefs(), *map);
  // Every battle is recorded into replays/ in the player's data folder, seeded afresh.
  {
    const std::filesystem::path folder = std::filesystem::path(engine.prefs().path()).parent_path();
    bm::Replays().folder = ((folder.empty() ? std::filesystem::path(".") : folder) / "replays").string();
    bm::Replays().dataVersion = bm::DataVersion(dataDir);
    bm::Replays().freshSeedEachBattle = true;
  }
#ifndef __EMSCRIPTEN__
  bm::InstallShowMe(data);
#endif
  // --map N goes straight into a battle; otherwise the game starts at the first scene, then the menu.
  const char* firstScene = map ? "GamePlay" : bm::menu_names::kFirstScene;
  // --replay FILE starts by watching it (a refused one opens the map list with the reason).
  std::string replay = o.replayPath;
  auto start = [&engine, replay](const char* scene) {
    if (replay.empty()) return engine.LoadSceneNow(scene);
    bm::ReplayWatch::StartFile(engine, replay, bm::Replays().dataVersion, /*now=*/true);
  };
  return o.offscreenPath.empty() ? RunWindow(engine, o, firstScene, start) : RunOffscreen(engine, o, firstScene, start);
}
