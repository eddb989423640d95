// Tests for brakmoor-atlas: placement, page composition with extruded edges, the manifest and refusals.
#include "tools/atlas_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/atlas_fixture.h"

namespace bm {
namespace {

using testing::AtlasTempDir;
using testing::Rgba;
namespace fs = std::filesystem;

using AtlasPackTest = AtlasTempDir;

// Packs the same rects twice, once in list order and once shuffled, then checks bounds, gaps and
// page sizes on the first result and compares the second with it. PackRects writes page, x and y
// into the vector it is given, so the checks read rects itself after the call.
TEST(AtlasPackRects, PlacesEveryRectWithoutOverlapOnBoundedPages) {
  AtlasPackOptions options;
  // The random sides run from 1 to 100 and so never exceed ownPageAbove, which puts those 60 rects
  // on shared pages. "wide" (150) and "tall" (300) do exceed it; 300 is also over maxPage but
  // still within maxSide.
  options.maxPage = 256;
  options.ownPageAbove = 100;
  options.maxSide = 400;
  std::vector<AtlasRect> rects;
  // The fixed seed makes a failure repeatable with the same standard library. Another library may
  // draw other sizes, because the standard does not fix the algorithm of uniform_int_distribution,
  // so the checks below state rules and not exact positions.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> side(1, 100);
  for (int i = 0; i < 60; ++i) rects.push_back({"r" + std::to_string(i), side(rng), side(rng)});
  rects.push_back({"wide", 150, 30});
  rects.push_back({"tall", 30, 300});

  // The copy has to be taken before the first PackRects call, while the rects are still unplaced.
  std::vector<AtlasRect> shuffled = rects;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  const std::vector<AtlasPageSize> pages = PackRects(rects, options);
  const std::vector<AtlasPageSize> again = PackRects(shuffled, options);

  ASSERT_GE(pages.size(), 4u) << "60 rects of up to 100x100 need more than one 256 page, plus 2 own pages";
  const int pad = options.padding;
  // The map holds pointers into rects, so nothing may add to or reorder that vector from here on.
  std::map<int, std::vector<const AtlasRect*>> byPage;
  int ownPages = 0;
  for (const AtlasRect& r : rects) {
    ASSERT_GE(r.page, 0) << r.name;
    ASSERT_LT(r.page, static_cast<int>(pages.size())) << r.name;
    const AtlasPageSize& page = pages[static_cast<size_t>(r.page)];
    // The comparison is strict: a side of exactly 100 still belongs on a shared page. The two
    // larger rects leave the loop early, since their pages have no padding and would fail the
    // margin checks below.
    if (r.w > options.ownPageAbove || r.h > options.ownPageAbove) {
      ++ownPages;
      EXPECT_EQ(r.x, 0);
      EXPECT_EQ(r.y, 0);
      EXPECT_EQ(page.w, r.w) << r.name;
      EXPECT_EQ(page.h, r.h) << r.name;
      // With five pages, for example, the two own pages must be numbers 3 and 4.
      EXPECT_GE(r.page, static_cast<int>(pages.size()) - 2) << "own pages come after the shared ones";
      continue;
    }
    // The picture and its ring of padding must both lie on the page, so a sprite can start no
    // nearer to the border than pad.
    EXPECT_GE(r.x - pad, 0) << r.name;
    EXPECT_GE(r.y - pad, 0) << r.name;
    EXPECT_LE(r.x + r.w + pad, page.w) << r.name;
    EXPECT_LE(r.y + r.h + pad, page.h) << r.name;
    byPage[r.page].push_back(&r);
  }
  EXPECT_EQ(ownPages, 2);

  for (const auto& [page, list] : byPage) {
    int usedW = 0, usedH = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const AtlasRect& a = *list[i];
      usedW = std::max(usedW, a.x + a.w + pad);
      usedH = std::max(usedH, a.y + a.h + pad);
      // Starting at i + 1 compares each pair once. Two boxes are apart if one ends before the
      // other begins on at least one axis. With a padding of 2, a sprite at x = 2 and 10 wide ends
      // its box at 14, so a neighbour to its right starts at 16 or later.
      for (size_t j = i + 1; j < list.size(); ++j) {
        const AtlasRect& b = *list[j];
        // Padded boxes must not touch: each sprite keeps its own ring of extruded pixels.
        const bool apart = a.x + a.w + pad <= b.x - pad || b.x + b.w + pad <= a.x - pad ||
                           a.y + a.h + pad <= b.y - pad || b.y + b.h + pad <= a.y - pad;
        EXPECT_TRUE(apart) << a.name << " overlaps " << b.name << " on page " << page;
      }
    }
    EXPECT_LE(pages[static_cast<size_t>(page)].w, options.maxPage);
    EXPECT_LE(pages[static_cast<size_t>(page)].h, options.maxPage);
    // usedW is the furthest right edge including padding, so equality means that the page has no
    // spare columns and cuts nothing off.
    EXPECT_EQ(pages[static_cast<size_t>(page)].w, usedW) << "a page is shrunk to the area it uses";
    EXPECT_EQ(pages[static_cast<size_t>(page)].h, usedH);
  }

