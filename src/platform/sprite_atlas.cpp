// Reads and validates atlas.json, the manifest brakmoor-atlas writes beside the atlas pages.
#include "platform/sprite_atlas.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace bm {

namespace {

using Json = nlohmann::json;

struct AtlasError {
  std::string pointer;
  std::string reason;
};

[[noreturn]] void Fail(std::string pointer, std::string reason) { throw AtlasError{std::move(pointer), std::move(reason)}; }

// One JSON pointer token: "~" and "/" are escaped so a sprite name always reads back as one step.
std::string Token(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

const char* TypeName(const Json& v) { return v.type_name(); }

int ReadInt(const Json& v, const std::string& pointer, int min) {
  if (!v.is_number_integer()) {
    if (v.is_number_float()) Fail(pointer, "expected an integer, got " + v.dump());
    Fail(pointer, std::string("expected an integer, got ") + TypeName(v));
  }
  const long long n = v.get<long long>();
  if (n < min) Fail(pointer, "must be at least " + std::to_string(min) + ", got " + std::to_string(n));
  if (n > std::numeric_limits<int>::max()) Fail(pointer, "integer out of range");
  return static_cast<int>(n);
}

const Json& Field(const Json& object, const char* key, const std::string& pointer) {
  auto it = object.find(key);
  if (it == object.end()) Fail(pointer + "/" + key, "missing");
  return *it;
}

// A page name must stay inside the manifest's folder: a plain file name, nothing more.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

}  // namespace

std::optional<SpriteAtlas> SpriteAtlas::Load(const std::filesystem::path& manifest, std::string* error) {
  const std::string file = manifest.string();
  auto fail = [&](const std::string& pointer, const std::string& reason) -> std::optional<SpriteAtlas> {
    if (error) *error = file + ": " + (pointer.empty() ? "(root)" : pointer) + ": " + reason;
    return std::nullopt;
  };

  std::ifstream in(manifest, std::ios::binary);
  if (!in) return fail("", "cannot open the file");
  std::stringstream text;
  text << in.rdbuf();

  Json root;
  try {
    root = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    // what() reads "[json.exception.parse_error.101] parse error at line L, column C: detail".
    std::string what = e.what();
    const size_t bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    return fail("", "not JSON: " + what);
  }

  SpriteAtlas atlas;
  try {
    if (!root.is_object()) Fail("", std::string("expected an object, got ") + TypeName(root));

    const Json& scale = Field(root, "scale", "");
    if (!scale.is_number()) Fail("/scale", std::string("expected a number, got ") + TypeName(scale));
    const double s = scale.get<double>();
    if (!std::isfinite(s) || s <= 0) Fail("/scale", "must be above 0, got " + scale.dump());
    atlas.scale_ = static_cast<float>(s);

    const Json& pages = Field(root, "pages", "");
    if (!pages.is_array()) Fail("/pages", std::string("expected an array, got ") + TypeName(pages));
    const std::filesystem::path folder = manifest.parent_path();
    for (size_t i = 0; i < pages.size(); ++i) {
      const std::string at = "/pages/" + std::to_string(i);
      if (!pages[i].is_string()) Fail(at, std::string("expected a string, got ") + TypeName(pages[i]));
      const std::string name = pages[i].get<std::string>();
      if (!PlainFileName(name)) Fail(at, "expected a file name beside the manifest, got \"" + name + "\"");
      atlas.pages_.push_back(folder / name);
    }

    // Optional: the art groups on each page, one list of names per page.
    if (auto groups = root.find("pageGroups"); groups != root.end()) {
      if (!groups->is_array() || groups->size() != pages.size())
        Fail("/pageGroups", "expected an array with one list per page");
      for (size_t i = 0; i < groups->size(); ++i) {
        const std::string at = "/pageGroups/" + std::to_string(i);
        const Json& names = (*groups)[i];
        if (!names.is_array()) Fail(at, std::string("expected an array, got ") + TypeName(names));
        std::set<std::string> set;
        for (size_t k = 0; k < names.size(); ++k) {
          if (!names[k].is_string()) Fail(at + "/" + std::to_string(k), std::string("expected a string, got ") + TypeName(names[k]));
          set.insert(names[k].get<std::string>());
        }
        atlas.pageGroups_.push_back(std::move(set));
      }
    }

    const Json& sprites = Field(root, "sprites", "");
    if (!sprites.is_object()) Fail("/sprites", std::string("expected an object, got ") + TypeName(sprites));
    for (auto it = sprites.begin(); it != sprites.end(); ++it) {
      const std::string at = "/sprites/" + Token(it.key());
      const Json& v = it.value();
      if (!v.is_object()) Fail(at, std::string("expected an object, got ") + TypeName(v));
      AtlasSprite sprite;
      sprite.page = ReadInt(Field(v, "page", at), at + "/page", 0);
      if (sprite.page >= static_cast<int>(atlas.pages_.size())) {
        Fail(at + "/page", "page " + std::to_string(sprite.page) + " is out of range (" +
                               std::to_string(atlas.pages_.size()) + " pages)");
      }
      sprite.x = ReadInt(Field(v, "x", at), at + "/x", 0);
      sprite.y = ReadInt(Field(v, "y", at), at + "/y", 0);
      sprite.w = ReadInt(Field(v, "w", at), at + "/w", 1);
      sprite.h = ReadInt(Field(v, "h", at), at + "/h", 1);
      constexpr int kMaxSide = 1 << 16;  // far beyond any page; keeps x + w and y + h in range
      if (sprite.x > kMaxSide || sprite.w > kMaxSide) Fail(at + "/w", "the rectangle reaches past any page");
      if (sprite.y > kMaxSide || sprite.h > kMaxSide) Fail(at + "/h", "the rectangle reaches past any page");
      atlas.sprites_.emplace(it.key(), sprite);
    }
  } catch (const AtlasError& e) {
    return fail(e.pointer, e.reason);
  }
  return atlas;
}

const AtlasSprite* SpriteAtlas::Find(std::string_view name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace bm
