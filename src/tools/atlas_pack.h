// brakmoor-atlas: packs rasterised sprites into atlas pages plus the atlas.json manifest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace bm {

struct AtlasPackOptions {
  int maxPage = 2048;       // a shared page is at most this many pixels on a side
  int padding = 2;          // pixels around each sprite on a shared page, filled with its edge pixels
  int ownPageAbove = 2040;  // a sprite wider or taller than this (a map ground) gets a page of its own
  int maxSide = 4096;       // larger inputs are refused
  // Above 0: pages are opaque JPEGs of this quality (1-100), each named after its sprite when it holds
  // one ("map_ground_03.jpg"), and no built-in "white" is added. For pictures without transparency.
  int jpegQuality = 0;
};

// One picture to place. PackRects fills page/x/y (the sprite's own pixels, padding excluded).
// Rects of one group (sprites drawn together) share pages; see PackRects.
struct AtlasRect {
  std::string name;
  int w = 0, h = 0;
  int page = -1, x = 0, y = 0;
  int group = 0;       // groups are packed in ascending order
  bool alone = false;  // a page of its own, whatever its size (map grounds: opaque pages draw unblended)
  bool apart = false;  // the group shares its pages with no other group (opaque groups, written as JPEG)
};

struct AtlasPageSize {
  int w = 0, h = 0;
};

// Sorts rects by group, then name, and places them: shared pages first (each shrunk to the area it
// uses), then one page per oversized or lone rect in group and name order. A group starts on a fresh
// page unless it fits wholly, together with what is already there, on the previous group's last
// page; so a group that fits one page is never split over two. Rects must fit maxSide; names must
// be unique.
std::vector<AtlasPageSize> PackRects(std::vector<AtlasRect>& rects, const AtlasPackOptions& options = {});

struct RgbaImage {
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels;  // w * h * 4, rows top to bottom
};

// Copies src into page at (x, y) and repeats its edge pixels `extrude` pixels outwards, so
// filtered sampling at the sprite's border never picks up a neighbour. Clipped to the page.
void BlitExtruded(RgbaImage& page, const RgbaImage& src, int x, int y, int extrude);

// Gives fully transparent pixels the average colour of their visible neighbours, `passes` pixels
// deep (alpha stays 0), so filtering at an edge blends towards the edge's own colour, not black.
void BleedColour(RgbaImage& image, int passes = 4);

// One input file and the page group it is packed with ("" for the first, default group).
struct AtlasInput {
  std::filesystem::path file;
  std::string group;
  bool alone = false;
  bool jpeg = false;  // opaque pictures: a page holding only such groups is written as a JPEG
};

// Packs the PNG files (sprite name = file stem) plus the built-in 8x8 "white" into
// outDir/atlas_<n>.png and outDir/atlas.json (which also lists the groups packed on each page). On failure returns false with one line in error
// naming the file and the reason; atlas.json is written last, so a failed run leaves no manifest
// that points at half-written pages.
// Groups are packed in the order they first appear in `inputs`; "white" joins the first group.
bool BuildAtlas(const std::vector<AtlasInput>& inputs, const std::filesystem::path& outDir, double scale,
                std::string& error, const AtlasPackOptions& options = {});
// The same with every file in one group.
bool BuildAtlas(const std::vector<std::filesystem::path>& pngs, const std::filesystem::path& outDir, double scale,
                std::string& error, const AtlasPackOptions& options = {});

// The command line: `--out DIR [--scale S] [--jpeg QUALITY] [--list FILE] [IN.png...]`. In a list file a line
// "@group NAME" puts the files after it in page group NAME, "@group NAME alone" gives each of
// them a page of its own, and a last word "jpeg" marks the group's pictures opaque: a page that holds
// nothing else is written as a JPEG (of --jpeg's quality, 88 by default). Returns 0 on success, 2 with one line on err for bad arguments or bad inputs.
int RunAtlasTool(const std::vector<std::string>& args, std::ostream& err);

}  // namespace bm
