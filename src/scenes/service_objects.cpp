// Assembly of the service managers.
#include "scenes/service_objects.h"

#include "services/ad_korvi.h"
#include "services/ad_mob_class.h"
#include "services/online_manager.h"
#include "services/service_manager.h"
#include "services/service_overlay.h"

namespace bm {

void BuildServiceObjects(Engine& e) {
  e.CreateObject("ServiceOverlay")->AddComponent<ServiceOverlay>();
  e.CreateObject("ServiceManager")->AddComponent<ServiceManager>();
  e.CreateObject("OnlineManager")->AddComponent<OnlineManager>();
  // The advert client starts before the controller, which asks it for the first advert.
  e.CreateObject("GoogleMobileAdsScript")->AddComponent<GoogleMobileAdsScript>();
  e.CreateObject("AdMobClass")->AddComponent<AdMobClass>();
  e.CreateObject("AdKorvi")->AddComponent<AdKorvi>();
}

}  // namespace bm
