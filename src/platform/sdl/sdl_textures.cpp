// SdlTextures: atlas manifests, PNG and JPEG pages decoded with stb_image into RGBA device textures.
#include "platform/sdl/sdl_textures.h"

#include <stb_image.h>

#include <algorithm>

#include "engine/log.h"
#include "platform/asset_dir.h"
#include "platform/asset_fetch.h"

namespace bm {
namespace {

constexpr int kRetryFrames = 10;  // how often a page whose file had not arrived is looked for again

std::filesystem::path GroundsManifestBeside(const std::filesystem::path& folder) { return folder / "grounds" / "atlas.json"; }

}  // namespace

std::filesystem::path AtlasManifestFor(float screenHeight, const std::filesystem::path& assetDir) {
  const std::filesystem::path sharp = assetDir / "hd" / "atlas.json";
  std::error_code ec;
  if (screenHeight >= kSharpAtlasFromHeight && std::filesystem::exists(sharp, ec)) return sharp;
  return assetDir / "atlas.json";
}

SdlTextures::SdlTextures(DrawDevice& device) : device_(device) {
  set_.manifest = AssetDir() / "atlas.json";
  grounds_.manifest = GroundsManifestBeside(AssetDir());
  grounds_.quiet = true;
}

bool SdlTextures::ChooseSetFor(float screenHeight) {
  const bool tall = screenHeight >= kSharpAtlasFromHeight;
  if (manifestGiven_ || (setChosen_ && tall == tall_)) return false;
  setChosen_ = true;
  tall_ = tall;
  std::filesystem::path wanted = AtlasManifestFor(screenHeight, AssetDir());
  if (wanted == set_.manifest) return false;
  Unload();
  set_.manifest = std::move(wanted);
  return true;
}

SdlTextures::~SdlTextures() { Unload(); }

void SdlTextures::FreePage(Page& p) {
  if (!p.texture) return;
  opaque_.erase(std::remove(opaque_.begin(), opaque_.end(), p.texture), opaque_.end());
  device_.DestroyTexture(p.texture);
  p.texture = nullptr;
  p.tried = false;
}

void SdlTextures::Unload() {
  for (Source* s : {&set_, &grounds_}) {
    for (Page& p : s->pages) FreePage(p);
    s->pages.clear();
    s->atlas.reset();
    s->tried = false;
  }
  retiredGrounds_.clear();
  opaque_.clear();
  whiteReady_ = false;
  missingLogged_.clear();
  if (plainWhite_) device_.DestroyTexture(plainWhite_);
  plainWhite_ = nullptr;
}

void SdlTextures::SetAtlasPath(std::filesystem::path manifest) {
  Unload();
  grounds_.manifest = GroundsManifestBeside(manifest.parent_path());
  set_.manifest = std::move(manifest);
  manifestGiven_ = true;  // the caller's choice stands whatever the screen
}

bool SdlTextures::BeginFrame() {
  bool changed = changed_;
  changed_ = false;
  for (int index : retiredGrounds_) {
    if (static_cast<size_t>(index) < grounds_.pages.size()) FreePage(grounds_.pages[static_cast<size_t>(index)]);
    changed = true;
  }
  retiredGrounds_.clear();
  if (--framesToRetry_ <= 0) {
    framesToRetry_ = kRetryFrames;
    for (Source* s : {&set_, &grounds_}) {
      if (!s->atlas && s->tried) {
        std::error_code ec;
        if (std::filesystem::exists(s->manifest, ec)) s->tried = false;  // arrived after a first look
      }
      for (Page& p : s->pages)
        if (p.absent && std::filesystem::exists(s->atlas->pages()[static_cast<size_t>(&p - s->pages.data())])) {
          p.absent = false;  // arrived: the next look-up decodes it
          changed = true;
        }
    }
  }
  return changed;
}

int SdlTextures::texturesAlive() const {
  int n = plainWhite_ ? 1 : 0;
  for (const Source* s : {&set_, &grounds_})
    for (const Page& p : s->pages) n += p.texture ? 1 : 0;
  return n;
}

const SpriteAtlas* SdlTextures::Load(Source& s) {
  if (!s.tried) {
    s.tried = true;
    std::error_code ec;
    if (!std::filesystem::exists(s.manifest, ec)) {
      if (!s.quiet) Log::Warning("No sprite atlas at " + s.manifest.string() + " (art not built): sprites are not drawn");
    } else {
      std::string error;
      s.atlas = SpriteAtlas::Load(s.manifest, &error);
      if (!s.atlas) Log::Warning("Sprite atlas not loaded, sprites are not drawn: " + error);
    }
    if (s.atlas) s.pages.resize(s.atlas->pages().size());
  }
  return s.atlas ? &*s.atlas : nullptr;
}

const SpriteAtlas* SdlTextures::atlas() { return Load(set_); }

SdlTextures::Page* SdlTextures::LoadPage(Source& s, int index) {
  if (index < 0 || static_cast<size_t>(index) >= s.pages.size()) return nullptr;
  Page& p = s.pages[static_cast<size_t>(index)];
  if (p.tried || p.absent) return p.texture ? &p : nullptr;
  const std::filesystem::path& file = s.atlas->pages()[static_cast<size_t>(index)];
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    // Not there yet (a browser fetches pages as they are needed): ask for it and look again later.
    p.absent = true;
    Assets().Request({std::filesystem::relative(file, AssetDir(), ec).generic_string()});
    return nullptr;
  }
  p.tried = true;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    Log::Warning("Atlas page " + file.string() + " not loaded: " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable"));
    return nullptr;
  }
  p.width = w;
  p.height = h;
  bool opaque = true;
  for (size_t i = 3, n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4; i < n && opaque; i += 4) opaque = pixels[i] == 255;
  p.texture = device_.AdoptTexture(w, h, pixels);  // stb_image's buffers are malloc'd; the device keeps or frees it
  ++created_;
  if (!p.texture) {
    Log::Warning("Atlas page " + file.string() + " has no texture: " + device_.LastError());
    return nullptr;
  }
  if (opaque) opaque_.push_back(p.texture);
  if (&s == &grounds_) {
    // One ground at a time: the others go before the next frame (this one may still be drawing them).
    for (size_t other = 0; other < s.pages.size(); ++other)
      if (static_cast<int>(other) != index && s.pages[other].texture &&
          std::find(retiredGrounds_.begin(), retiredGrounds_.end(), static_cast<int>(other)) == retiredGrounds_.end())
        retiredGrounds_.push_back(static_cast<int>(other));
  }
  return &p;
}

