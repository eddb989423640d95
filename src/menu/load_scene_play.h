// LoadScenePlay: the loading scene's one job, loading the battle as soon as it starts.
#pragma once

#include "engine/component.h"
#include "engine/engine.h"

namespace bm {

class LoadScenePlay : public Component {
 public:
  void Start() override { engine().LoadScene("GamePlay"); }
};

}  // namespace bm
