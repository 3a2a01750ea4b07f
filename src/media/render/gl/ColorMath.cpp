/*
 * Works out on the CPU the colour gains, matrices and LUT reads that the renderer needs. Grading
 * multiplies by exposure, then by gains made from two Planckian whites, then applies contrast and
 * saturation. A pin's matrix chains the rectangle to the unit square and the square to four
 * points, and can be inverted for reading backwards. A light cube is checked and copied once by
 * make; apply then codes light through the shared Rec. 709 tables, reads the cube and decodes the
 * result in place.
 */
#include "media/render/gl/ColorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvessan {

namespace {

// Linear Rec. 709 RGB of the Planckian white at `kelvin`, luminance 1.
std::array<double, 3> planckianWhite(double kelvin) {
  // The fits hold within these limits, so 6500 + temperature is held to them: a temperature of
  // -6000 asks for 500 K and gets 1667 K.
  double t = std::clamp(kelvin, 1667.0, 25000.0);
  double t2 = t * t, t3 = t2 * t;
  // Kim et al.'s cubic fits of the locus.
  double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                       : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
  double x2 = x * x, x3 = x2 * x;
  double y = t <= 2222   ? -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683
             : t <= 4000 ? -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867
                         : 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
  // Y is fixed at 1, so two whites differ in colour but not in luminance when their channels are
  // divided.
  double X = x / y, Y = 1, Z = (1 - x - y) / y;
  return {3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z, -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z,
          0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z};
}

}  // namespace

std::array<double, 3> whiteBalanceGains(double temperature, double tint) {
  if (!std::isfinite(temperature)) temperature = 0;
  if (!std::isfinite(tint)) tint = 0;
  std::array<double, 3> from = planckianWhite(6500), to = planckianWhite(6500 + temperature);
  // Green is raised in the target white, and the gain divides by it: a tint of 100 makes the
  // factor 1.2, which lowers the green gain against red and blue.
  to[1] *= std::clamp(1 + tint * 0.002, 0.5, 1.5);
  std::array<double, 3> g{};
  // A very warm white has a blue below zero in Rec. 709. Dividing by it would turn the channel
  // negative, so such a channel keeps a gain of 1.
  for (int i = 0; i < 3; ++i) g[i] = to[i] > 1e-6 ? from[i] / to[i] : 1;
  double luma = 0.2126 * g[0] + 0.7152 * g[1] + 0.0722 * g[2];
  for (double& v : g) v /= luma;
  return g;
}

std::array<double, 3> graded(std::array<double, 3> rgb, const ColorGrade& grade) {
  if (grade.exposure != 0)
    for (double& v : rgb) v *= std::exp2(grade.exposure);
  if (grade.temperature != 0 || grade.tint != 0) {
    std::array<double, 3> g = whiteBalanceGains(grade.temperature, grade.tint);
    for (int i = 0; i < 3; ++i) rgb[i] *= g[i];
  }
  if (grade.contrast != 1 || grade.saturation != 1) {
    // Contrast turns about 0.5: at 1.2, a value of 0.75 becomes 0.8. Luma is taken after it, so
    // saturation 0 gives the grey of the contrasted colour. The luma weights sum to 1, which keeps
    // that luma at other saturations. Nothing is clipped here.
    for (double& v : rgb) v = (v - 0.5) * grade.contrast + 0.5;
    double luma = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    for (double& v : rgb) v = luma + (v - luma) * grade.saturation;
  }
  return rgb;
}

int blurRadius(double sigma) {
  return std::clamp(static_cast<int>(std::ceil(sigma * 3)), 1, 2048);
}

namespace {

// The map of the unit square (0,0),(1,0),(1,1),(0,1) onto a quadrilateral.
std::optional<std::array<double, 9>> squareTo(const std::array<Vec2, 4>& q) {
  double x0 = q[0][0], y0 = q[0][1], x1 = q[1][0], y1 = q[1][1];
  double x2 = q[2][0], y2 = q[2][1], x3 = q[3][0], y3 = q[3][1];
  // Both sums are zero for a parallelogram, where opposite sides match; g and h then vanish and
  // the map is affine. Otherwise they carry the perspective.
  double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  double det = dx1 * dy2 - dx2 * dy1;
  // det is zero when the two sides meeting at the third point lie on one line.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  double g = (sx * dy2 - dx2 * sy) / det, h = (dx1 * sy - sx * dy1) / det;
  return std::array<double, 9>{x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1};
}

std::array<double, 9> multiply(const std::array<double, 9>& a, const std::array<double, 9>& b) {
  std::array<double, 9> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
  return r;
}

}  // namespace

