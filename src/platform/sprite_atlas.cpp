// Reads and validates atlas.json, the manifest brakmoor-atlas writes beside the atlas pages.
#include "platform/sprite_atlas.h"

#include <cmath>
#include <limits>

#include "engine/data_reader.h"
#include "engine/json_text.h"

namespace bm {

namespace {


// An integer of at least min that fits an int.
int ReadAtLeast(const Json& v, const std::string& pointer, int min) {
  // ReadInt gets the whole int range, so a number that fits an int but lies below min is refused
  // by the next check, whose message names both the limit and the value.
  const int n = ReadInt(v, pointer, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
  if (n < min) DataFail(pointer, "must be at least " + std::to_string(min) + ", got " + std::to_string(n));
  return n;
}

// A page name must stay inside the manifest's folder: a plain file name, nothing more.
bool PlainFileName(const std::string& name) {
  // The name is later joined as `folder / name`, where a leading slash would replace the folder
  // altogether; "a/b.png" and "..\b.png" are refused too.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

}  // namespace

// `error` may be null and is written only on failure, so a caller's string keeps its old text
// after a success.
std::optional<SpriteAtlas> SpriteAtlas::Load(const std::filesystem::path& manifest, std::string* error) {
  const std::string file = manifest.string();
  std::string why;
  const std::optional<std::string> text = ReadDataFile(file, why);
  if (!text) {
    if (error) *error = why;
    return std::nullopt;
  }
  // The atlas is built in a local that is returned only after every check has passed, so a refusal
  // partway through never hands out a half-filled one.
  std::optional<SpriteAtlas> atlas = ReadDataText<SpriteAtlas>(*text, file, why, [&](const Json& json) {
    SpriteAtlas out;
    DataObject root(json, "");
    const Json& scale = root.Get("scale");
    if (!scale.is_number()) DataFail("/scale", std::string("expected a number, got ") + DataTypeName(scale));
    const double s = scale.get<double>();
    // WorldWidth and WorldHeight divide by the scale: at scale 2, a sprite 200 pixels wide
    // measures 200 / 2 / 100 = 1 world unit.
    if (!std::isfinite(s) || s <= 0) DataFail("/scale", "must be above 0, got " + scale.dump());
    out.scale_ = static_cast<float>(s);
    out.ReadPagesAndSprites(root, manifest.parent_path());
    return out;
  });
  if (!atlas && error) *error = why;
  return atlas;
}

// Pages must be read before sprites, because each sprite's page index is checked against the size
// of pages_.
void SpriteAtlas::ReadPagesAndSprites(DataObject& root, const std::filesystem::path& folder) {
  const Json& pages = ReadArray(root.Get("pages"), "/pages");
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string at = "/pages/" + std::to_string(i);
    const std::string name = ReadString(pages[i], at);
    if (!PlainFileName(name)) DataFail(at, "expected a file name beside the manifest, got \"" + name + "\"");
    pages_.push_back(folder / name);
  }

  // Optional: the art groups on each page, one list of names per page.
  if (root.Has("pageGroups")) {
    const Json& groups = root.Get("pageGroups");
    // PageGroups looks a page up by its index, so the lists must match the pages one to one.
    // Without this key pageGroups_ stays empty and every page reports no groups.
    if (!groups.is_array() || groups.size() != pages.size())
      DataFail("/pageGroups", "expected an array with one list per page");
    for (size_t i = 0; i < groups.size(); ++i) {
      const std::string at = "/pageGroups/" + std::to_string(i);
      const Json& names = ReadArray(groups[i], at);
      std::set<std::string> set;
      // A name repeated within one page's list collapses into a single entry.
      for (size_t k = 0; k < names.size(); ++k) set.insert(ReadString(names[k], at + "/" + std::to_string(k)));
      pageGroups_.push_back(std::move(set));
    }
  }

  const Json& sprites = root.Get("sprites");
  if (!sprites.is_object()) DataFail("/sprites", std::string("expected an object, got ") + DataTypeName(sprites));
  for (auto it = sprites.begin(); it != sprites.end(); ++it) {
    const std::string at = "/sprites/" + JsonPointerToken(it.key());
    DataObject v(it.value(), at);
    AtlasSprite sprite;
    sprite.page = ReadAtLeast(v.Get("page"), at + "/page", 0);
    // With two pages, 0 and 1 pass and 2 is refused; with no pages, any sprite fails here.
    if (sprite.page >= static_cast<int>(pages_.size())) {
      DataFail(at + "/page", "page " + std::to_string(sprite.page) + " is out of range (" +
                                 std::to_string(pages_.size()) + " pages)");
    }
    sprite.x = ReadAtLeast(v.Get("x"), at + "/x", 0);
    sprite.y = ReadAtLeast(v.Get("y"), at + "/y", 0);
    sprite.w = ReadAtLeast(v.Get("w"), at + "/w", 1);
    sprite.h = ReadAtLeast(v.Get("h"), at + "/h", 1);
    constexpr int kMaxSide = 1 << 16;  // far beyond any page; keeps x + w and y + h in range
    // Each value is at most 65536, so x + w is at most 131072, far inside an int.
    if (sprite.x > kMaxSide || sprite.w > kMaxSide) DataFail(at + "/w", "the rectangle reaches past any page");
    if (sprite.y > kMaxSide || sprite.h > kMaxSide) DataFail(at + "/h", "the rectangle reaches past any page");
    sprites_.emplace(it.key(), sprite);
  }
}

// The map's transparent comparison lets a string_view be looked up without building a string. An
// unknown name gives null; a found pointer refers into this atlas and must not outlive it.
const AtlasSprite* SpriteAtlas::Find(std::string_view name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace bm
