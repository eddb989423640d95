// The application's quit request.
#include "platform/application.h"

#include "engine/log.h"

namespace bm {

void Application::Quit() {
  if (!quitRequested_) Log::Write("Quit");
  quitRequested_ = true;
}

}  // namespace bm
