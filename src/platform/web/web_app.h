// WebApp: the browser backend: SDL on the page's canvas, the animation-frame loop, Back, pause and first-touch sound.
#pragma once

#include "engine/engine.h"

namespace bm {

// Opens SDL on the page's canvas, loads firstScene, becomes the engine's render step and hands the frame loop
// to the browser's animation frames. Does not return while the page lives (the browser owns the loop); false
// when SDL cannot start on the page. The engine must outlive the page, as main's locals do.
bool RunWebApp(Engine& engine, const char* firstScene);

// What the page reads from the game: frames run, the mean time of an engine frame and the engine's screen size.
struct WebFrameStats {
  long long frames = 0;
  double meanFrameMs = 0;  // over the last kStatFrames engine frames
  bool hidden = false;     // the page is in the background: no frames
  bool sound = false;      // the sound device is open (from the first touch, click or key on)
  static constexpr int kStatFrames = 250;
};
const WebFrameStats& WebStats();
// The engine the page runs; null before RunWebApp.
Engine* WebAppEngine();

}  // namespace bm
