// The desktop's operating system bridge: addresses go to the system's opener through SDL, no apps are installed.
#pragma once

#include "platform/services.h"

namespace bm {

class SdlOs : public OsBridge {
 public:
  // Nothing from a phone store is installed on the desktop, so pages open on the web.
  std::vector<std::string> InstalledPackages() override { return {}; }
  bool LaunchPackage(const std::string& /*package*/) override { return false; }
  // SDL_OpenURL hands the address to the desktop's opener; no shell is involved.
  bool OpenUrl(const std::string& url) override;
  // Asks the window's event loop to end.
  void Quit() override;
  // The desktop gives no cheap answer; the leaderboard is local, so it counts as reachable.
  bool IsNetworkReachable() override { return true; }
  std::string CompanyName() override { return ""; }
};

}  // namespace bm
