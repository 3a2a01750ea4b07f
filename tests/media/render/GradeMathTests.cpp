// The balance match grades on the CPU; the compositor grades with its GLSL
// passes. One grade must give the same colours both ways.

#include "media/render/gl/ColorMath.hpp"
#include "media/render/gl/Filters.hpp"
#include "media/render/gl/GLDevice.hpp"

#include <gtest/gtest.h>

#include <random>

namespace korvessan {
namespace {

TEST(GradeMath, TheCPUGradeIsTheCompositorsPassesInTheirOrder) {
  constexpr int W = 16, H = 8;
  GLDevice device;
  Filters f{W, H};
  std::mt19937 rng(5);
  std::vector<float> pixels(W * H * 4);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = i % 4 == 3 ? 1.f : std::uniform_int_distribution<int>(0, 256)(rng) / 256.f;
  const GLImage source = GLImage::fromFloats(W, H, pixels.data());
  const std::vector<float> stored = source.floats();

  const ColorGrade grades[] = {
      {0, 1, 1, 0, 0}, {0.7, 1, 1, 0, 0}, {0, 1, 1, 1200, -15}, {-0.4, 1.3, 0.6, -800, 20}, {1.2, 0.7, 1.8, 2500, 60}};
  for (const ColorGrade& g : grades) {
    SCOPED_TRACE(::testing::Message() << g.exposure << " " << g.contrast << " " << g.saturation << " " << g.temperature
                                      << " " << g.tint);
    // The compositor's order: exposure, white balance, colour controls.
    GLImage image = source;
    if (g.exposure != 0) image = f.exposure(image, g.exposure);
    if (g.temperature != 0 || g.tint != 0) image = f.temperatureAndTint(image, g.temperature, g.tint);
    if (g.contrast != 1 || g.saturation != 1) image = f.colorControls(image, g.saturation, 0, g.contrast);
    // Each pass stores half floats, so three passes differ in the third digit at most.
    const std::vector<float> gpu = image.floats();
    int bad = 0;
    for (size_t p = 0; p < size_t(W * H) && bad < 3; ++p) {
      std::array<double, 3> cpu = graded({stored[p * 4], stored[p * 4 + 1], stored[p * 4 + 2]}, g);
      for (int c = 0; c < 3; ++c)
        if (!(std::fabs(gpu[p * 4 + size_t(c)] - cpu[size_t(c)]) <= 5e-3 * std::max(1.0, std::fabs(cpu[size_t(c)])))) {
          ++bad;
          ADD_FAILURE() << "pixel " << p << " channel " << c << ": GPU " << gpu[p * 4 + size_t(c)] << ", CPU "
                        << cpu[size_t(c)];
        }
    }
  }
}

}  // namespace
}  // namespace korvessan
