// The continuous towers' per-frame step and their base firing behaviour.
#include "towers/fire_laze.h"

namespace bm {

// Targets and turns like every tower; while locked the kind's Fire runs each frame.
void FireLaze::Update() {
  ChooseFeature();
  CommonFireCreacker();
  if (CheckEnemy() && isFire) Fire();
}

void FireLaze::SetOffObj(SceneObject* obj) {
  if (obj) obj->SetActive(false);
  isLaze = false;
}

void FireCrackerLaze::Fire() { FireLaze::Fire(); }

void FireCrackerBurnFire::Fire() { FireLaze::Fire(); }
void FireCrackerBurnFire::SetOffObj(SceneObject* obj) { FireLaze::SetOffObj(obj); }

void FireCrackerSlow::Start() { FireLaze::Start(); }
void FireCrackerSlow::Fire() { FireLaze::Fire(); }
void FireCrackerSlow::SetOffObj(SceneObject* obj) { FireLaze::SetOffObj(obj); }

void FireCrackerLightning::Fire() { FireLaze::Fire(); }

}  // namespace bm
