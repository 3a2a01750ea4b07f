#pragma once

// A look's ".cube" table as written and read by the looks: 1D or 3D, with its
// domain, sampled on the CPU and written back as text.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct CubeLUT {
  enum class Kind { oneD, threeD };
  using RGB = std::array<float, 3>;

  std::optional<std::string> title;
  Kind kind = Kind::threeD;
  int size = 0;  // points per side
  RGB domainMin{0, 0, 0};
  RGB domainMax{1, 1, 1};
  std::vector<RGB> values;  // red fastest

  // Throws "lut_invalid" for text that is not a usable table.
  static CubeLUT parse(std::string_view text);
  // Throws "lut_invalid" when the file can't be read, is too large or is not a table.
  static CubeLUT load(const std::filesystem::path& path);

  // The table's output for `rgb`, taken relative to the domain and held within it.
  RGB sample(const RGB& rgb) const;
  std::string text() const;
};

}  // namespace korvessan
