#include "media/looks/LookPipeline.hpp"

#include "core/KorvessanError.hpp"
#include "media/looks/CubeLUT.hpp"

#include <algorithm>

namespace korvessan::LookPipeline {

std::optional<std::pair<int, std::vector<float>>> cubeOf(const std::string& path) {
  CubeLUT lut;
  try {
    lut = CubeLUT::load(path);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
  bool plain = lut.kind == CubeLUT::Kind::threeD && lut.domainMin == CubeLUT::RGB{0, 0, 0} &&
               lut.domainMax == CubeLUT::RGB{1, 1, 1} && lut.size <= 65;
  int n = plain ? lut.size : 33;
  std::vector<float> data;
  data.reserve(size_t(n) * n * n * 4);
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        CubeLUT::RGB v;
        if (plain) {
          v = lut.values[(size_t(b) * n + g) * n + r];
        } else {
          // The grid's 0…1 spread over the domain.
          CubeLUT::RGB at{};
          const int index[3] = {r, g, b};
          for (int c = 0; c < 3; ++c)
            at[c] = lut.domainMin[c] + (lut.domainMax[c] - lut.domainMin[c]) * float(index[c]) / float(n - 1);
          v = lut.sample(at);
        }
        data.insert(data.end(), {v[0], v[1], v[2], 1.f});
      }
  return std::pair{n, std::move(data)};
}

GLImage apply(const LookSettings& settings, Filters& filters, const GLImage& picture, int64_t) {
  if (settings.isNone()) return picture;
  if (!settings.filters.empty())
    throw KorvessanError("render_unavailable", "The look “" + settings.name +
                                                   "” uses look filters, which this copy of Korvessan can’t draw yet.");
  if (!settings.lut) return picture;
  std::optional<std::pair<int, std::vector<float>>> cube = cubeOf(*settings.lut);
  if (!cube) return picture;
  GLImage looked = filters.colorCube(picture, cube->first, cube->second);
  double strength = std::clamp(settings.strength, 0.0, 1.0);
  if (strength >= 1) return looked;
  return filters.mix(picture, looked, strength);
}

}  // namespace korvessan::LookPipeline
