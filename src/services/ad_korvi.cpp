// The rewarded-video wrapper over the installed video provider (the bonus card on the desktop).
#include "services/ad_korvi.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "services/safe_call.h"
#include "services/service_config.h"

namespace bm {
namespace {

// Starts the video provider once, answers whether a video can be offered, plays one and turns its
// result into a reward. Awake fills in the game id that Start needs; after that isLoadVideo and
// ShowVideoKorvi look the provider up anew on each call. HandleShowResult moves timeLoadVideo
// forward after a finished video, and isLoadVideo reads it to hold back the next offer.
VideoProvider* Provider() { return Services().video.get(); }

}  // namespace

void AdKorvi::Awake() {
  // Read before the claim, because afterwards instan may no longer tell whether this object came
  // first.
  const bool first = !instan || instan == this;
  ClaimInstan(true);
  if (first && androidGameId.empty()) {
    androidGameId = ServiceSettings().videoGameId;
    enableTestMode = ServiceSettings().videoTestMode;
  }
}

void AdKorvi::Start() {
  if (instan != this) return;
  VideoProvider* p = Provider();
  if (androidGameId.empty()) {
    Log::Error("Failed to initialize Korvi Ads. Game ID is null or empty.");
    return;
  }
  if (!p || !p->IsSupported()) {
    Log::Warning("Unable to initialize Korvi Ads. Platform not supported.");
    return;
  }
  if (p->IsInitialized()) {
    Log::Write("Korvi Ads is already initialized.");
    return;
  }
  Log::Write("Initialize Korvi Ads using Game ID " + androidGameId + " with Test Mode " + (enableTestMode ? "enabled" : "disabled") + ".");
  CallSafely("Video set-up", [&] { p->Initialize(androidGameId, enableTestMode); });
}

bool AdKorvi::isLoadVideo() const {
  // A video finished at 100 s sets the limit to 186 s; at exactly 186 the offer is still refused.
  if (engine().time.realtimeSinceStartup <= timeLoadVideo) return false;
  bool ready = false;
  // A provider that never started (no game id, an unsupported platform) offers nothing.
  CallSafely("The video check", [&] {
    VideoProvider* p = Provider();
    ready = p && p->IsInitialized() && p->IsReady();
  });
  return ready;
}

void AdKorvi::ShowVideoKorvi() {
  // The result may arrive after this object is gone, so the callback tests a Ref instead of using
  // a bare this.
  Ref<AdKorvi> self(this);
  auto result = [self](VideoResult r) {
    if (self) self->HandleShowResult(r);
  };
  CallSafely("Showing a video", [&] {
    VideoProvider* p = Provider();
    if (p && p->IsInitialized() && p->IsReady()) p->Show(result);
  });
}

void AdKorvi::HandleShowResult(VideoResult result) {
  Services().Record("video", result == VideoResult::Finished ? "finished" : result == VideoResult::Skipped ? "skipped" : "failed");
  switch (result) {
    case VideoResult::Failed:
      Log::Error("Video failed to show.");
      break;
    case VideoResult::Skipped:
      Log::Warning("Video was skipped.");
      break;
    case VideoResult::Finished:
      Log::Write("Video completed. User rewarded credits.");
      // Set before the reward runs, so the pause holds even when the callback throws.
      timeLoadVideo = static_cast<float>(engine().time.realtimeSinceStartup) + kBlockSeconds;
      if (videoFinishCallBack) CallSafely("The video reward", videoFinishCallBack);
      break;
  }
  if (onVideoResult) onVideoResult(result);
}

}  // namespace bm
