// The one door to outside pages.
#include "services/links.h"

#include "engine/log.h"
#include "platform/services.h"
#include "services/safe_call.h"
#include "services/service_config.h"

namespace bm {

// Vets addresses, passes permitted ones to the system's opener and looks up installed apps.
// OpenLink tests the scheme, then the characters, then membership in the configured set, and each
// refusal logs its own reason. The system bridge is used inside CallSafely, so a throw or an
// absent bridge leaves the answer false.
bool IsSafeHttpsAddress(const std::string& url) {
  const std::string scheme = "https://";
  if (url.rfind(scheme, 0) != 0) return false;
  size_t at = scheme.size();
  const size_t hostEnd = url.find_first_of("/?#", at);
  const std::string host = url.substr(at, hostEnd == std::string::npos ? std::string::npos : hostEnd - at);
  if (host.empty() || host.size() > 253) return false;
  size_t label = 0;
  // Runs one step past the end with a made-up dot, so the last label is checked like the others;
  // "a.com." fails there on an empty label.
  for (size_t i = 0; i <= host.size(); ++i) {
    const char c = i < host.size() ? host[i] : '.';
    if (c == '.') {
      // The zero test must come first: it keeps host[i - 1] from reading before the start.
      if (label == 0 || label > 63 || host[i - 1] == '-' || host[i - label] == '-') return false;
      label = 0;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
      ++label;
    } else {
      // Ports and user names are refused here too, since ':' and '@' are not host characters.
      return false;
    }
  }
  if (hostEnd == std::string::npos) return true;
  for (size_t i = hostEnd; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c > 0x7e || c == '\\') return false;
  }
  return true;
}

bool OpenLink(const std::string& url) {
  if (url.rfind("https://", 0) != 0) {
    Log::Warning("Refused to open '" + url + "': not an https address");
    return false;
  }
  if (!IsSafeHttpsAddress(url)) {
    Log::Warning("Refused to open '" + url + "': not a plain https address (an ASCII host, printable ASCII after it)");
    return false;
  }
  // The whole string must match, so a listed page with an added query is refused.
  if (!ServiceSettings().AllowedLinks().count(url)) {
    Log::Warning("Refused to open '" + url + "': not a page of the configuration");
    return false;
  }
  Log::Write("Open " + url);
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
