// Rewarded videos: until the provider stand-in exists, no video is ever loaded.
#pragma once

#include <functional>

#include "engine/singleton.h"

namespace bm {

class AdKorvi : public Singleton<AdKorvi> {
 public:
  void Awake() override { ClaimInstan(true); }
  bool isLoadVideo() const { return false; }
  // The reward to run when a shown video reports finished; showing does nothing until a provider exists.
  std::function<void()> videoFinishCallBack;
  void ShowVideoKorvi() {}
};

}  // namespace bm
