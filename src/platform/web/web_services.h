// The browser's services: addresses open in a new tab, a shared file is offered as a download.
#pragma once

#include <string>

#include "platform/local_services.h"

namespace bm {

// The page's operating system: nothing is installed, so store pages open on the web in a new tab that
// cannot reach back into the game's page. A page cannot quit; the network answer is the browser's.
class WebOs : public OsBridge {
 public:
  std::vector<std::string> InstalledPackages() override { return {}; }
  bool LaunchPackage(const std::string& /*package*/) override { return false; }
  bool OpenUrl(const std::string& url) override;
  void Quit() override;
  bool IsNetworkReachable() override;
  std::string CompanyName() override { return ""; }
};

// The local share (the game still shows where the file was saved), and the file offered to the player as a
// download under its own name.
class WebShare : public LocalShare {
 public:
  bool Share(const ShareRequest& request) override;
};

// The local stand-ins with the page's opener and share; the profile and screenshots in dataFolder.
std::unique_ptr<ServicePlatform> MakeWebServices(bool houseCards, const std::string& dataFolder);

}  // namespace bm
