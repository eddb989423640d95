// Atlas packing: rectangle placement, edge extrusion, page composition and the manifest.
#include "tools/atlas_pack.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_rect_pack.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <system_error>

namespace bm {

namespace fs = std::filesystem;

namespace {

// Turns separate sprite images into atlas pages plus an atlas.json manifest that says where each
// sprite lies. RunAtlasTool reads arguments and list files into inputs; BuildAtlas checks names
// and header sizes, has PackRects choose a page and position for each rectangle, then composes,
// writes and lists the pages. Composing a page decodes each sprite, bleeds colour into its
// transparent pixels and copies it with its edges repeated into the padding. The order matters:
// all sizes are known before packing, page names are fixed before the parallel writers start, and
// stale pages go only once the new manifest is in place.
constexpr const char* kWhite = "white";
// The message for a reserved sprite name spells this size out as 8x8, so the two must change
// together.
constexpr int kWhiteSide = 8;
// Used when the atlas as a whole is PNG (jpegQuality 0) but some groups still ask for JPEG pages.
constexpr int kDefaultJpegQuality = 88;

std::string PathText(const fs::path& p) { return p.string(); }

// The limit itself still packs: only a side strictly above it gets a page of its own. PackRects
// and the page writer must agree on this test, since such a page has no padding to extrude into.
bool IsOwnPage(const AtlasRect& r, const AtlasPackOptions& o) { return r.w > o.ownPageAbove || r.h > o.ownPageAbove; }

}  // namespace

// Fills in page, x and y of each rect and returns the page sizes, trimmed to what is used. The
// caller's vector is reordered. Shared pages come first, filled group by group; oversized and
// alone rects get the page numbers after them.
std::vector<AtlasPageSize> PackRects(std::vector<AtlasRect>& rects, const AtlasPackOptions& options) {
  // The loop below relies on each group being contiguous. Sorting by name within it also makes the
  // layout independent of the order in which files were given.
  std::sort(rects.begin(), rects.end(), [](const AtlasRect& a, const AtlasRect& b) {
    return a.group != b.group ? a.group < b.group : a.name < b.name;
  });
  const int pad = options.padding;
  const int side = options.maxPage;
  std::vector<AtlasPageSize> pages;
  // One node per pixel of page width lets stb_rect_pack work with exact widths instead of rounding
  // them up.
  std::vector<stbrp_node> nodes(static_cast<size_t>(side));

  // Places what it can of `which` (indices into rects) on one empty page, as page number `page`;
  // returns the indices left over, in the order given.
  auto packPage = [&](const std::vector<size_t>& which, int page, AtlasPageSize& used) {
    std::vector<stbrp_rect> packing(which.size());
    for (size_t k = 0; k < which.size(); ++k) {
      const AtlasRect& r = rects[which[k]];
      packing[k] = stbrp_rect{};
      // The id leads from a packed result back to its place in `which`, and through that to the
      // rect.
      packing[k].id = static_cast<int>(k);
      // Padding is reserved on both sides. With padding 2, a 30x10 sprite asks for 34x14; placed
      // at p.x = 34, its own pixels start at x = 36.
      packing[k].w = r.w + 2 * pad;
      packing[k].h = r.h + 2 * pad;
    }
    stbrp_context context;
    stbrp_init_target(&context, side, side, nodes.data(), side);
    stbrp_pack_rects(&context, packing.data(), static_cast<int>(packing.size()));
    used = {};
    std::vector<size_t> left;
    for (const stbrp_rect& p : packing) {
      AtlasRect& r = rects[which[static_cast<size_t>(p.id)]];
      if (!p.was_packed) {
        left.push_back(which[static_cast<size_t>(p.id)]);
        // Clears the number a previous try may have given; BuildAtlas reports any rect that still
        // has a negative page at the end.
        r.page = -1;
        continue;
      }
      r.page = page;
      r.x = p.x + pad;
      r.y = p.y + pad;
      // The extent includes the right and bottom padding, so the trimmed page keeps room for the
      // extruded edges there.
      used.w = std::max(used.w, p.x + p.w);
      used.h = std::max(used.h, p.y + p.h);
    }
    // Ascending indices are group and name order, which keeps the next page's input repeatable.
    std::sort(left.begin(), left.end());
    return left;
  };

  // The open page is not in `pages` yet, so its number is pages.size(). Nothing else may be pushed
  // before it is closed, or the page numbers already stored in its rects would be wrong.
  std::vector<size_t> open;  // what the last, still open page holds
  AtlasPageSize openUsed;
  for (size_t first = 0; first < rects.size();) {
    size_t last = first;
    std::vector<size_t> group;
    while (last < rects.size() && rects[last].group == rects[first].group) {
      rects[last].page = -1;
      // Oversized and alone rects are left for the last loop, which gives them their own pages.
      if (!IsOwnPage(rects[last], options) && !rects[last].alone) group.push_back(last);
      ++last;
    }
    first = last;
    // A group made up only of oversized or alone rects needs no shared page and leaves the open
    // one untouched.
    if (group.empty()) continue;
    const int page = static_cast<int>(pages.size());
    // Read from the first packed rect and applied to the whole group.
    const bool apart = rects[group.front()].apart;
    if (!open.empty() && apart) {  // an apart group shares no page: close the open one as it is
      pages.push_back(openUsed);
      open.clear();
    }
    if (!open.empty()) {
      std::vector<size_t> both = open;
      both.insert(both.end(), group.begin(), group.end());
      AtlasPageSize used;
      // This repacks the open page from scratch together with the new group, so sprites already on
      // it may move.
      if (packPage(both, page, used).empty()) {  // the whole group joins the open page
        open = std::move(both);
        openUsed = used;
        continue;
      }
      // The failed try overwrote the positions of the open page's rects. Packing the same list
      // again on an empty page gives the earlier layout back.
      packPage(open, page, openUsed);  // as it was before the try
      pages.push_back(openUsed);
      open.clear();
    }
    std::vector<size_t> pending = std::move(group);
    // Spreads a group over as many pages as it needs. If ten rects are pending and six fit, those
    // six close a page and the other four are packed next; the last page stays open for the
    // following group.
    for (;;) {
      const int at = static_cast<int>(pages.size());
      AtlasPageSize used;
      std::vector<size_t> left = packPage(pending, at, used);
      // Every rect fits an empty page (ownPageAbove + padding < maxPage), so each round places some.
      if (left.size() == pending.size()) break;
      if (left.empty()) {
        open = std::move(pending);
        openUsed = used;
        break;
      }
      pages.push_back(used);
      pending = std::move(left);
    }
    if (apart && !open.empty()) {  // nor does a later group join its last page
      pages.push_back(openUsed);
      open.clear();
    }
  }
  if (!open.empty()) pages.push_back(openUsed);

  // Own pages are numbered on from the shared ones: after three shared pages the first is page 3.
  // The page is exactly the sprite's size, so the position is 0,0 without padding.
  for (AtlasRect& r : rects) {
    if (!IsOwnPage(r, options) && !r.alone) continue;
    r.page = static_cast<int>(pages.size());
    r.x = 0;
    r.y = 0;
    pages.push_back({r.w, r.h});
  }
  return pages;
}

// Copies src to x, y and repeats its border pixels outward by `extrude`, so filtered sampling at a
// sprite's edge meets its own colour rather than a neighbour's. For a source 4 wide at x = 10 with
// extrude 2, columns 8 to 15 are written: 8 and 9 repeat source column 0, 14 and 15 repeat column
// 3. Parts outside the page are cut off.
void BlitExtruded(RgbaImage& page, const RgbaImage& src, int x, int y, int extrude) {
  if (src.w <= 0 || src.h <= 0) return;
  const int x0 = std::max(0, x - extrude), x1 = std::min(page.w, x + src.w + extrude);
  const int y0 = std::max(0, y - extrude), y1 = std::min(page.h, y + src.h + extrude);
  for (int py = y0; py < y1; ++py) {
    const int sy = std::clamp(py - y, 0, src.h - 1);
    for (int px = x0; px < x1; ++px) {
      const int sx = std::clamp(px - x, 0, src.w - 1);
      const size_t s = (static_cast<size_t>(sy) * static_cast<size_t>(src.w) + static_cast<size_t>(sx)) * 4;
      const size_t d = (static_cast<size_t>(py) * static_cast<size_t>(page.w) + static_cast<size_t>(px)) * 4;
      // All four channels replace what was on the page; nothing is blended.
      std::copy_n(src.pixels.begin() + static_cast<std::ptrdiff_t>(s), 4,
                  page.pixels.begin() + static_cast<std::ptrdiff_t>(d));
    }
  }
}

// Gives fully transparent pixels the average colour of their coloured neighbours, one ring per
// pass, and leaves alpha at 0. Texture filtering mixes in the colour of transparent pixels too, so
// without this a sprite's outline could pick up a dark or foreign fringe.
void BleedColour(RgbaImage& image, int passes) {
  const int w = image.w, h = image.h;
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint8_t> known(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < known.size(); ++i) known[i] = image.pixels[i * 4 + 3] > 0;
  // Newly filled pixels are marked here and become sources only in the next pass. Reading them at
  // once would smear colour along the scan direction.
  std::vector<std::uint8_t> next = known;
  for (int pass = 0; pass < passes; ++pass) {
    bool changed = false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        if (known[i]) continue;
        unsigned sum[3] = {0, 0, 0}, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const size_t j = static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx);
            if (!known[j]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += image.pixels[j * 4 + static_cast<size_t>(c)];
            ++n;
          }
        // No coloured neighbour yet: a later pass may reach this pixel.
        if (n == 0) continue;
        // Integer average: two neighbours with red 200 and 101 give 301 / 2 = 150.
        for (int c = 0; c < 3; ++c) image.pixels[i * 4 + static_cast<size_t>(c)] = static_cast<std::uint8_t>(sum[c] / n);
        next[i] = 1;
        changed = true;
      }
    // A fully opaque or fully transparent image ends here in the first pass.
    if (!changed) break;
    known = next;
  }
}

