// Where the built assets (atlas pages, sounds, fonts) and the designer data live at run time.
#pragma once

#include <filesystem>

namespace bm {

// The installed game's shared folder, "../share/brakmoor" beside the running program's folder,
// or empty when the program does not run from an installation.
std::filesystem::path InstalledShareDir();

// The installed assets first, then the build's asset folder, then "assets" beside the program.
std::filesystem::path AssetDir();

}  // namespace bm
