// TargetFramerate: asks the platform for a steady 50 frames per second without vertical sync.
#pragma once

#include "engine/component.h"

namespace bm {

class TargetFramerate : public Component {
 public:
  static constexpr int kFrameRate = 50;
  void Start() override;
};

}  // namespace bm