SpriteRegion SdlTextures::RegionIn(Source& source, const AtlasSprite& s) {
  SpriteRegion r;
  Page* page = source.atlas ? LoadPage(source, s.page) : nullptr;
  if (!page) return r;
  r.texture = page->texture;
  r.u0 = static_cast<float>(s.x) / static_cast<float>(page->width);
  r.v0 = static_cast<float>(s.y) / static_cast<float>(page->height);
  r.u1 = static_cast<float>(s.x + s.w) / static_cast<float>(page->width);
  r.v1 = static_cast<float>(s.y + s.h) / static_cast<float>(page->height);
  r.worldWidth = source.atlas->WorldWidth(s);
  r.worldHeight = source.atlas->WorldHeight(s);
  return r;
}

SpriteRegion SdlTextures::Region(const AtlasSprite& s) { return RegionIn(set_, s); }

SpriteRegion SdlTextures::Find(std::string_view name) {
  const SpriteAtlas* a = atlas();
  if (!a) return {};
  if (const AtlasSprite* s = a->Find(name)) return RegionIn(set_, *s);
  if (const SpriteAtlas* g = Load(grounds_))
    if (const AtlasSprite* s = g->Find(name)) return RegionIn(grounds_, *s);
  if (missingLogged_.emplace(name).second) Log::Warning("No sprite named '" + std::string(name) + "' in the atlas");
  return {};
}

const SpriteRegion& SdlTextures::White() {
  if (whiteReady_) return white_;
  whiteReady_ = true;
  white_ = {};
  if (const SpriteAtlas* a = atlas()) {
    if (const AtlasSprite* s = a->Find("white")) {
      SpriteRegion r = Region(*s);
      if (r) {
        // The middle only, so filtering never reaches a neighbour's pixels.
        float cu = (r.u0 + r.u1) * 0.5f, cv = (r.v0 + r.v1) * 0.5f;
        white_ = {r.texture, cu, cv, cu, cv, r.worldWidth, r.worldHeight};
        return white_;
      }
      whiteReady_ = false;  // its page has not arrived: try again next time
    }
  }
  if (!plainWhite_) {
    const uint32_t pixel = 0xFFFFFFFFu;
    plainWhite_ = device_.CreateTexture(1, 1, &pixel);
    ++created_;
  }
  white_ = {plainWhite_, 0.5f, 0.5f, 0.5f, 0.5f, 0.01f, 0.01f};
  return white_;
}

}  // namespace bm
