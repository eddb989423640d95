// The local asset fetcher (every built file already present) and the lists of files each moment needs.
#include "platform/asset_fetch.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/asset_dir.h"
#include "platform/sprite_atlas.h"

namespace bm {
namespace {

// On the desktop and in tests: files are where the build put them, so everything is ready at once.
class LocalAssetFetch : public AssetFetch {
 public:
  void Request(const std::vector<std::string>&) override {}
  FetchProgress Progress(const std::vector<std::string>&) const override {
    FetchProgress p;
    p.ready = true;
    return p;
  }
};

std::unique_ptr<AssetFetch>& Current() {
  static std::unique_ptr<AssetFetch> fetch = std::make_unique<LocalAssetFetch>();
  return fetch;
}

std::filesystem::path SetFolder(bool tall) { return tall ? std::filesystem::path("hd") : std::filesystem::path(); }

// Page files of the set's manifest, relative to the asset folder, with the groups packed on each.
struct SetPages {
  std::vector<std::string> files;
  std::vector<std::set<std::string>> groups;
  int coverPage = -1;  // the scene-change cover the title fades in from
};

SetPages PagesOf(bool tall) {
  SetPages out;
  std::string error;
  const std::filesystem::path manifest = AssetDir() / SetFolder(tall) / "atlas.json";
  std::optional<SpriteAtlas> atlas = SpriteAtlas::Load(manifest, &error);
  if (!atlas) return out;
  for (size_t i = 0; i < atlas->pages().size(); ++i) {
    out.files.push_back(std::filesystem::relative(atlas->pages()[i], AssetDir()).generic_string());
    out.groups.push_back(atlas->PageGroups(static_cast<int>(i)));
  }
  if (const AtlasSprite* cover = atlas->Find("cover")) out.coverPage = cover->page;
  return out;
}

}  // namespace

AssetFetch& Assets() { return *Current(); }
std::unique_ptr<AssetFetch> MakeLocalAssetFetch() { return std::make_unique<LocalAssetFetch>(); }
void SetAssetFetch(std::unique_ptr<AssetFetch> fetch) {
  if (fetch) Current() = std::move(fetch);
}

std::vector<std::string> AssetsForTitle(bool tall) {
  std::vector<std::string> files;
  SetPages pages = PagesOf(tall);
  for (size_t i = 0; i < pages.files.size(); ++i)
    if (pages.groups[i].count("menu") || static_cast<int>(i) == pages.coverPage) files.push_back(pages.files[i]);
  return files;
}

std::vector<std::string> AssetsForBattles(bool tall) {
  std::vector<std::string> files;
  SetPages pages = PagesOf(tall);
  for (size_t i = 0; i < pages.files.size(); ++i)
    if (!pages.groups[i].count("map_grounds")) files.push_back(pages.files[i]);
  return files;
}

std::vector<std::string> AssetsForMap(int map) {
  char name[64];
  std::snprintf(name, sizeof name, "grounds/map_ground_%02d.jpg", map);
  return {name};
}

}  // namespace bm
