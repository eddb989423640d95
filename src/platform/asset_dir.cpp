// Asset folder lookup: the installation beside the program first, then the build tree (developer runs).
#include "platform/asset_dir.h"

#include <system_error>

namespace bm {
namespace {

// Finds the game's folders from the running program's own location, which Linux exposes as the
// link /proc/self/exe. Filesystem errors land in an error_code and count as "not found", so the
// search moves on to the next place.
std::filesystem::path ProgramDir() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace

std::filesystem::path InstalledShareDir() {
  const std::filesystem::path bin = ProgramDir();
  if (bin.empty()) return {};
  std::error_code ec;
  // A program at /opt/game/bin/run gives /opt/game/share/brakmoor.
  const std::filesystem::path share = bin.parent_path() / "share" / "brakmoor";
  return std::filesystem::is_directory(share / "assets", ec) ? share : std::filesystem::path();
}

std::filesystem::path AssetDir() {
  if (std::filesystem::path share = InstalledShareDir(); !share.empty()) return share / "assets";
  std::error_code ec;
  const std::filesystem::path built = BRAKMOOR_ASSET_DIR;
  if (std::filesystem::is_directory(built, ec)) return built;
  const std::filesystem::path bin = ProgramDir();
  // This last resort is returned without checking that it exists.
  return bin.empty() ? std::filesystem::path("assets") : bin / "assets";
}

}  // namespace bm