namespace {

// A checked input file. The group is an index into BuildAtlas's list of names; whether it is a
// JPEG group is kept per group, not here.
struct Input {
  std::string name;
  fs::path file;  // empty for the built-in white
  int group = 0;
  bool alone = false;
};

// Decodes a file to RGBA and bleeds its colours. On failure `out` is left as it was and `error`
// names the file.
bool ReadPng(const fs::path& file, RgbaImage& out, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb deliver RGBA whatever the file holds; `channels` receives the file's own
  // count. The buffer belongs to stb until it is freed after the copy.
  stbi_uc* data = stbi_load(PathText(file).c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = PathText(file) + ": cannot read image: " + (why ? why : "unknown reason");
    return false;
  }
  out.w = w;
  out.h = h;
  out.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  BleedColour(out);
  return true;
}

// RemoveStalePages recognises this pattern by prefix, number and extension, so a change here must
// be made there as well.
std::string PageName(size_t page) { return "atlas_" + std::to_string(page) + ".png"; }

// A JPEG page holding one sprite is named after it, so a map's ground can be found (and fetched) by name.
std::string JpegPageName(size_t page, const std::vector<AtlasRect>& rects) {
  const AtlasRect* only = nullptr;
  for (const AtlasRect& r : rects) {
    if (r.page != static_cast<int>(page)) continue;
    // A second sprite on the page means no single name fits, so the page keeps its number.
    if (only) return "atlas_" + std::to_string(page) + ".jpg";
    only = &r;
  }
  return (only ? only->name : "atlas_" + std::to_string(page)) + ".jpg";
}

// JPEG has no transparency: pixels are laid on black, as an opaque page shows them.
std::vector<std::uint8_t> OpaqueRgb(const RgbaImage& img) {
  std::vector<std::uint8_t> rgb(static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 3);
  // The source steps by four bytes and the target by three. Each channel is scaled by alpha: 200
  // at alpha 51 becomes 200 * 51 / 255 = 40.
  for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3)
    for (int c = 0; c < 3; ++c) rgb[j + c] = static_cast<std::uint8_t>(img.pixels[i + c] * img.pixels[i + 3] / 255);
  return rgb;
}

