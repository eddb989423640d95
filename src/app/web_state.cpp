// The page's view of the running game (browser build only): frames, frame time, scene, map camera, labels and
// stored values.
#include <emscripten.h>

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "battle/battle_recorder.h"
#include "battle/game_controller.h"
#include "battle/replay_file.h"
#include "battle_ui/camera_controller.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "platform/web/web_app.h"

// One JSON object for the page and its tests; the text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* BrakmoorWebState() {
  static std::string text;
  nlohmann::json s = nlohmann::json::object();
  const bm::WebFrameStats& stats = bm::WebStats();
  s["frames"] = stats.frames;
  s["meanFrameMs"] = stats.meanFrameMs;
  s["hidden"] = stats.hidden;
  s["sound"] = stats.sound;
  if (bm::Engine* engine = bm::WebAppEngine()) {
    s["scene"] = engine->sceneName();
    s["screen"] = {engine->screenSize.x, engine->screenSize.y};
    s["timeScale"] = engine->time.timeScale;
    // The battle's map camera: the one its camera controller (pinch, pan) drives.
    for (bm::SceneObject* view : engine->FindAllWithTag("MainCamera"))
      if (const auto* controller = view->GetComponent<bm::CameraController>(); controller && controller->cameraView)
        s["mapCamera"] = {view->position().x, view->position().y, controller->cameraView->orthographicSize};
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& entry : engine->prefs().All())
      std::visit([&prefs, &entry](auto v) { prefs[entry.first] = v; }, entry.second);
    s["prefs"] = prefs;
  }
  if (const bm::GameController* gc = bm::GameController::instan) {
    s["money"] = gc->labelMoney ? gc->labelMoney->text : "";
    s["helth"] = gc->labelHealth ? gc->labelHealth->text : "";
  }
  text = s.dump();
  return text.c_str();
}

// The newest replay in the data folder ("" for none), for the page's download link.
extern "C" EMSCRIPTEN_KEEPALIVE const char* BrakmoorWebLastReplay() {
  static std::string path;
  const std::vector<std::string> all = bm::ListReplays(bm::Replays().folder);
  path = all.empty() ? "" : all.front();
  return path.c_str();
}
