// FirstSceneStart: the first scene's hand-over to the menu once its always-present objects have woken.
#pragma once

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace bm {

class FirstSceneStart : public Component {
 public:
  void Start() override {
    // The advert controller asks for a first full-screen advert to be made ready here (a stand-in for now).
    Log::Write("Request a full-screen advert");
    engine().LoadScene("Menu");
  }
};

}  // namespace bm
