// The built sprite atlas: which page and rectangle holds each named picture (no drawing here).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct AtlasSprite {
  int page = 0;
  int x = 0, y = 0, w = 0, h = 0;  // page pixels, top-left origin
};

class DataObject;

class SpriteAtlas {
 public:
  // Reads atlas.json; on failure returns nothing and says why in `error` ("<file>: <json pointer>: <reason>").
  static std::optional<SpriteAtlas> Load(const std::filesystem::path& manifest, std::string* error);

  const AtlasSprite* Find(std::string_view name) const;
  float scale() const { return scale_; }  // page pixels per reference pixel
  // Page image files, resolved next to the manifest.
  const std::vector<std::filesystem::path>& pages() const { return pages_; }
  // World size of a sprite at 100 reference pixels per unit.
  float WorldWidth(const AtlasSprite& s) const { return static_cast<float>(s.w) / scale_ / 100.0f; }
  float WorldHeight(const AtlasSprite& s) const { return static_cast<float>(s.h) / scale_ / 100.0f; }
  const std::map<std::string, AtlasSprite, std::less<>>& sprites() const { return sprites_; }
  // The art groups packed on a page ("menu", "units", "map_grounds"...); empty when the manifest does not say.
  std::set<std::string> PageGroups(int page) const {
    return page >= 0 && static_cast<size_t>(page) < pageGroups_.size() ? pageGroups_[static_cast<size_t>(page)]
                                                                      : std::set<std::string>{};
  }

 private:
  // The manifest's "pages", optional "pageGroups" and "sprites"; refusals throw the kit's DataError.
  void ReadPagesAndSprites(DataObject& root, const std::filesystem::path& folder);

  float scale_ = 1;
  std::vector<std::filesystem::path> pages_;
  std::vector<std::set<std::string>> pageGroups_;
  std::map<std::string, AtlasSprite, std::less<>> sprites_;
};

}  // namespace bm
