// LoadScenePlay: the loading scene: waits for the chosen map's art (a browser fetches it), then loads the battle.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"

namespace bm {

class TextLabel;

class LoadScenePlay : public Component {
 public:
  // The progress bar's fill (scaled from 0 to 1 along x, grown from its left end) and the line above it.
  SceneObject* barFill = nullptr;
  TextLabel* label = nullptr;
  // How long a refusal stays on screen before the map list comes back.
  static constexpr double kFailedSeconds = 3;

  void Start() override;
  void Update() override;

 private:
  void Show(double done, double total);
  std::vector<std::string> files_;
  int map_ = 1;
  bool leaving_ = false;
  double failedAt_ = -1;  // real time the refusal was shown; below 0 while fetching
};

}  // namespace bm
