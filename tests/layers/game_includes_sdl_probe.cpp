// A game file reaching into the SDL backend: only the platform's implementations and the tools see it.
#include "platform/sdl/offscreen.h"
