// The sequel's icon and its yes/no pop-up.
#include "services/button_brakmoor2.h"

#include "platform/services.h"
#include "services/links.h"
#include "services/safe_call.h"
#include "services/service_config.h"

namespace bm {

// Handles taps on the sequel's icon and on the two pop-up buttons, told apart by type. The icon
// tries to start the app and falls back to the pop-up; yes opens the sequel's page, and both
// answers hide the pop-up, which is the button's parent object.
void ButtonBrakmoor2::OnTap() {
  switch (type) {
    case typeBBrakmoor2::clickIconBrakmoor2:
      OpenApp(ServiceSettings().sequelPackage);
      break;
    case typeBBrakmoor2::clickYes:
      OpenLink(ServiceSettings().sequelPage);
      if (SceneObject* popup = object().parent()) popup->SetActive(false);
      break;
    case typeBBrakmoor2::clickNo:
      if (SceneObject* popup = object().parent()) popup->SetActive(false);
      break;
  }
}

void ButtonBrakmoor2::OpenApp(const std::string& nameID) {
  // Stays false when there is no OS bridge, the name is empty or the launch throws, so each of
  // these leads to the pop-up.
  bool launched = false;
  CallSafely("Starting " + nameID, [&] {
    if (OsBridge* os = Services().os.get()) launched = !nameID.empty() && os->LaunchPackage(nameID);
  });
  if (!launched && obj_YesNoDownLoad) obj_YesNoDownLoad->SetActive(true);
}

}  // namespace bm
