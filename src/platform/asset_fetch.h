// AssetFetch: art and sound files that may arrive after the game starts (a browser fetches them as needed).
//
// Paths are relative to the asset folder ("hd/atlas_3.png", "grounds/map_ground_03.jpg", "sounds/coin.ogg").
// On the desktop every built file is already there; the browser's platform fetches what is asked for into
// the page's file system and reports its progress. Nothing here blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bm {

struct FetchProgress {
  uint64_t bytesDone = 0, bytesTotal = 0;
  bool ready = false;   // every file asked about is in the asset folder
  bool failed = false;  // at least one cannot arrive; `error` names it and says why
  std::string error;
};

class AssetFetch {
 public:
  virtual ~AssetFetch() = default;
  // Starts fetching those of `files` not yet present (again for one that failed); returns at once.
  virtual void Request(const std::vector<std::string>& files) = 0;
  // Where these files stand; an empty list is ready.
  virtual FetchProgress Progress(const std::vector<std::string>& files) const = 0;
};

// The platform's fetcher: the local one (every file present, ready at once) until another is set.
AssetFetch& Assets();
void SetAssetFetch(std::unique_ptr<AssetFetch> fetch);
std::unique_ptr<AssetFetch> MakeLocalAssetFetch();

// Screens at least this many pixels tall draw from the sharper atlas set (twice the reference size).
inline constexpr float kSharpAtlasFromHeight = 720;
inline bool SharpSetFor(float screenHeight) { return screenHeight >= kSharpAtlasFromHeight; }

// Which files each moment needs, read from the built atlas manifests (the set a screen `tall` enough uses):
// the title screen's first frame; everything a battle draws and plays apart from any map's ground; one
// map's own ground. Paths as above.
std::vector<std::string> AssetsForTitle(bool tall);
std::vector<std::string> AssetsForBattles(bool tall);
std::vector<std::string> AssetsForMap(int map);

}  // namespace bm
