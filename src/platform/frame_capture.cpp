// Screen capture requests, the kept frame and PNG encoding through stb.
#include "platform/frame_capture.h"

#include <stb_image_write.h>

#include "engine/prefs.h"

namespace bm {
namespace {

// Passes one drawn picture from a renderer to the code that asked for it, through state shared by
// the whole process. Request raises the flag, a renderer that sees it calls Keep, and Take moves
// the picture out or turns to the fallback.
struct CaptureState {
  bool requested = false;
  std::optional<CapturedFrame> kept;
  std::function<std::optional<CapturedFrame>(Engine&)> fallback;
};

CaptureState& State() {
  static CaptureState s;
  return s;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

void FrameCapture::Request() {
  State().requested = true;
  // Dropping the old picture keeps Take from returning one drawn before this request.
  State().kept.reset();
}

bool FrameCapture::Requested() { return State().requested; }

void FrameCapture::Keep(CapturedFrame frame) {
  State().requested = false;
  State().kept = std::move(frame);
}

std::optional<CapturedFrame> FrameCapture::Take(Engine& engine) {
  CaptureState& s = State();
  s.requested = false;
  std::optional<CapturedFrame> frame = std::move(s.kept);
  // A moved-from optional still holds a value, so it must be reset or the next Take would return
  // an emptied frame.
  s.kept.reset();
  if (!frame && s.fallback) frame = s.fallback(engine);
  return frame;
}

void FrameCapture::SetFallback(std::function<std::optional<CapturedFrame>(Engine&)> fallback) { State().fallback = std::move(fallback); }

bool WritePngFile(const std::string& path, const CapturedFrame& frame, std::string& error) {
  // The encoder reads width * height * 3 bytes without knowing the buffer's size; a 2 by 2 frame
  // needs exactly 12.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3) {
    error = "the captured frame is empty";
    return false;
  }
  std::string png;
  if (stbi_write_png_to_func(AppendBytes, &png, frame.width, frame.height, 3, frame.rgb.data(), frame.width * 3) == 0 || png.empty()) {
    error = "could not encode the picture";
    return false;
  }
  return WriteFileAtomically(path, png, error);
}

}  // namespace bm
