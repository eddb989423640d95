// FirstSceneStart: the first scene's hand-over to the menu once its always-present objects have woken.
#pragma once

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace bm {

class FirstSceneStart : public Component {
 public:
  void Start() override {
    // The advert controller has asked for a first full-screen advert in its own start.
    engine().LoadScene("Menu");
  }
};

}  // namespace bm
