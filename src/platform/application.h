// The application's own life: a quit request the game makes and the window or simulator honours.
#pragma once

namespace bm {

class Application {
 public:
  // Asks the running application to end after this frame (the preference store is already on disk).
  static void Quit();
  static bool QuitRequested() { return quitRequested_; }
  // A fresh run (tests, a second simulator run in one process) starts without a request.
  static void ResetQuit() { quitRequested_ = false; }

 private:
  static inline bool quitRequested_ = false;
};

}  // namespace bm
