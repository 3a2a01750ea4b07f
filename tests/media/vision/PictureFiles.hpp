#pragma once

// Pictures for the picture-analysis tests, read back through the real ffmpeg.

#include "media/MediaFixtures.hpp"
#include "media/vision/Vision.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korvessan::testing {

// `file` scaled to width × height as upright RGBA; `raw` is a scratch file.
inline vision::Picture pictureOf(const std::filesystem::path& file, int width, int height,
                                 const std::filesystem::path& raw) {
  ffmpeg({"-i", file.string(), "-vf", "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f", "rawvideo",
          "-pix_fmt", "rgba", raw.string()});
  std::ifstream in(raw, std::ios::binary);
  vision::Picture picture{width, height, {std::istreambuf_iterator<char>(in), {}}};
  EXPECT_EQ(picture.rgba.size(), static_cast<size_t>(width) * height * 4);
  return picture;
}

inline std::filesystem::path astronautFile() {
  return std::filesystem::path(KORVESSAN_SOURCE_DIR) / "tests/media/fixtures/astronaut.jpg";
}

}  // namespace korvessan::testing
