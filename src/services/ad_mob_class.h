// Full-screen adverts: the house card stand-in arrives with the services.
#pragma once

#include "engine/singleton.h"

namespace bm {

class AdMobClass : public Singleton<AdMobClass> {
 public:
  int shownCount = 0;
  void Awake() override { ClaimInstan(true); }
  void ShowFullBanner() { ++shownCount; }
};

}  // namespace bm
