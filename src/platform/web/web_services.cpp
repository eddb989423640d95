// The browser's services: window.open without an opener link for addresses, a Blob download for shared files.
#include "platform/web/web_services.h"

#include <emscripten.h>

#include <filesystem>
#include <system_error>

#include "engine/log.h"

namespace bm {
namespace {

// clang-format off
EM_JS(int, OpenInNewTab, (const char* url), {
  try {
    // With noopener, window.open returns null even when the tab opens, so its result cannot show
    // success. The 1 below means only that nothing was thrown.
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
  } catch (e) {
    console.warn('warning: the browser refused to open a tab: ' + e);
    return 0;
  }
});

EM_JS(int, OfferDownload, (const char* path, const char* name, const char* mime), {
  try {
    // Reads the whole file from Emscripten's virtual file system; a missing file throws and ends
    // in the catch below.
    var bytes = FS.readFile(UTF8ToString(path));
    var link = document.createElement('a');
    // An empty type falls back to plain binary.
    link.href = URL.createObjectURL(new Blob([bytes], { type: UTF8ToString(mime) || 'application/octet-stream' }));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download may still be reading the Blob after click() returns, so its URL is released a
    // minute later, not at once.
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    return 1;
  } catch (e) {
    console.warn('warning: the file could not be offered as a download: ' + e);
    return 0;
  }
});

EM_JS(int, BrowserOnline, (), { return navigator.onLine ? 1 : 0; });
// clang-format on

}  // namespace

bool WebOs::OpenUrl(const std::string& url) {
  // Recorded before the check, so refused addresses are recorded too.
  Services().Record("open", url);
  // The addresses come from the game's validated data; anything but https stays closed all the same.
  if (url.rfind("https://", 0) != 0) {
    Log::Warning("The page opens only https addresses, not " + url);
    return false;
  }
  return OpenInNewTab(url.c_str()) != 0;
}

void WebOs::Quit() { Log::Write("Quit asked: in a browser the page stays open"); }

// The browser's yes means a network connection, not that a given server answers.
bool WebOs::IsNetworkReachable() { return BrowserOnline() != 0; }

// The download is an extra: if it fails or there is no file, the local share still runs, and its
// result alone is returned.
bool WebShare::Share(const ShareRequest& request) {
  std::error_code ec;
  // The error_code form returns false on a file system error instead of throwing.
  if (!request.filePath.empty() && std::filesystem::is_regular_file(request.filePath, ec)) {
    const std::string name = std::filesystem::path(request.filePath).filename().string();
    if (OfferDownload(request.filePath.c_str(), name.c_str(), request.mimeType.c_str()) != 0)
      Log::Write("Offered " + name + " as a download");
  }
  return LocalShare::Share(request);
}

std::unique_ptr<ServicePlatform> MakeWebServices(bool houseCards, const std::string& dataFolder) {
  std::unique_ptr<ServicePlatform> services = MakeLocalServices(
      std::make_unique<WebOs>(), houseCards, (std::filesystem::path(dataFolder) / "leaderboard.json").string(),
      dataFolder);
  // Replaces whatever share MakeLocalServices set up; the other services stay as it made them.
  services->share = std::make_unique<WebShare>();
  return services;
}

}  // namespace bm