RgbaImage WhiteImage() {
  RgbaImage img;
  img.w = img.h = kWhiteSide;
  img.pixels.assign(static_cast<size_t>(kWhiteSide * kWhiteSide * 4), 255);
  return img;
}

// Removes pages an earlier build left ("atlas_<n>.png" or ".jpg" that the new manifest does not name).
void RemoveStalePages(const fs::path& outDir, const std::vector<std::string>& pageNames) {
  std::error_code ec;
  for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The prefix takes 6 characters and the extension 4, so a longer name has at least one between
    // them. "atlas_12.png" has 12 characters and yields the digits "12".
    if (name.size() <= 10 || name.rfind("atlas_", 0) != 0) continue;
    const std::string ext = name.substr(name.size() - 4);
    if (ext != ".png" && ext != ".jpg") continue;
    const std::string digits = name.substr(6, name.size() - 10);
    size_t n = 0;
    auto [end_ptr, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole middle part must be a number, so a file such as "atlas_map.png" is kept.
    if (err != std::errc() || end_ptr != digits.data() + digits.size()) continue;
    if (std::find(pageNames.begin(), pageNames.end(), name) == pageNames.end()) {
      // A separate error code, because the loop stops on `ec`: one file that cannot be removed
      // must not end the sweep.
      std::error_code rm;
      fs::remove(it->path(), rm);
    }
  }
}

}  // namespace