  // The input order does not matter: both runs sort by name first.
  ASSERT_EQ(again.size(), pages.size());
  // Comparing by index also checks the order the vectors are left in: the shuffled one must come
  // back in the same sequence as rects, or the names differ.
  for (size_t i = 0; i < rects.size(); ++i) {
    EXPECT_EQ(shuffled[i].name, rects[i].name);
    EXPECT_EQ(shuffled[i].page, rects[i].page) << rects[i].name;
    EXPECT_EQ(shuffled[i].x, rects[i].x) << rects[i].name;
    EXPECT_EQ(shuffled[i].y, rects[i].y) << rects[i].name;
  }
}

TEST(AtlasPackRects, GroupsShareAPageOnlyWhenTheyFitWholeAndNeverSplitAGroupThatFitsOne) {
  AtlasPackOptions options;
  // With no padding the sums are exact. Groups 0 and 1 cover 2500 + 1600 and group 2 covers 4 *
  // 1500, together 10100, which is more than the 10000 of a 100 x 100 page. Group 2 alone fits as
  // two columns and two rows, 100 x 60.
  options.maxPage = 100;
  options.padding = 0;
  // No rect here has a side above 90, so page choice depends on the groups and on the alone flag,
  // not on the size rule.
  options.ownPageAbove = 90;
  options.maxSide = 200;
  // Group 0 and 1 fit one page together; group 2 fits a page but not what is left, so it starts a
  // fresh one even though some of it would fit beside the others; group 3 is too big for one page.
  std::vector<AtlasRect> rects;
  auto add = [&](const std::string& name, int w, int h, int group, bool alone = false) {
    AtlasRect r{name, w, h};
    r.group = group;
    r.alone = alone;
    rects.push_back(r);
  };
  add("a0", 50, 50, 0);
  add("b0", 40, 40, 1);
  add("c0", 50, 30, 2);
  add("c1", 50, 30, 2);
  add("c2", 50, 30, 2);
  add("c3", 50, 30, 2);
  // Two of these side by side would need a width of 120 and three stacked a height of 120, so a
  // page takes two and five need three pages.
  for (int i = 0; i < 5; ++i) add("d" + std::to_string(i), 60, 40, 3);
  add("ground", 20, 20, 4, true);
  const std::vector<AtlasPageSize> pages = PackRects(rects, options);
  // Pages are looked up by name because PackRects may change the order of the vector.
  std::map<std::string, int> page;
  for (const AtlasRect& r : rects) page[r.name] = r.page;

  EXPECT_EQ(page["a0"], 0);
  EXPECT_EQ(page["b0"], 0) << "a small group joins the open page";
  for (const char* c : {"c0", "c1", "c2", "c3"}) EXPECT_EQ(page[c], 1) << c << ": the group stays whole on a fresh page";
  // The strip left beside the 100 x 60 block of group 2 could take one of these rects, yet page 1
  // must not appear in the set: a group that is too large starts on a fresh page.
  std::set<int> dPages;
  for (int i = 0; i < 5; ++i) dPages.insert(page["d" + std::to_string(i)]);
  EXPECT_EQ(dPages, (std::set<int>{2, 3, 4})) << "a group larger than a page spills onto pages of its own";
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_EQ(page["ground"], 5) << "a lone rect gets a page of its own, after the shared ones";
  EXPECT_EQ(pages[5].w, 20);
  EXPECT_EQ(rects.back().name, "ground");
}

TEST_F(AtlasPackTest, ListFileGroupsPutEachGroupOnItsPagesAndRefuseBadDirectives) {
  WritePng("png/tank.png", Pattern(30, 30, 1));
  WritePng("png/spark.png", Pattern(30, 30, 2));
  WritePng("png/field.png", Pattern(40, 40, 3));
  // A directive covers the entries after it, up to the next directive. "alone" keeps the field
  // picture off the page that the two small groups share.
  const fs::path list = WriteText("png/inputs.txt", "@group units\ntank.png\n@group fx\nspark.png\n@group grounds alone\nfield.png\n");
  std::ostringstream err;
  ASSERT_EQ(RunAtlasTool({"--out", (dir / "out").string(), "--list", list.string()}, err), 0) << err.str();
  const nlohmann::json manifest = ReadJson(dir / "out" / "atlas.json");
  EXPECT_EQ(manifest["sprites"]["tank"]["page"], 0);
  EXPECT_EQ(manifest["sprites"]["spark"]["page"], 0);
  EXPECT_EQ(manifest["sprites"]["white"]["page"], 0) << "white joins the first group";
  EXPECT_EQ(manifest["sprites"]["field"]["page"], 1);
  EXPECT_EQ(manifest["sprites"]["field"]["x"], 0);
  const RgbaImage field = ReadPng(dir / "out" / "atlas_1.png");
  EXPECT_EQ(field.w, 40) << "a lone page is the picture alone, unpadded";
  EXPECT_EQ(field.pixels, Pattern(40, 40, 3).pixels);
  // The groups of a page are listed by name, so "fx" stands before "units" although the list file
  // has them the other way round.
  EXPECT_EQ(manifest["pageGroups"], nlohmann::json::parse(R"([["fx", "units"], ["grounds"]])"))
      << "each page lists the groups packed on it, the first one with white";

  for (const char* bad : {"@group\n", "@grop units\n", "@group units twice\n", "@group units alone more\n"}) {
    const fs::path broken = WriteText("png/broken.txt", std::string("tank.png\n") + bad);
    std::ostringstream why;
    EXPECT_EQ(RunAtlasTool({"--out", (dir / "bad").string(), "--list", broken.string()}, why), 2) << bad;
    EXPECT_NE(why.str().find("broken.txt:2:"), std::string::npos) << why.str();
  }
}

// Opaque pictures (map grounds) go out as JPEG pages named after their one sprite, with no white; the
// pixels come back close to the source, and a quality outside 1..100 is refused.
TEST_F(AtlasPackTest, JpegPagesAreNamedAfterTheirSpriteAndKeepThePicture) {
  RgbaImage flat;
  flat.w = 64;
  flat.h = 48;
  flat.pixels.resize(64 * 48 * 4);
  for (size_t i = 0; i < flat.pixels.size(); i += 4) {
    const size_t x = (i / 4) % 64;
    // The left half has red 60 and the right half 200, giving two flat areas with one hard edge at
    // x = 32.
    flat.pixels[i] = static_cast<std::uint8_t>(x < 32 ? 60 : 200);
    flat.pixels[i + 1] = 140;
    flat.pixels[i + 2] = 70;
    // JPEG stores no alpha, and stb fills in 255 when four channels are asked for. The source must
    // therefore be opaque for the comparison over all channels to hold.
    flat.pixels[i + 3] = 255;
  }
  WritePng("png/map_ground_07.png", flat);
  const fs::path list = WriteText("png/grounds.txt", "@group map_grounds alone\nmap_ground_07.png\n");
  std::ostringstream err;
  ASSERT_EQ(RunAtlasTool({"--out", (dir / "grounds").string(), "--scale", "1.5", "--jpeg", "88", "--list", list.string()}, err), 0)
      << err.str();
  const nlohmann::json manifest = ReadJson(dir / "grounds" / "atlas.json");
  EXPECT_EQ(manifest["pages"], nlohmann::json::parse(R"(["map_ground_07.jpg"])"));
  EXPECT_FALSE(manifest["sprites"].contains("white"));
  EXPECT_EQ(manifest["scale"], 1.5);
  const RgbaImage back = ReadPng(dir / "grounds" / "map_ground_07.jpg");  // stb reads JPEG as well
  ASSERT_EQ(back.w, 64);
  int worst = 0;
  // The bytes are promoted to int before the subtraction, so a negative difference does not wrap
  // around.
  for (size_t i = 0; i < back.pixels.size(); ++i) worst = std::max(worst, std::abs(back.pixels[i] - flat.pixels[i]));
  EXPECT_LE(worst, 48) << "only the sharp edge rings a little";
  // This index is the red byte of the pixel at x = 5, y = 10, well inside the left half and 27
  // pixels from the edge, so the tolerance can be much tighter than the one for the worst pixel.
  EXPECT_NEAR(back.pixels[(10 * 64 + 5) * 4], flat.pixels[(10 * 64 + 5) * 4], 2) << "flat areas come back as they were";

  // In a mixed atlas, a page holding only an opaque group's pictures is a JPEG; the others stay PNG.
  WritePng("png/tank.png", Pattern(30, 30, 1));
  // Here JPEG is asked for by the group's own "jpeg" word and not by the --jpeg option, so the
  // units page, which also carries white, keeps its alpha.
  const fs::path mixed = WriteText("png/mixed.txt", "@group units\ntank.png\n@group thumbs alone jpeg\nmap_ground_07.png\n");
  ASSERT_EQ(RunAtlasTool({"--out", (dir / "mixed").string(), "--list", mixed.string()}, err), 0) << err.str();
  EXPECT_EQ(ReadJson(dir / "mixed" / "atlas.json")["pages"], nlohmann::json::parse(R"(["atlas_0.png", "map_ground_07.jpg"])"));

  // The first two values lie just outside the allowed range and the third is not a number. Each
  // must end with code 2 and a message that names the option.
  for (const char* bad : {"0", "101", "high"}) {
    std::ostringstream why;
    EXPECT_EQ(RunAtlasTool({"--out", (dir / "bad").string(), "--jpeg", bad, "--list", list.string()}, why), 2) << bad;
    EXPECT_NE(why.str().find("--jpeg"), std::string::npos) << why.str();
  }
}

TEST_F(AtlasPackTest, WritesPagesWithExtrudedEdgesWhiteAndManifest) {
  // The keys are the file stems, since sprites are named by stem whatever folder they come from.
  // The sizes cover a one-pixel picture, whose whole ring is that pixel, and a width of 2100 that
  // cannot go on a page of at most 2048.
  const std::map<std::string, RgbaImage> sources = {
      {"crate", Pattern(20, 12, 1)}, {"pole", Pattern(7, 30, 2)}, {"dot", Pattern(1, 1, 3)},
      {"map_ground_01", Pattern(2100, 6, 4)}};
  std::vector<fs::path> files = {WritePng("units/crate.png", sources.at("crate")),
                                 WritePng("effects/pole.png", sources.at("pole")),
                                 WritePng("ui/dot.png", sources.at("dot")),
                                 WritePng("gen/map_ground_01.png", sources.at("map_ground_01"))};
  const fs::path out = dir / "assets";
  // Leftovers of an earlier, larger build go; other files in the folder stay.
  WriteText("assets/atlas_5.png", "old");
  // Only the number in the name tells the two leftovers apart: atlas_5.png matches the page naming
  // and is deleted, atlas_notes.png does not.
  WriteText("assets/atlas_notes.png", "keep");

  std::string error;
  ASSERT_TRUE(BuildAtlas(files, out, 2, error)) << error;
  EXPECT_FALSE(fs::exists(out / "atlas_5.png"));
  EXPECT_TRUE(fs::exists(out / "atlas_notes.png"));
  EXPECT_FALSE(fs::exists(out / "atlas.json.tmp"));

  const nlohmann::json manifest = ReadJson(out / "atlas.json");
  // The type is checked separately because the JSON library treats 2 and 2.0 as equal, so the
  // value check alone would accept a scale written as 2.0.
  ASSERT_TRUE(manifest["scale"].is_number_integer());
  EXPECT_EQ(manifest["scale"], 2);
  ASSERT_EQ(manifest["pages"], nlohmann::json::parse(R"(["atlas_0.png", "atlas_1.png"])"));
  // Four pictures plus the white sprite that the packer adds itself.
  ASSERT_EQ(manifest["sprites"].size(), 5u);
  std::vector<RgbaImage> pages = {ReadPng(out / "atlas_0.png"), ReadPng(out / "atlas_1.png")};
  ASSERT_GT(pages[0].w, 0);
  EXPECT_LE(pages[0].w, 2048);

  // The oversized ground sits alone on the last page, which is exactly its size.
  const nlohmann::json& ground = manifest["sprites"]["map_ground_01"];
  EXPECT_EQ(ground, nlohmann::json::parse(R"({"page": 1, "x": 0, "y": 0, "w": 2100, "h": 6})"));
  EXPECT_EQ(pages[1].w, 2100);
  EXPECT_EQ(pages[1].h, 6);

  const nlohmann::json& white = manifest["sprites"]["white"];
  ASSERT_EQ(white["page"], 0);
  ASSERT_EQ(white["w"], 8);
  ASSERT_EQ(white["h"], 8);
  // From -2 to 9 covers the 8 x 8 sprite and its 2 px ring, a 12 x 12 block that must be solid
  // white.
  for (int y = -2; y < 10; ++y) {
    for (int x = -2; x < 10; ++x) {
      EXPECT_EQ(At(pages[0], white["x"].get<int>() + x, white["y"].get<int>() + y), (Rgba{255, 255, 255, 255}));
    }
  }

  for (const auto& [name, src] : sources) {
    const nlohmann::json& s = manifest["sprites"][name];
    ASSERT_EQ(s["w"], src.w) << name;
    ASSERT_EQ(s["h"], src.h) << name;
    const RgbaImage& page = pages[s["page"].get<size_t>()];
    const int sx = s["x"], sy = s["y"];
    // The ground on page 1 has a page of its own and no ring; reading outside it would leave the
    // page.
    const int pad = s["page"] == 0 ? 2 : 0;
    // Inside: the picture itself; the 2 px ring around it: the nearest edge pixel, repeated.
    for (int y = -pad; y < src.h + pad; ++y) {
      for (int x = -pad; x < src.w + pad; ++x) {
        // Clamping gives the nearest source pixel. For the 20 px wide crate, x = -2 reads column 0
        // and x = 21 reads column 19; in the corners both axes clamp, so the corner pixel is
        // repeated.
        const Rgba want = At(src, std::clamp(x, 0, src.w - 1), std::clamp(y, 0, src.h - 1));
        ASSERT_EQ(At(page, sx + x, sy + y), want) << name << " at " << x << "," << y;
      }
    }
  }

  // The same inputs give byte-identical output.
  const fs::path out2 = dir / "again";
  // Reversing the inputs shows that the result does not depend on the order in which the files are
  // given.
  std::reverse(files.begin(), files.end());
  ASSERT_TRUE(BuildAtlas(files, out2, 2, error)) << error;
  EXPECT_EQ(ReadJson(out2 / "atlas.json"), manifest);
  EXPECT_EQ(ReadPng(out2 / "atlas_0.png").pixels, pages[0].pixels);
}

// Filtering mixes an edge texel with its transparent neighbours: they must carry the edge's colour.
TEST(AtlasPackBleed, TransparentPixelsTakeTheirVisibleNeighboursColourAndStayTransparent) {
  RgbaImage img{7, 1, std::vector<std::uint8_t>(7 * 4, 0)};
  const std::uint8_t red[4] = {200, 10, 20, 255};
  std::copy_n(red, 4, img.pixels.begin());  // the visible pixel at the left end
  BleedColour(img, 4);
  // Four passes carry the colour four pixels along the row, one pixel per pass, so x = 1 to 4 turn
  // red and x = 5 is out of reach. Alpha must stay 0, or the bleed would become visible.
  for (int x = 1; x <= 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(img.pixels[static_cast<size_t>(x) * 4], 200);
    EXPECT_EQ(img.pixels[static_cast<size_t>(x) * 4 + 2], 20);
    EXPECT_EQ(img.pixels[static_cast<size_t>(x) * 4 + 3], 0);  // still see-through
  }
  EXPECT_EQ(img.pixels[5 * 4], 0);  // beyond the passes nothing changes
  EXPECT_EQ(img.pixels[0 * 4 + 3], 255);
}

TEST_F(AtlasPackTest, ReadsListFilesAndAnEmptyArtSetStillHasWhite) {
  WritePng("png/a.png", Pattern(4, 4, 1));
  WritePng("png/b.png", Pattern(5, 3, 2));
  const fs::path c = WritePng("c.png", Pattern(3, 3, 3));
  // Relative entries are read from the list's folder; blank lines and trailing CRs are ignored.
  const fs::path list = WriteText("png/inputs.txt", "a.png\r\n\n  b.png  \n");
  std::ostringstream err;
  // A list and a direct path can be mixed in one call. Sprite c lies outside the list's folder and
  // is given by its full path.
  EXPECT_EQ(RunAtlasTool({"--out", (dir / "out").string(), "--scale", "2", "--list", list.string(), c.string()}, err), 0)
      << err.str();
  EXPECT_EQ(err.str(), "");
  const nlohmann::json manifest = ReadJson(dir / "out" / "atlas.json");
  for (const char* name : {"a", "b", "c", "white"}) EXPECT_TRUE(manifest["sprites"].contains(name)) << name;

  // No inputs at all is a valid call, not an error: the atlas then consists of the white sprite on
  // a single page.
  EXPECT_EQ(RunAtlasTool({"--out", (dir / "empty").string(), "--scale", "1.5"}, err), 0) << err.str();
  const nlohmann::json empty = ReadJson(dir / "empty" / "atlas.json");
  EXPECT_EQ(empty["scale"], 1.5);
  EXPECT_EQ(empty["pages"].size(), 1u);
  EXPECT_EQ(empty["sprites"].size(), 1u);
  EXPECT_EQ(ReadPng(dir / "empty" / "atlas_0.png").w, 12) << "8 px white plus 2 px padding each side";
}

TEST_F(AtlasPackTest, RefusesBadInputsWithOneLineNamingTheFile) {
  // The two tank pictures lie in different folders but share a stem, which would give two sprites
  // the same name.
  const fs::path good = WritePng("units/tank.png", Pattern(4, 4, 1));
  const fs::path twin = WritePng("ui/tank.png", Pattern(4, 4, 2));
  const fs::path notPng = WriteText("units/broken.png", "this is not a picture");
  // One pixel over the 4096 limit, so the test also catches a limit that is off by one.
  const fs::path huge = WritePng("units/huge.png", Pattern(4097, 1, 3));
  const fs::path white = WritePng("ui/white.png", Pattern(8, 8, 4));
  const std::string out = (dir / "out").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  };
  // The option cases pass no pictures. Since an empty set is accepted, the refusal there must come
  // from the option itself.
  const std::vector<Case> cases = {
      {"duplicate stem", {"--out", out, good.string(), twin.string()}, {"duplicate", "\"tank\"", good.string(), twin.string()}},
      {"not a PNG", {"--out", out, good.string(), notPng.string()}, {notPng.string(), "cannot read"}},
      {"too big", {"--out", out, huge.string()}, {huge.string(), "4097x1", "4096"}},
      {"missing file", {"--out", out, (dir / "nope.png").string()}, {"nope.png", "no such file"}},
      {"missing list", {"--out", out, "--list", (dir / "nope.txt").string()}, {"nope.txt"}},
      {"reserved name", {"--out", out, white.string()}, {white.string(), "reserved"}},
      {"no --out", {good.string()}, {"--out"}},
      {"bad scale", {"--out", out, "--scale", "0"}, {"--scale"}},
      {"scale without value", {"--out", out, "--scale"}, {"--scale"}},
      {"unknown option", {"--out", out, "--zoom", "2"}, {"--zoom"}},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(RunAtlasTool(c.args, err), 2) << c.what;
    const std::string text = err.str();
    // Counting line ends makes sure that a refusal is a single finished line, without follow-up
    // messages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
    for (const std::string& m : c.mentions) EXPECT_NE(text.find(m), std::string::npos) << c.what << ": " << text;
    // The cases share one output folder, so a manifest written by one of them would also fail
    // those after it. A refusal must come before the manifest is written.
    EXPECT_FALSE(fs::exists(dir / "out" / "atlas.json")) << c.what;
  }
}

}  // namespace
}  // namespace bm
