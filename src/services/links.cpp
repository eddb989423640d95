// The one door to outside pages.
#include "services/links.h"

#include "engine/log.h"
#include "platform/services.h"
#include "services/safe_call.h"
#include "services/service_config.h"

namespace bm {

// Guards and logs the opening of outside pages, and looks up installed apps. An address must pass
// the https test and then match a configured page exactly, character for character, before it goes
// to the OS bridge.
bool OpenLink(const std::string& url) {
  if (url.rfind("https://", 0) != 0) {
    Log::Warning("Refused to open '" + url + "': not an https address");
    return false;
  }
  if (!ServiceSettings().AllowedLinks().count(url)) {
    Log::Warning("Refused to open '" + url + "': not a page of the configuration");
    return false;
  }
  Log::Write("Open " + url);
  // Remains false without an OS bridge or when the call throws.
  bool opened = false;
  CallSafely("Opening " + url, [&] {
    if (OsBridge* os = Services().os.get()) opened = os->OpenUrl(url);
  });
  return opened;
}

bool IsPackageInstalled(const std::string& package) {
  bool found = false;
  CallSafely("The installed-app check", [&] {
    if (OsBridge* os = Services().os.get())
      for (const std::string& p : os->InstalledPackages())
        if (p == package) {
          found = true;
          break;
        }
  });
  return found;
}

}  // namespace bm
