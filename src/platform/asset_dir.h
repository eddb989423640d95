// Where the built assets (atlas pages, sounds, fonts) live at run time.
#pragma once

#include <filesystem>

namespace bm {

// The build's asset folder when it exists, otherwise "assets" beside the running program.
std::filesystem::path AssetDir();

}  // namespace bm
