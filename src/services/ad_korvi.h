// Rewarded videos: until the provider stand-in exists, no video is ever loaded.
#pragma once

#include "engine/singleton.h"

namespace bm {

class AdKorvi : public Singleton<AdKorvi> {
 public:
  void Awake() override { ClaimInstan(true); }
  bool isLoadVideo() const { return false; }
};

}  // namespace bm
