// Full-screen adverts through the installed provider (the house cards on the desktop).
#include "services/ad_mob_class.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "platform/services.h"
#include "services/safe_call.h"
#include "services/service_config.h"

namespace bm {
namespace {

// Keeps a full-screen advert loaded ahead of need and shows it on request. Calls run from
// CloseShowIntertitial through AdMobClass to GoogleMobileAdsScript, which alone talks to the
// provider; if one of them is absent, the request ends without an advert. Start hooks onClosed so
// that closing one advert loads the next, and OnDestroy unhooks it.
InterstitialProvider* Provider() { return Services().interstitial.get(); }

}  // namespace

GoogleMobileAdsScript::~GoogleMobileAdsScript() {
  if (Instance == this) Instance = nullptr;
}

void GoogleMobileAdsScript::Awake() {
  // A duplicate stops here with its ids unfilled, and Start and OnDestroy turn it away by their
  // own Instance tests.
  if (!ClaimSingleton(Instance, this, true)) return;
  if (appId_Android.empty()) appId_Android = ServiceSettings().appId;
  if (interstitialID_Android.empty()) interstitialID_Android = ServiceSettings().interstitialId;
}

void GoogleMobileAdsScript::Start() {
  if (Instance != this) return;
  CallSafely("Advert set-up", [this] {
    InterstitialProvider* p = Provider();
    if (!p) return;
    p->Initialize(appId_Android);
    // The callback stays with the provider, so it holds a Ref and tests it before use.
    Ref<GoogleMobileAdsScript> self(this);
    // Each close asks for the next advert at once, so one is usually ready for the next moment.
    p->onClosed = [self] {
      Log::Write("Full-screen advert closed");
      if (self) self->RequestInterstitial();
    };
  });
  RequestInterstitial();
}

void GoogleMobileAdsScript::OnDestroy() {
  // Only the owner of Instance unhooks onClosed; a duplicate being destroyed would otherwise cut
  // the live client's reload chain.
  if (Instance != this) return;
  Instance = nullptr;
  if (InterstitialProvider* p = Provider()) p->onClosed = nullptr;
}

void GoogleMobileAdsScript::RequestInterstitial() {
  CallSafely("Advert request", [this] {
    if (InterstitialProvider* p = Provider()) p->Load(interstitialID_Android);
  });
}

void GoogleMobileAdsScript::ShowInterstitial() {
  CallSafely("Showing an advert", [] {
    InterstitialProvider* p = Provider();
    if (p && p->IsLoaded()) p->Show();
  });
}

void AdMobClass::Start() {
  if (instan != this) return;
  LoadBannerFull();
  if (!sceneAfterStart.empty()) engine().LoadScene(sceneAfterStart);
}

void AdMobClass::ShowFullBanner() {
  ++shownCount;
  Log::Write("ShowFullBanner");
  ShowFull();
}

void AdMobClass::ShowFull() {
  if (GoogleMobileAdsScript::Instance) GoogleMobileAdsScript::Instance->ShowInterstitial();
}

void AdMobClass::LoadBannerFull() {
  if (GoogleMobileAdsScript::Instance) GoogleMobileAdsScript::Instance->RequestInterstitial();
}

void CloseShowIntertitial::ShowIntertitial() {
  if (AdMobClass::instan) AdMobClass::instan->ShowFullBanner();
  else Log::Write("Dang ko o scense playGame");
}

}  // namespace bm
