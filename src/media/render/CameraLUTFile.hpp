#pragma once

// Camera LUT files: the common text format (lines of three numbers under
// LUT_3D_SIZE or LUT_1D_SIZE), read once per path and modification time and
// kept as a colour cube ready for the GPU.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class GLImage;
class Filters;

struct CameraLUTFile {
  // The largest file read: a 65-point cube in long decimals fits well.
  static constexpr size_t mostBytes = 32 * 1024 * 1024;

  int dimension = 0;        // points along each edge of the cube
  std::vector<float> data;  // dimension³ RGBA floats, red fastest, then green, then blue

  // None when the text is not a usable table.
  static std::optional<CameraLUTFile> parse(std::string_view text);
  // From the process's cache, keyed by path and modification time; failures
  // are not remembered. Only a regular file of at most `mostBytes` is read.
  static std::optional<CameraLUTFile> load(const std::filesystem::path& path);
  // The cache key of a path: "path|mtime", mtime in seconds as the shortest
  // exact decimal ("0.0" when it cannot be read).
  static std::string cacheKey(const std::filesystem::path& path);

  // Through the cube in Rec. 709 values, trilinearly.
  GLImage apply(Filters& filters, const GLImage& picture) const;
};

}  // namespace korvessan
