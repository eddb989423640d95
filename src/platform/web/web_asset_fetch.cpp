// WebAssetFetch: Request and Progress answered by the page's fetcher (asset_fetch.js), and the lists the page's
// tests read.
#include "platform/web/web_asset_fetch.h"

#include <emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

// clang-format off
EM_JS(void, brakmoor_asset_request, (const char* paths), {
  Module.brakmoorAssets.request(JSON.parse(UTF8ToString(paths)));
});
// [status, done, total] into out: status 0 not asked for, 1 on its way, 2 ready, 3 failed.
EM_JS(void, brakmoor_asset_state, (const char* path, double* out), {
  var s = Module.brakmoorAssets.state(UTF8ToString(path));
  HEAPF64[(out >> 3)] = s[0];
  HEAPF64[(out >> 3) + 1] = s[1];
  HEAPF64[(out >> 3) + 2] = s[2];
});
EM_JS(void, brakmoor_asset_reason, (const char* path, char* out, int size), {
  stringToUTF8(Module.brakmoorAssets.reason(UTF8ToString(path)), out, size);
});
// clang-format on

namespace bm {
namespace {

class WebAssetFetch : public AssetFetch {
 public:
  void Request(const std::vector<std::string>& files) override {
    if (files.empty()) return;
    brakmoor_asset_request(nlohmann::json(files).dump().c_str());
  }

  FetchProgress Progress(const std::vector<std::string>& files) const override {
    FetchProgress p;
    bool allReady = true;
    for (const std::string& f : files) {
      double s[3] = {0, 0, 0};
      brakmoor_asset_state(f.c_str(), s);
      const int status = static_cast<int>(s[0]);
      p.bytesDone += static_cast<uint64_t>(s[1]);
      p.bytesTotal += static_cast<uint64_t>(s[2]);
      if (status != 2) allReady = false;
      if (status == 3 && !p.failed) {
        char reason[512] = {};
        brakmoor_asset_reason(f.c_str(), reason, sizeof reason);
        p.failed = true;
        p.error = f + ": " + reason;
      }
    }
    p.ready = allReady;
    return p;
  }
};

}  // namespace

std::unique_ptr<AssetFetch> MakeWebAssetFetch() { return std::make_unique<WebAssetFetch>(); }

}  // namespace bm