std::optional<std::array<double, 9>> invert3(const std::array<double, 9>& m) {
  double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  double det = a * A + b * B + c * C;
  if (!std::isfinite(det) || std::fabs(det) < 1e-15) return std::nullopt;
  return std::array<double, 9>{A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
                               B / det, (a * i - c * g) / det,  -(a * f - c * d) / det,
                               C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

std::optional<std::array<double, 9>> homography(const Rect& from, const std::array<Vec2, 4>& to) {
  if (!(from.width > 0 && from.height > 0)) return std::nullopt;
  std::optional<std::array<double, 9>> square = squareTo(to);
  if (!square) return std::nullopt;
  std::array<double, 9> toUnit{
      1 / from.width, 0, -from.x / from.width, 0, 1 / from.height, -from.y / from.height, 0, 0, 1};
  return multiply(*square, toUnit);
}

}  // namespace korvessan

namespace korvessan {

namespace {

// Rec. 709's curves read from tables, between their steps: within a
// millionth of the passes' own arithmetic, without three powers a channel.
struct Curves709 {
  static constexpr int steps = 4096;
  std::vector<float> to, from;
  // One entry past white: a value of exactly 1 gives index 4096, and read also takes the entry
  // after it.
  Curves709() : to(steps + 2), from(steps + 2) {
    for (int i = 0; i <= steps + 1; ++i) {
      double v = static_cast<double>(i) / steps;
      to[i] = static_cast<float>(v < 0.018 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099);
      from[i] = static_cast<float>(v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45));
    }
  }
  static float read(const std::vector<float>& table, float v) {
    float q = v * steps;
    int i = static_cast<int>(q);
    float f = q - static_cast<float>(i);
    return table[i] + (table[i + 1] - table[i]) * f;
  }
  // Light past white is clipped by the cube's reading anyway.
  float encoded(float l) const {
    // NaN fails the first test and is not below zero, so it becomes 0.
    if (!(l > 0)) return l < 0 ? 4.5f * l : 0.0f;
    if (l >= 1) return 1;
    // The straight part is taken exactly: its edge lies between two steps.
    if (l < 0.018f) return 4.5f * l;
    return read(to, l);
  }
  float decoded(float v) const {
    if (v < 0.081f) return v / 4.5f;
    // The table's last step reaches white itself; only light past it is worked out.
    if (v > 1) return static_cast<float>(std::pow((v + 0.099) / 1.099, 1.0 / 0.45));
    return read(from, v);
  }
};

const Curves709& curves709() {
  static const Curves709 c;
  return c;
}

}  // namespace

std::optional<LightCube> LightCube::make(int dimension, const void* data, size_t bytes, double strength) {
  if (dimension < 2 || dimension > 256 || bytes != size_t(dimension) * dimension * dimension * 4 * sizeof(float))
    return std::nullopt;
  LightCube cube;
  cube.n_ = dimension;
  cube.strength_ = static_cast<float>(strength);
  const size_t count = size_t(dimension) * dimension * dimension;
  std::vector<float> all(count * 4);
  std::memcpy(all.data(), data, bytes);
  cube.entries_.resize(count * 3);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) cube.entries_[i * 3 + c] = all[i * 4 + c];
  return cube;
}

void LightCube::apply(float* rgb, size_t pixels) const {
  const Curves709& curves = curves709();
  // A read takes an entry and its upper neighbour, so the lower index stops at n - 2: full white
  // in a 33 cube gives 32, held to index 31 with a fraction of 1.
  const int n = n_, last = n - 2;
  const float top = static_cast<float>(n - 1);
  const float* e = entries_.data();
  const size_t dy = size_t(n) * 3, dz = size_t(n) * n * 3;
  const float s = strength_;
  for (size_t p = 0; p < pixels; ++p) {
    float* px = rgb + p * 3;
    float v[3];
    int i[3];
    float f[3];
    for (int c = 0; c < 3; ++c) {
      v[c] = std::clamp(curves.encoded(px[c]), 0.0f, 1.0f) * top;
      i[c] = std::min(static_cast<int>(v[c]), last);  // v is never below 0
      f[c] = v[c] - static_cast<float>(i[c]);
    }
    const float* b = e + i[2] * dz + i[1] * dy + size_t(i[0]) * 3;
    for (int c = 0; c < 3; ++c) {
      auto along = [&](const float* at) { return at[c] + (at[3 + c] - at[c]) * f[0]; };
      float c00 = along(b), c10 = along(b + dy), c01 = along(b + dz), c11 = along(b + dy + dz);
      float lower = c00 + (c10 - c00) * f[1], upper = c01 + (c11 - c01) * f[1];
      float graded = curves.decoded(lower + (upper - lower) * f[2]);
      // The three indices and fractions were taken before this loop, so writing one channel does
      // not change how the next is read. Below full strength, the mix uses the light as it came,
      // before clipping.
      px[c] = s >= 1 ? graded : px[c] + (graded - px[c]) * s;
    }
  }
}

}  // namespace korvessan
