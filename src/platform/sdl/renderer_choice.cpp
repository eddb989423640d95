// Choosing the window's renderer: the launch option's text, the GL driver probe and the auto rule.
#include "platform/sdl/renderer_choice.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bm {

std::optional<RendererChoice> ParseRendererChoice(std::string_view text) {
  if (text == "auto") return RendererChoice::Auto;
  if (text == "software") return RendererChoice::Software;
  if (text == "accelerated") return RendererChoice::Accelerated;
  return std::nullopt;
}

const char* RendererChoiceName(RendererChoice choice) {
  switch (choice) {
    case RendererChoice::Software: return "software";
    case RendererChoice::Accelerated: return "accelerated";
    case RendererChoice::Auto: break;
  }
  return "auto";
}

GlDriverProbe ProbeGlDriver() {
  GlDriverProbe probe;
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  probe.forcedSoftware = forced && *forced && std::string_view(forced) != "0" && std::string_view(forced) != "false";
#if defined(__linux__) && !defined(__ANDROID__)
  // Without a render node Mesa can only pick its software rasteriser (llvmpipe).
  probe.gpuNode = false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("renderD", 0) == 0) probe.gpuNode = true;
#endif
  return probe;
}

RendererChoice ResolveRenderer(RendererChoice asked, const GlDriverProbe& probe) {
  if (asked != RendererChoice::Auto) return asked;
  return (!probe.gpuNode || probe.forcedSoftware) ? RendererChoice::Software : RendererChoice::Accelerated;
}

}  // namespace bm