// Convenience form for plain paths: all of them join the unnamed group and none is alone.
bool BuildAtlas(const std::vector<fs::path>& pngs, const fs::path& outDir, double scale, std::string& error,
                const AtlasPackOptions& options) {
  std::vector<AtlasInput> inputs;
  inputs.reserve(pngs.size());
  for (const fs::path& p : pngs) inputs.push_back({p, "", false});
  return BuildAtlas(inputs, outDir, scale, error, options);
}

// Returns false with `error` set at the first problem. Input names, image headers and packing are
// all checked before the output folder is created.
bool BuildAtlas(const std::vector<AtlasInput>& files, const fs::path& outDir, double scale, std::string& error,
                const AtlasPackOptions& options) {
  error.clear();
  // Written as a negated comparison so that NaN is refused too; isfinite refuses infinity.
  if (!(scale > 0) || !std::isfinite(scale)) {
    error = "scale must be a number above 0";
    return false;
  }
  // 0 passes and selects PNG as the general format; 1 to 100 makes every page a JPEG.
  if (options.jpegQuality < 0 || options.jpegQuality > 100) {
    error = "JPEG quality must be 1 to 100";
    return false;
  }
  const bool jpeg = options.jpegQuality > 0;
  std::vector<Input> inputs;
  inputs.reserve(files.size() + 1);
  std::vector<std::string> groups;  // in order of first appearance
  std::set<int> jpegGroups;          // groups of opaque pictures
  for (const AtlasInput& in : files) {
    // Numbers groups by first appearance. PackRects sorts by this number, so the order of groups
    // in the input decides the order of the shared pages.
    auto found = std::find(groups.begin(), groups.end(), in.group);
    if (found == groups.end()) found = groups.insert(groups.end(), in.group);
    inputs.push_back({in.file.stem().string(), in.file, static_cast<int>(found - groups.begin()), in.alone});
    // One file marked as JPEG is enough to make its whole group a JPEG group.
    if (in.jpeg) jpegGroups.insert(static_cast<int>(found - groups.begin()));
  }
  // Brings equal names next to each other for the duplicate check. Names are file stems, so a.png
  // in two folders collides; the path as second key makes the message name them in a fixed order.
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    return a.name != b.name ? a.name < b.name : a.file < b.file;
  });
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].name == kWhite) {
      error = PathText(inputs[i].file) + ": sprite name \"white\" is reserved for the built-in 8x8 white";
      return false;
    }
    if (i > 0 && inputs[i].name == inputs[i - 1].name) {
      error = "duplicate sprite name \"" + inputs[i].name + "\": " + PathText(inputs[i - 1].file) + " and " +
              PathText(inputs[i].file);
      return false;
    }
  }

  // Sizes first (header only), so a bad or oversized file is refused before anything is written.
  std::vector<AtlasRect> rects;
  // Holds pointers into `inputs`, which must not grow or be reordered from here on.
  std::map<std::string, const Input*> byName;
  for (const Input& in : inputs) {
    int w = 0, h = 0, channels = 0;
    if (!stbi_info(PathText(in.file).c_str(), &w, &h, &channels)) {
      const char* why = stbi_failure_reason();
      std::error_code ec;
      error = PathText(in.file) + ": cannot read image: " +
              (!fs::exists(in.file, ec) ? std::string("no such file") : std::string(why ? why : "unknown reason"));
      return false;
    }
    if (w > options.maxSide || h > options.maxSide) {
      error = PathText(in.file) + ": image is " + std::to_string(w) + "x" + std::to_string(h) +
              ", larger than " + std::to_string(options.maxSide) + " on a side";
      return false;
    }
    AtlasRect rect{in.name, w, h};
    rect.group = in.group;
    rect.alone = in.alone;
    rect.apart = jpegGroups.count(in.group) > 0;  // a JPEG page holds nothing else
    rects.push_back(rect);
    byName[in.name] = &in;
  }
  if (!jpeg) rects.push_back({kWhite, kWhiteSide, kWhiteSide});  // group 0: the first group's page, where shapes batch with it

  const std::vector<AtlasPageSize> pages = PackRects(rects, options);
  for (const AtlasRect& r : rects) {
    if (r.page < 0) {
      error = "sprite \"" + r.name + "\" did not fit on a page";
      return false;
    }
  }

  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) {
    error = PathText(outDir) + ": cannot create the folder: " + ec.message();
    return false;
  }

  nlohmann::json manifest;
  manifest["pages"] = nlohmann::json::array();
  // A page is a JPEG when the whole atlas is, or when everything on it is an opaque group's.
  std::vector<bool> jpegPage(pages.size(), jpeg);
  // Skipped when the whole atlas is JPEG, as the flags already start out true.
  for (size_t page = 0; page < pages.size() && !jpeg; ++page) {
    bool any = false, all = true;
    for (const AtlasRect& r : rects) {
      if (r.page != static_cast<int>(page)) continue;
      any = true;
      // The built-in white or a single sprite from another group keeps the page a PNG.
      all = all && r.name != kWhite && jpegGroups.count(r.group) > 0;
    }
    // An empty page would leave `all` true, hence the test for `any`.
    jpegPage[page] = any && all;
  }
  const int quality = options.jpegQuality > 0 ? options.jpegQuality : kDefaultJpegQuality;
  std::vector<std::string> pageNames;
  for (size_t page = 0; page < pages.size(); ++page) pageNames.push_back(jpegPage[page] ? JpegPageName(page, rects) : PageName(page));
  // Composes and writes one page; returns an error line, empty on success.
  auto writePage = [&](size_t page) -> std::string {
    // Several calls run at once: each builds its own image and only reads the rects, sizes and
    // names shared with the others.
    RgbaImage img;
    img.w = pages[page].w;
    img.h = pages[page].h;
    // Starts as transparent black, which stays wherever no sprite or extruded edge lands.
    img.pixels.assign(static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 4, 0);
    for (const AtlasRect& r : rects) {
      if (r.page != static_cast<int>(page)) continue;
      RgbaImage src;
      std::string why;
      // The white has no entry in byName, so it must be caught before the lookup, which throws for
      // an unknown name.
      if (r.name == kWhite) {
        src = WhiteImage();
      } else if (!ReadPng(byName.at(r.name)->file, src, why)) {
        return why;
      }
      // The position was reserved from the header's size; different decoded dimensions would not
      // match the place reserved or the manifest.
      if (src.w != r.w || src.h != r.h) return PathText(byName.at(r.name)->file) + ": image changed size while packing";
      const bool own = r.alone || IsOwnPage(r, options);
      BlitExtruded(img, src, r.x, r.y, own ? 0 : options.padding);
    }
    const fs::path pagePath = outDir / pageNames[page];
    // The temporary buffer from OpaqueRgb lives until the end of this statement, which covers the
    // write.
    const bool written = jpegPage[page] ? stbi_write_jpg(PathText(pagePath).c_str(), img.w, img.h, 3, OpaqueRgb(img).data(),
                                                         quality) != 0
                              : stbi_write_png(PathText(pagePath).c_str(), img.w, img.h, 4, img.pixels.data(), img.w * 4) != 0;
    if (!written) return PathText(pagePath) + ": cannot write the page";
    return {};
  };
  // PNG compression dominates (a map ground page is 2732x2048), so pages are written a few at a time
  // in parallel; the first error in page order is the one reported.
  constexpr size_t kParallelPages = 4;
  // Ten pages go out as 0 to 3, 4 to 7 and 8 to 9. A failure lets its batch finish and stops the
  // later ones; pages already written stay on disk.
  for (size_t first = 0; first < pages.size(); first += kParallelPages) {
    std::vector<std::future<std::string>> jobs;
    for (size_t page = first; page < std::min(pages.size(), first + kParallelPages); ++page)
      jobs.push_back(std::async(std::launch::async, writePage, page));
    // Each job is waited for even after an error, because the jobs use this function's locals by
    // reference.
    for (auto& job : jobs) {
      std::string why = job.get();
      if (!why.empty() && error.empty()) error = std::move(why);
    }
    if (!error.empty()) return false;
  }
  for (const std::string& name : pageNames) manifest["pages"].push_back(name);
  // The groups packed on each page, so a platform that fetches pages as needed knows which a screen uses.
  nlohmann::json& pageGroups = manifest["pageGroups"] = nlohmann::json::array();
  for (size_t page = 0; page < pages.size(); ++page) {
    std::vector<std::string> names;
    for (const AtlasRect& r : rects) {
      if (r.page != static_cast<int>(page)) continue;
      const size_t gi = static_cast<size_t>(r.group);
      // Without input files `groups` is empty while the white still sits in group 0; it is then
      // listed under the unnamed group.
      const std::string g = gi < groups.size() ? groups[gi] : std::string();
      if (std::find(names.begin(), names.end(), g) == names.end()) names.push_back(g);
    }
    // Rects follow group numbers, so the names are sorted to make the list independent of input
    // order.
    std::sort(names.begin(), names.end());
    pageGroups.push_back(names);
  }

  // Writes 2.0 as the integer 2 and leaves 1.5 as it is. The upper bound keeps the cast within
  // range.
  if (scale == std::floor(scale) && scale < 1e9) {
    manifest["scale"] = static_cast<long long>(scale);
  } else {
    manifest["scale"] = scale;
  }
  nlohmann::json& sprites = manifest["sprites"] = nlohmann::json::object();
  // Coordinates are those of the sprite's own pixels; the padding around them is not included.
  for (const AtlasRect& r : rects) sprites[r.name] = {{"page", r.page}, {"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};

  const fs::path target = outDir / "atlas.json";
  // The manifest is written beside its final name and then renamed over it, so a reader of
  // atlas.json does not meet a half-written file.
  const fs::path temp = outDir / "atlas.json.tmp";
  {
    // The enclosing block closes the stream before the rename. Flushing first brings a write
    // failure, such as a full disk, into the state tested below.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << manifest.dump(1) << '\n';
    out.flush();
    if (!out) {
      error = PathText(temp) + ": cannot write the manifest";
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    error = PathText(target) + ": cannot write the manifest: " + ec.message();
    return false;
  }
  // Only now does atlas.json name the new pages; removing old ones earlier would break the
  // previous manifest if a later step failed.
  RemoveStalePages(outDir, pageNames);
  return true;
}

namespace {

// Reads a list file into out; "@group NAME [alone]" lines set the group of the files after them.
bool ReadList(const fs::path& list, std::vector<AtlasInput>& out, std::string& error) {
  // Binary mode keeps carriage returns on every platform, and the trimming below removes them.
  // Entries are appended to `out`, so several lists add up.
  std::ifstream in(list, std::ios::binary);
  if (!in) {
    error = PathText(list) + ": cannot open the list file";
    return false;
  }
  // These settings start afresh for each list file: files before the first directive belong to the
  // unnamed group.
  std::string line, group;
  bool alone = false, jpeg = false;
  for (int number = 1; std::getline(in, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Blank lines are skipped but still counted, which keeps the number in an error message right.
    if (start == std::string::npos) continue;
    if (line[start] == '@') {
      std::istringstream words(line.substr(start));
      std::string directive, name, flag, extra, more;
      // Reads one word more than a directive may have, so a surplus word is noticed and refused.
      words >> directive >> name >> flag >> extra >> more;
      // For "@group ground jpeg" the word lands in `flag` and `extra` is empty; the swap puts it
      // where the checks below expect it.
      if (flag == "jpeg" && extra.empty()) std::swap(flag, extra);  // "@group NAME jpeg"
      const bool flagOk = flag.empty() || flag == "alone";
      const bool extraOk = extra.empty() || extra == "jpeg";
      if (directive != "@group" || name.empty() || !flagOk || !extraOk || !more.empty()) {
        error = PathText(list) + ":" + std::to_string(number) +
                ": expected \"@group NAME\", \"@group NAME alone\" (either may end with \"jpeg\")";
        return false;
      }
      group = name;
      // Both flags are set anew by each directive, so nothing carries over from the previous
      // group.
      alone = flag == "alone";
      jpeg = extra == "jpeg";
      continue;
    }
    // Takes the rest of the line whole, so a path may contain spaces.
    fs::path p = line.substr(start);
    // Relative entries are taken from the list file's own folder, not the working directory.
    if (p.is_relative()) p = list.parent_path() / p;
    out.push_back({std::move(p), group, alone, jpeg});
  }
  return true;
}

}  // namespace

// Returns 0 on success and 2 for a bad argument, an unreadable list or a failed build, with one
// line on `err`.
int RunAtlasTool(const std::vector<std::string>& args, std::ostream& err) {
  const char* usage = "usage: brakmoor-atlas --out DIR [--scale S] [--jpeg QUALITY] [--list FILE] [IN.png...]";
  fs::path outDir;
  double scale = 1;
  AtlasPackOptions options;
  std::vector<AtlasInput> inputs;
  std::string error;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--out" || a == "--scale" || a == "--list" || a == "--jpeg") {
      if (!hasValue) {
        err << "brakmoor-atlas: " << a << " needs a value; " << usage << "\n";
        return 2;
      }
      // The next argument is taken as the value whatever it looks like, and the index moves past
      // it.
      const std::string& v = args[++i];
      if (a == "--out") {
        outDir = v;
      } else if (a == "--jpeg") {
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), options.jpegQuality);
        // The whole text must be a number, so "80x" is refused. So is 0, which BuildAtlas itself
        // would take as PNG.
        if (ec != std::errc() || end != v.data() + v.size() || options.jpegQuality < 1 || options.jpegQuality > 100) {
          err << "brakmoor-atlas: --jpeg expects a quality from 1 to 100, got \"" << v << "\"\n";
          return 2;
        }
      } else if (a == "--scale") {
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), scale);
        // from_chars also accepts "inf" and "nan", which the last two tests turn away.
        if (ec != std::errc() || end != v.data() + v.size() || !(scale > 0) || !std::isfinite(scale)) {
          err << "brakmoor-atlas: --scale expects a number above 0, got \"" << v << "\"\n";
          return 2;
        }
      } else if (!ReadList(v, inputs, error)) {
        err << "brakmoor-atlas: " << error << "\n";
        return 2;
      }
    } else if (a.rfind("--", 0) == 0) {
      err << "brakmoor-atlas: unknown option " << a << "; " << usage << "\n";
      return 2;
    } else {
      // A plain argument is an image in the unnamed group, added in order with the entries of any
      // list.
      inputs.push_back({a, "", false});
    }
  }
  if (outDir.empty()) {
    err << "brakmoor-atlas: --out is required; " << usage << "\n";
    return 2;
  }
  // An empty input list is accepted: a PNG atlas then holds just the built-in white.
  if (!BuildAtlas(inputs, outDir, scale, error, options)) {
    err << "brakmoor-atlas: " << error << "\n";
    return 2;
  }
  return 0;
}

}  // namespace bm
