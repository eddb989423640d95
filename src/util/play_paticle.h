// PlayPaticle: stops the game clock and, on request, plays up to three effects driven by real time.
#pragma once

#include "engine/component.h"
#include "engine/particle_effect.h"

namespace bm {

class PlayPaticle : public Component {
 public:
  ParticleEffect* particle1 = nullptr;  // advanced on real time each frame once playing
  ParticleEffect* particle2 = nullptr;  // only shown
  ParticleEffect* particle3 = nullptr;  // only shown
  bool isPlay = false;

  // Stops the game clock (time scale 0) and particle1.
  void Start() override;
  // While isPlay: advances particle1 (with children) by the real frame time.
  void Update() override;
  // Shows the three effects and restarts particle1 on real time. Null effects are skipped.
  void PlayPaticle1();
};

}  // namespace bm
