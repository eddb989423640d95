// Asset folder lookup: the build tree first (developer runs), then beside the program.
#include "platform/asset_dir.h"

#include <system_error>

namespace bm {

std::filesystem::path AssetDir() {
  std::error_code ec;
  const std::filesystem::path built = BRAKMOOR_ASSET_DIR;
  if (std::filesystem::is_directory(built, ec)) return built;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path() / "assets";
  return "assets";
}

}  // namespace bm
