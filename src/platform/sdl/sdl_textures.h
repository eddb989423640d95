// SdlTextures: the sprite atlas and its pages as drawing-device textures, each page loaded on first use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/sdl/draw_device.h"
#include "platform/sprite_atlas.h"

namespace bm {

// A picture ready to draw: its texture and texture coordinates (0..1), plus its world size.
struct SpriteRegion {
  DeviceTexture* texture = nullptr;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float worldWidth = 0, worldHeight = 0;
  explicit operator bool() const { return texture != nullptr; }
};

// Screens at least this many pixels tall draw from the sharper atlas set (twice the reference size).
inline constexpr float kSharpAtlasFromHeight = 720;

// The atlas manifest for a screen this tall: assetDir/hd/atlas.json on a tall screen when it was
// built, else assetDir/atlas.json (pictures at the reference size, as the 854x480 screen draws them).
std::filesystem::path AtlasManifestFor(float screenHeight, const std::filesystem::path& assetDir);

class SdlTextures {
 public:
  // Textures are made on `device`, which must outlive this object.
  explicit SdlTextures(DrawDevice& device);
  ~SdlTextures();
  SdlTextures(const SdlTextures&) = delete;
  SdlTextures& operator=(const SdlTextures&) = delete;

  // Uses this manifest instead of AssetDir()/atlas.json; takes effect at the next look-up.
  void SetAtlasPath(std::filesystem::path manifest);
  // Picks the atlas set for the screen's height (unless a manifest was set); true when it changed,
  // so regions looked up before are stale. Crossing the height reloads the pages once.
  bool ChooseSetFor(float screenHeight);

  // The atlas, read on the first call; nullptr when there is none (logged once).
  const SpriteAtlas* atlas();
  // A named picture; empty when the atlas, the name or its page is missing (each logged once).
  SpriteRegion Find(std::string_view name);
  SpriteRegion Region(const AtlasSprite& sprite);
  // The middle of the atlas's "white" picture, or a 1x1 white texture without an atlas:
  // flat shapes and particles draw from it so they share the sprites' batch.
  const SpriteRegion& White();
  // True for a loaded page without a single transparent pixel (map grounds): it may be drawn unblended.
  bool IsOpaque(const DeviceTexture* texture) const {
    for (const DeviceTexture* t : opaque_)
      if (t == texture) return true;
    return false;
  }

 private:
  struct Page {
    DeviceTexture* texture = nullptr;
    int width = 0, height = 0;
    bool tried = false;
    bool absentLogged = false;  // the file was not there (yet): looked for again at the next draw
  };
  Page* LoadPage(int index);

  DrawDevice& device_;
  std::filesystem::path manifest_;
  bool atlasTried_ = false;
  bool setChosen_ = false, tall_ = false, manifestGiven_ = false;
  void Unload();
  std::optional<SpriteAtlas> atlas_;
  std::vector<Page> pages_;
  std::vector<const DeviceTexture*> opaque_;
  SpriteRegion white_;
  bool whiteReady_ = false;
  DeviceTexture* plainWhite_ = nullptr;
  std::unordered_set<std::string> missingLogged_;
};

}  // namespace bm
