// The desktop's operating system bridge over SDL.
#include "platform/sdl/sdl_os.h"

#include <SDL.h>

#include "engine/log.h"

namespace bm {

bool SdlOs::OpenUrl(const std::string& url) {
  Services().Record("open", url);
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Log::Warning("The desktop could not open " + url + ": " + SDL_GetError());
  return false;
}

void SdlOs::Quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

}  // namespace bm
