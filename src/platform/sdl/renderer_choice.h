// How the window draws: SDL's accelerated renderer (GL) or our own rasteriser into the window's surface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bm {

enum class RendererChoice { Auto, Software, Accelerated };

// "auto", "software" or "accelerated"; nothing for any other text.
std::optional<RendererChoice> ParseRendererChoice(std::string_view text);
const char* RendererChoiceName(RendererChoice choice);

// What the machine tells about its GL driver without loading it.
struct GlDriverProbe {
  bool gpuNode = true;         // a GPU render node is there to use (Linux: /dev/dri/renderD*)
  bool forcedSoftware = false; // the GL driver is told to draw in software (LIBGL_ALWAYS_SOFTWARE)
};
// This machine's answer.
GlDriverProbe ProbeGlDriver();

// Auto draws with our rasteriser where GL itself would be a software driver (no GPU to use, or
// software forced), which costs more time and tens of MB more than our rasteriser; else accelerated.
RendererChoice ResolveRenderer(RendererChoice asked, const GlDriverProbe& probe);

}  // namespace bm
