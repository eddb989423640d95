// Capture, flash, write and share.
#include "services/screen_shot.h"

#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/shape_renderer.h"
#include "platform/frame_capture.h"
#include "platform/services.h"
#include "services/safe_call.h"
#include "services/service_config.h"
#include "services/service_overlay.h"

namespace bm {
namespace {

// Takes a screenshot as one routine spread over several frames: capture, flash, write the PNG,
// then share it. The count in running follows the live routines through BusyMark, and Busy reads
// it so that callers can refuse a second press; UploadPNG does not check it itself.
int running = 0;

// Marks a screenshot under way for as long as its routine lives (also when it is stopped).
struct BusyMark {
  BusyMark() { ++running; }
  ~BusyMark() { --running; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
};

void SetAlpha(SceneObject* o, float a) {
  if (!o) return;
  if (auto* s = o->GetComponent<SpriteRenderer>()) s->color = {1, 1, 1, a};
  if (auto* r = o->GetComponent<ShapeRenderer>()) r->color = {1, 1, 1, a};
}

}  // namespace

bool ScreenShot::Busy() { return running > 0; }

std::string ScreenShot::FilePath() {
  const std::string& folder = Services().dataFolder;
  return folder.empty() ? "" : (std::filesystem::path(folder) / ScreenShotShare::fileName).string();
}

Routine ScreenShot::UploadPNG(Ref<SceneObject> flash, std::function<void()> playShutter) {
  BusyMark busy;
  Engine* engine = Engine::Current();
  // The picture is of the game, not of the last screenshot's notice.
  if (ServiceOverlay::instan && ServiceOverlay::instan->toast) ServiceOverlay::instan->toast->SetActive(false);
  FrameCapture::Request();
  co_await WaitForEndOfFrame{};
  if (playShutter) playShutter();
  std::optional<CapturedFrame> frame = engine ? FrameCapture::Take(*engine) : std::nullopt;

  float speedA = speedAStart;
  const float speedADown = speedADownStart;
  float alpha = speedAStart;
  if (flash) flash->SetActive(true);
  for (;;) {
    alpha += speedA;
    if (alpha > 0.6f - speedA) speedA = speedADown;
    SetAlpha(flash.get(), alpha);
    co_await WaitOneFrame{};
    if (!(alpha > 0)) break;
  }
  if (flash) flash->SetActive(false);

  const std::string path = FilePath();
  // A save killed half-way left its temporary file beside the picture: it is of no use to anyone.
  if (!path.empty()) RemoveStaleTempFiles(path);
  std::string error;
  if (!frame) {
    Log::Warning("Screenshot: no frame was drawn to capture");
  } else if (path.empty()) {
    Log::Warning("Screenshot: there is no data folder to write to");
  } else if (!WritePngFile(path, *frame, error)) {
    Log::Warning("Screenshot: could not write " + path + " (" + error + ")");
  } else {
    Log::Write("Screenshot saved " + path);
    ShareRequest r{ScreenShotShare::body, path, ServiceSettings().socialPageWeb, ScreenShotShare::subject, ScreenShotShare::mime,
                   ScreenShotShare::chooserTitle, true};
    CallSafely("Sharing the screenshot", [&] {
      if (ShareSheet* s = Services().share.get()) s->Share(r);
    });
  }
  co_await WaitOneFrame{};
}

}  // namespace bm
