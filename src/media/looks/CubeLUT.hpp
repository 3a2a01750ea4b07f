#pragma once

// The program's one colour lookup table and its one reader and writer of
// ".cube" text: 1D or 3D, 17 to 65 points per axis, with an input domain.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct CubeLUT {
  enum class Kind { oneD, threeD };
  using RGB = std::array<float, 3>;
  static constexpr int64_t smallestSize = 17;
  static constexpr int64_t largestSize = 65;

  std::optional<std::string> title;
  Kind kind = Kind::threeD;
  int64_t size = 0;  // points per axis
  RGB domainMin{0, 0, 0};
  RGB domainMax{1, 1, 1};
  std::vector<RGB> values;  // red fastest, then green, then blue

  static std::string_view stored(Kind kind) { return kind == Kind::oneD ? "1D" : "3D"; }
  static std::optional<Kind> kindNamed(std::string_view stored);

  // "lut_not_found" for a file that can't be read (or isn't a regular file),
  // "lut_invalid" for one above 64 MB or that doesn't parse.
  static CubeLUT load(const std::filesystem::path& file);
  // "lut_invalid" with a sentence that names the line at fault.
  static CubeLUT parse(std::string_view text);
  static CubeLUT make(int64_t size, Kind kind, std::optional<std::string> title,
                      const std::function<RGB(const RGB&)>& transform);
  static CubeLUT identity(int64_t size, Kind kind);

  // The table's colour for `rgb` within its domain (held at its edges).
  RGB sample(const RGB& rgb) const;

  // The colour cube over 0…1 that the GPU looks up: dimension³ entries of
  // red, green, blue and 1 as little-endian floats.
  struct CubeData {
    int64_t dimension = 0;
    std::string data;
  };
  CubeData cubeData() const;
  std::string text() const;

  bool operator==(const CubeLUT&) const = default;
};

}  // namespace korvessan
