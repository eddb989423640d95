// PlayPaticle: real-time playback of effects while the game clock is stopped.
#include "util/play_paticle.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace bm {

void PlayPaticle::Start() {
  engine().time.timeScale = 0;
  if (particle1) particle1->Stop();
}

void PlayPaticle::Update() {
  // The game clock is stopped, so the effect's own step does not move it: feed it real time.
  if (isPlay && particle1) particle1->Simulate(engine().time.unscaledDeltaTime, true, false);
}

void PlayPaticle::PlayPaticle1() {
  for (ParticleEffect* p : {particle1, particle2, particle3})
    if (p) p->object().SetActive(true);
  isPlay = true;
  Log::Write(std::string("Play particle: ") + (isPlay ? "True" : "False"));
  if (particle1) {
    particle1->Simulate(engine().time.unscaledDeltaTime, true, false);
    particle1->Stop();
    particle1->Play();
  }
}

}  // namespace bm
