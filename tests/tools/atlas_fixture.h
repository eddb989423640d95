// Test helpers for the atlas: a fresh temp folder per test and tiny PNGs written on the spot.
#pragma once

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "tools/atlas_pack.h"

namespace bm::testing {

namespace fs = std::filesystem;
using Rgba = std::array<std::uint8_t, 4>;

class AtlasTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "brakmoor-atlas-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A w x h picture whose every pixel is distinct enough to tell where it came from: red and green
  // carry x and y, blue the picture's own id, with a 1 px frame so the edges differ from the inside.
  static RgbaImage Pattern(int w, int h, std::uint8_t id) {
    RgbaImage img{w, h, {}};
    img.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        std::uint8_t* p = &img.pixels[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
        p[0] = static_cast<std::uint8_t>(x * 7 + 1);
        p[1] = static_cast<std::uint8_t>(y * 5 + 1);
        p[2] = id;
        p[3] = edge ? 200 : 255;
      }
    }
    return img;
  }

  fs::path WritePng(const std::string& relative, const RgbaImage& img) const {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(stbi_write_png(path.string().c_str(), img.w, img.h, 4, img.pixels.data(), img.w * 4));
    return path;
  }

  fs::path WriteText(const std::string& relative, const std::string& text) const {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static RgbaImage ReadPng(const fs::path& path) {
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    RgbaImage img{w, h, {}};
    if (data) {
      img.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      stbi_image_free(data);
    }
    return img;
  }

  static nlohmann::json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
  }

  static Rgba At(const RgbaImage& img, int x, int y) {
    const std::uint8_t* p = &img.pixels[(static_cast<size_t>(y) * static_cast<size_t>(img.w) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  fs::path dir;
};

}  // namespace bm::testing
