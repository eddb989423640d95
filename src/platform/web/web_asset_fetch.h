// WebAssetFetch: the browser's AssetFetch, over the page's fetcher (asset_fetch.js) that fills /assets as files arrive.
#pragma once

#include <memory>

#include "platform/asset_fetch.h"

namespace bm {

// Fetches assets/<path> beside the page into the page's file system; a failed file is tried again on the next
// Request. Only in the browser build.
std::unique_ptr<AssetFetch> MakeWebAssetFetch();

}  // namespace bm
