// SDL events to engine input: coordinate conversion, finger ids, keys and application state.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <SDL.h>

#include "engine/engine.h"
#include "engine/math.h"

namespace bm {

// The window in SDL's window coordinates and its drawable in pixels (they differ on high-DPI screens).
struct WindowMetrics {
  int windowWidth = 854, windowHeight = 480;
  int pixelWidth = 854, pixelHeight = 480;
};

// An SDL key to the engine's key, or nothing for keys the game does not use; `released` for key-up.
std::optional<Key> KeyOf(SDL_Keycode sym, Uint16 mod, bool released);

// A mouse position in window coordinates (origin top-left) to engine pixels (origin bottom-left).
Vec2 WindowToEnginePixels(float x, float y, const WindowMetrics& m);
// A finger position normalised to [0, 1] over the window (origin top-left) to engine pixels.
Vec2 FingerToEnginePixels(float nx, float ny, const WindowMetrics& m);

// Feeds one engine's input from SDL events; what concerns the window is handed back to the caller.
class SdlEventRouter {
 public:
  enum class Action { None, Quit, ToggleFullscreen, SizeChanged };

  explicit SdlEventRouter(Engine& engine) : engine_(engine) {}

  // Also sets the engine's screen size to the drawable's pixels.
  void SetMetrics(const WindowMetrics& m);
  const WindowMetrics& metrics() const { return metrics_; }

  Action Handle(const SDL_Event& e);

  // True while the application is in the background or minimised.
  bool paused() const { return paused_; }

  // Once per frame, before the engine's frame: plays the next step of a wheel pinch.
  void Tick();

 private:
  void SetPaused(bool paused);
  int FindFinger(SDL_FingerID id) const;
  int AddFinger(SDL_FingerID id);

  Engine& engine_;
  WindowMetrics metrics_;
  bool paused_ = false;
  struct FingerSlot {
    SDL_FingerID id = 0;
    bool used = false;
  };
  std::vector<FingerSlot> fingers_;  // index = the engine's finger id, so ids stay small

  // Desktop gestures as touches: a right-button drag is one finger; a wheel step is a short
  // two-finger pinch around the mouse, played over three frames (down, spread, up).
  void FeedWheelPinch(float steps);
  bool rightDrag_ = false;
  Vec2 mouse_;
  int pinchStep_ = -1;  // -1: no pinch under way
  float pinchSpread_ = 1;
};

}  // namespace bm
