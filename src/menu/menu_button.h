// MenuButton: a menu button acted on by its own tap (the service buttons and their stand-ins).
#pragma once

#include <functional>

#include "engine/component.h"

namespace bm {

class MenuButton : public Component {
 public:
  std::function<void()> onClick;
  void OnTap() override {
    if (enabled() && onClick) onClick();
  }
};

}  // namespace bm
