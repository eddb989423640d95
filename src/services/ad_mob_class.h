// Full-screen adverts: AdMobClass (the controller the game calls), GoogleMobileAdsScript (the
// client of the advert provider) and CloseShowIntertitial (a trigger the scene may call).
#pragma once

#include <string>
#include <vector>

#include "engine/singleton.h"

namespace bm {

class GoogleMobileAdsScript : public Component {
 public:
  static inline GoogleMobileAdsScript* Instance = nullptr;
  ~GoogleMobileAdsScript() override;

  // Configured ids (filled from the configuration when empty at wake-up).
  std::string appId_Android;
  std::string interstitialID_Android;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Asks the provider for the next advert.
  void RequestInterstitial();
  // Shows the loaded advert; nothing when none is loaded.
  void ShowInterstitial();
};

class AdMobClass : public Singleton<AdMobClass> {
 public:
  float timeShowBannerGoogle = 0;  // never set: the cross-promotion branch stays closed
  bool getIsBannerSkiptide = false;
  float timeShowBannerSkiptide = 0;
  // Requests made through ShowFullBanner (a card shows only when one is loaded).
  int shownCount = 0;
  // Loaded once the controller has started, when it sits in the first scene.
  std::string sceneAfterStart;

  void Awake() override { ClaimInstan(true); }
  void Start() override;
  // A full-screen advert if one is loaded.
  void ShowFullBanner();
  void ShowFull();
  void ShowBannerFromGoogle() { ShowFull(); }
  void LoadBannerFull();
};

class CloseShowIntertitial : public Singleton<CloseShowIntertitial> {
 public:
  void Awake() override { ClaimInstan(); }
  void ShowIntertitial();
};

}  // namespace bm
