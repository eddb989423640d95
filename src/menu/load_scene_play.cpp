// LoadScenePlay: asks the platform for every file the battle draws and plays, shows its progress, then loads
// "GamePlay"; a map whose art cannot arrive says so and returns to the map list with nothing stored.
#include "menu/load_scene_play.h"

#include <algorithm>
#include <cstdio>

#include "engine/log.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "menu/button_scene_begin.h"
#include "platform/asset_fetch.h"
#include "util/stored_values.h"

namespace bm {

void LoadScenePlay::Start() {
  map_ = StoredMap(engine().prefs());
  files_ = AssetsForBattles(SharpSetFor(engine().screenSize.y));
  for (std::string& f : AssetsForMap(map_)) files_.push_back(std::move(f));
  Assets().Request(files_);
  Update();  // on the desktop everything is there: the battle loads in this same frame, as it always has
}

void LoadScenePlay::Update() {
  if (leaving_) return;
  const FetchProgress p = Assets().Progress(files_);
  const double now = engine().time.realtimeSinceStartup;
  if (p.ready) {
    leaving_ = true;
    engine().LoadScene("GamePlay");
    return;
  }
  if (p.failed) {
    if (failedAt_ < 0) {
      failedAt_ = now;
      Log::Warning("Map " + std::to_string(map_) + " cannot be played: " + p.error);
      if (label) label->text = "Map " + std::to_string(map_) + " could not be loaded. Check the connection.";
      if (barFill) barFill->SetActive(false);
    } else if (now - failedAt_ >= kFailedSeconds) {
      leaving_ = true;
      ButtonSceneBegin::isBackFromGamePlay = true;  // straight back to the map list
      engine().LoadScene("Menu");
    }
    return;
  }
  Show(static_cast<double>(p.bytesDone), static_cast<double>(p.bytesTotal));
}

void LoadScenePlay::Show(double done, double total) {
  const double share = total > 0 ? std::min(1.0, done / total) : 0.0;
  if (barFill) {
    Vec3 scale = barFill->localScale();
    scale.x = static_cast<float>(share);
    barFill->SetLocalScale(scale);
  }
  if (!label) return;
  char text[96];
  std::snprintf(text, sizeof text, "Loading map %d: %.1f of %.1f MB", map_, done / 1e6, total / 1e6);
  label->text = text;
}

}  // namespace bm
