// brakmoor-sim's SDL calls, loaded from the library the first time one is made (only screenshots draw).
// Linked into the simulator alone, with --as-needed, so a battle run does not map SDL and the ~50
// libraries it pulls in at start-up; each call resolves its function once and forwards to it.
#include <SDL.h>
#include <dlfcn.h>

namespace {

// Defines functions under SDL's own names, so callers link against these forwarders while the real
// library is opened at run time. A forwarder's first call goes through Resolve, which takes the
// one shared handle from Library and looks the function up by name. The pointer, or null on
// failure, stays in a static of that forwarder, so later calls skip the lookup. With a null
// pointer the forwarder returns its fallback value.
void* Library() {
  // The static initialiser runs once, so a failed load stays null and is not tried again. RTLD_NOW
  // binds the library's functions inside dlopen, so a missing one gives a null handle here and not
  // a failure in some later call.
  static void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  return library;
}

// F is a function type such as Uint32(Uint32), not a pointer type; the caller vouches that it
// matches the named function, since dlsym knows no types.
template <typename F>
F* Resolve(const char* name) {
  void* library = Library();
  // Looking in this handle finds the library's function; a global lookup could find the forwarder
  // of the same name, which would then call itself.
  return library ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

}  // namespace

// Each forwarder: the function's own declaration from SDL.h, and what it answers without the library.
#define BM_FORWARD(ret, name, params, args, without)                 \
  extern "C" ret SDLCALL name params {                               \
    static auto* const f = Resolve<ret params>(#name);               \
    return f ? f args : without;                                     \
  }

// The fallback is a string literal, so the pointer stays valid and a caller that prints the error
// after a failed call still has a reason to show.
extern "C" const char* SDLCALL SDL_GetError(void) {
  static auto* const f = Resolve<const char*(void)>("SDL_GetError");
  return f ? f() : "the SDL library (libSDL2-2.0.so.0) could not be loaded";
}

// The last argument follows SDL's way of reporting failure: -1 for int results, nullptr for
// created objects. void() is an expression of type void, which lets the conditional in the macro
// work for functions that return nothing.
BM_FORWARD(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
BM_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
BM_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())
BM_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
BM_FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
           (title, x, y, w, h, flags), nullptr)
BM_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())
BM_FORWARD(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags), nullptr)
BM_FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), void())
BM_FORWARD(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info), -1)
BM_FORWARD(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
           (renderer, format, access, w, h), nullptr)
BM_FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), void())
BM_FORWARD(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
           (texture, rect, pixels, pitch), -1)
BM_FORWARD(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode mode), (texture, mode), -1)
BM_FORWARD(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode), (texture, mode), -1)
BM_FORWARD(int, SDL_SetRenderTarget, (SDL_Renderer * renderer, SDL_Texture* texture), (renderer, texture), -1)
BM_FORWARD(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a), -1)
BM_FORWARD(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer * renderer, SDL_BlendMode mode), (renderer, mode), -1)
BM_FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
BM_FORWARD(int, SDL_RenderFillRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)
BM_FORWARD(int, SDL_RenderGeometry,
           (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int numVertices, const int* indices,
            int numIndices),
           (renderer, texture, vertices, numVertices, indices, numIndices), -1)
BM_FORWARD(int, SDL_RenderSetClipRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)
BM_FORWARD(int, SDL_RenderSetViewport, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)
BM_FORWARD(int, SDL_RenderReadPixels, (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
           (renderer, rect, format, pixels, pitch), -1)
BM_FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), void())
