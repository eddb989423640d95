// SdlTextures: atlas manifest, PNG pages decoded with stb_image into RGBA device textures.
#include "platform/sdl/sdl_textures.h"

#include <stb_image.h>

#include "engine/log.h"
#include "platform/asset_dir.h"

namespace bm {
// Turns sprite names into texture regions. A look-up reads the manifest once, finds the sprite and
// loads its page on first use; the region then carries the sprite's pixel box divided by the page
// size. Unload resets the atlas, the pages and the look-up flags together, so the next look-up
// starts afresh from the current manifest. Regions hold bare texture pointers, so those handed out
// before an unload must not be drawn after it. Region uses the atlas already loaded and never
// reads one itself.
std::filesystem::path AtlasManifestFor(float screenHeight, const std::filesystem::path& assetDir) {
  const std::filesystem::path sharp = assetDir / "hd" / "atlas.json";
  std::error_code ec;
  if (screenHeight >= kSharpAtlasFromHeight && std::filesystem::exists(sharp, ec)) return sharp;
  return assetDir / "atlas.json";
}

SdlTextures::SdlTextures(DrawDevice& device) : device_(device), manifest_(AssetDir() / "atlas.json") {}

bool SdlTextures::ChooseSetFor(float screenHeight) {
  const bool tall = screenHeight >= kSharpAtlasFromHeight;
  // Only a crossing of the threshold goes on to the file check: 800 then 900 stops here, 800 then
  // 600 does not.
  if (manifestGiven_ || (setChosen_ && tall == tall_)) return false;
  setChosen_ = true;
  tall_ = tall;
  std::filesystem::path wanted = AtlasManifestFor(screenHeight, AssetDir());
  // Without a sharp set both sides give the same manifest, so the loaded pages stay.
  if (wanted == manifest_) return false;
  Unload();
  manifest_ = std::move(wanted);
  return true;
}

SdlTextures::~SdlTextures() {
  for (Page& p : pages_)
    if (p.texture) device_.DestroyTexture(p.texture);
  if (plainWhite_) device_.DestroyTexture(plainWhite_);
}

void SdlTextures::Unload() {
  for (Page& p : pages_)
    if (p.texture) device_.DestroyTexture(p.texture);
  pages_.clear();
  opaque_.clear();
  atlas_.reset();
  atlasTried_ = false;
  // white_ may point into a page destroyed above. plainWhite_ belongs to no page and survives
  // until the destructor.
  whiteReady_ = false;
  missingLogged_.clear();
}

void SdlTextures::SetAtlasPath(std::filesystem::path manifest) {
  Unload();
  manifest_ = std::move(manifest);
  manifestGiven_ = true;  // the caller's choice stands whatever the screen
}

const SpriteAtlas* SdlTextures::atlas() {
  if (!atlasTried_) {
    // Set before the attempt, so a missing or broken manifest is not read again until Unload.
    atlasTried_ = true;
    std::error_code ec;
    if (!std::filesystem::exists(manifest_, ec)) {
      Log::Warning("No sprite atlas at " + manifest_.string() + " (art not built): sprites are not drawn");
    } else {
      std::string error;
      atlas_ = SpriteAtlas::Load(manifest_, &error);
      if (!atlas_) Log::Warning("Sprite atlas not loaded, sprites are not drawn: " + error);
    }
    // Sized once per load, so the Page pointers from LoadPage hold until Unload.
    if (atlas_) pages_.resize(atlas_->pages().size());
  }
  return atlas_ ? &*atlas_ : nullptr;
}

SdlTextures::Page* SdlTextures::LoadPage(int index) {
  // Without an atlas pages_ is empty, so this also guards the use of atlas_ below.
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return nullptr;
  Page& p = pages_[static_cast<size_t>(index)];
  if (p.tried) return p.texture ? &p : nullptr;
  const std::filesystem::path& file = atlas_->pages()[static_cast<size_t>(index)];
  // A page still on its way (the browser fetches pages as they are needed) is looked for again later.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    if (!p.absentLogged) Log::Warning("Atlas page " + file.string() + " is not here yet: its sprites wait for it");
    p.absentLogged = true;
    return nullptr;
  }
  // Set only once the file exists: an absent page is retried, one that fails to decode or upload
  // is not.
  p.tried = true;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    Log::Warning("Atlas page " + file.string() + " not loaded: " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable"));
    return nullptr;
  }
  p.width = w;
  p.height = h;
  const stbi_uc* rgba = pixels;
  p.texture = device_.CreateTexture(w, h, rgba);
  bool opaque = true;
  // Checks each pixel's alpha byte up to the first that is not 255; a 2x1 page has n = 8 and looks
  // at bytes 3 and 7.
  for (size_t i = 3, n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4; i < n && opaque; i += 4) opaque = rgba[i] == 255;
  // Freed after the scan but before the texture check, so the failure path frees it too.
  stbi_image_free(pixels);
  if (opaque && p.texture) opaque_.push_back(p.texture);
  if (!p.texture) {
    Log::Warning("Atlas page " + file.string() + " has no texture: " + device_.LastError());
    return nullptr;
  }
  return &p;
}

SpriteRegion SdlTextures::Region(const AtlasSprite& s) {
  SpriteRegion r;
  Page* page = atlas_ ? LoadPage(s.page) : nullptr;
  if (!page) return r;
  r.texture = page->texture;
  // A sprite at x 64, 32 wide, on a 256-wide page gets u0 0.25 and u1 0.375.
  r.u0 = static_cast<float>(s.x) / static_cast<float>(page->width);
  r.v0 = static_cast<float>(s.y) / static_cast<float>(page->height);
  r.u1 = static_cast<float>(s.x + s.w) / static_cast<float>(page->width);
  r.v1 = static_cast<float>(s.y + s.h) / static_cast<float>(page->height);
  r.worldWidth = atlas_->WorldWidth(s);
  r.worldHeight = atlas_->WorldHeight(s);
  return r;
}

SpriteRegion SdlTextures::Find(std::string_view name) {
  const SpriteAtlas* a = atlas();
  if (!a) return {};
  const AtlasSprite* s = a->Find(name);
  if (!s) {
    // emplace reports true only for a new name, so repeated look-ups log once.
    if (missingLogged_.emplace(name).second) Log::Warning("No sprite named '" + std::string(name) + "' in the atlas");
    return {};
  }
  return Region(*s);
}

const SpriteRegion& SdlTextures::White() {
  if (whiteReady_) return white_;
  // Set first, so whichever result follows, page or fallback, is kept until Unload.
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
    }
  }
  if (!plainWhite_) {
    const uint32_t pixel = 0xFFFFFFFFu;
    plainWhite_ = device_.CreateTexture(1, 1, &pixel);
  }
  white_ = {plainWhite_, 0.5f, 0.5f, 0.5f, 0.5f, 0.01f, 0.01f};
  return white_;
}

}  // namespace bm
