/*
 * Runs image filters on the GPU and compares the pixels read back with plain CPU versions of the
 * same maths. A 12 by 8 picture is uploaded, filtered, and read back as floats that are held
 * against a reference built pixel by pixel. Test pictures first make one trip through the GPU, so
 * both sides start from the same rounded values. Pixels are premultiplied, and formulas that need
 * straight colour divide by alpha first and multiply again afterwards. The one-pass glow and grain
 * are compared with chains of separate filters instead, and the white balance gains are checked on
 * their own.
 */
#include "media/render/gl/ColorMath.hpp"
#include "media/render/gl/Filters.hpp"
#include "media/render/gl/GLDevice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace korvessan {
namespace {

// The sides differ, so a pass that mixes up width and height cannot match its reference.
constexpr int PassWidth = 12, PassHeight = 8;

// A picture on the CPU: premultiplied RGBA floats, rows from the bottom.
struct Pic {
  std::vector<float> v = std::vector<float>(PassWidth * PassHeight * 4, 0.f);
  std::array<float, 4> at(int x, int y) const {
    // Everything outside the picture is transparent black. The blur and bilinear references read
    // past the edges and rely on this.
    if (x < 0 || y < 0 || x >= PassWidth || y >= PassHeight) return {0, 0, 0, 0};
    const float* p = &v[(y * PassWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  void set(int x, int y, std::array<float, 4> c) { std::copy(c.begin(), c.end(), &v[(y * PassWidth + x) * 4]); }
};

// Premultiplied, with colour and alpha in steps of 1/256.
Pic randomPic(unsigned seed, bool opaque = false) {
  std::mt19937 rng(seed);
  // Both ends are included, so exactly 0 and exactly 1 can occur as well as the steps between.
  std::uniform_int_distribution<int> d(0, 256);
  Pic p;
  for (int y = 0; y < PassHeight; ++y)
    for (int x = 0; x < PassWidth; ++x) {
      float a = opaque ? 1.f : d(rng) / 256.f;
      // Colour is scaled by alpha as it is drawn: 128 with an alpha of 0.5 is stored as 0.25. No
      // channel can therefore exceed its alpha.
      p.set(x, y, {d(rng) / 256.f * a, d(rng) / 256.f * a, d(rng) / 256.f * a, a});
    }
  return p;
}

// Undoes the premultiplication: (0.2, 0.1, 0, 0.5) becomes (0.4, 0.2, 0). A pixel with no alpha
// has no colour to recover and gives black, which avoids dividing by zero.
std::array<float, 3> straight(std::array<float, 4> c) {
  if (c[3] <= 0) return {0, 0, 0};
  return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

// Builds a picture by asking `f` for each pixel. It passes whole indices, so a reference that
// works with positions adds 0.5 to reach the pixel's centre.
Pic perPixel(const std::function<std::array<float, 4>(int, int)>& f) {
  Pic p;
  for (int y = 0; y < PassHeight; ++y)
    for (int x = 0; x < PassWidth; ++x) p.set(x, y, f(x, y));
  return p;
}

// Mixes alpha along with the premultiplied colour. `t` is not clamped here, so callers limit it
// where it could leave 0 to 1.
std::array<float, 4> lerp(std::array<float, 4> a, std::array<float, 4> b, double t) {
  std::array<float, 4> r{};
  for (int i = 0; i < 4; ++i) r[i] = float(a[i] + (b[i] - a[i]) * t);
  return r;
}

// Pixel centres lie at half positions: x = 3.5 reads column 3 alone, while x = 4 mixes columns 3
// and 4 equally. `floor` matters near the left edge, where x = 0.2 must give column -1 and blend
// with the transparent outside; a plain cast would give 0.
std::array<float, 4> bilinear(const Pic& p, double x, double y) {
  double qx = x - 0.5, qy = y - 0.5;
  int ix = int(std::floor(qx)), iy = int(std::floor(qy));
  double fx = qx - ix, fy = qy - iy;
  return lerp(lerp(p.at(ix, iy), p.at(ix + 1, iy), fx), lerp(p.at(ix, iy + 1), p.at(ix + 1, iy + 1), fx), fy);
}

// The Rec. 709 curve from linear light to code values, with a straight part near black that also
// carries negative input. The two parts meet at 0.018, which encodes to about 0.081, the threshold
// used by the inverse below.
double rec709Encoded(double l) {
  return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
}
double rec709Decoded(double v) {
  return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
}

Pic blurCPU(const Pic& in, double sigma) {
  // Three sigmas on each side, rounded up: a sigma of 1.7 gives a radius of 6 and 13 samples.
  int r = int(std::ceil(sigma * 3));
  auto pass = [&](const Pic& src, int dx, int dy) {
    return perPixel([&](int x, int y) {
      std::array<double, 4> sum{};
      double total = 0;
      for (int i = -r; i <= r; ++i) {
        double w = std::exp(-double(i * i) / (2 * sigma * sigma));
        auto c = src.at(x + dx * i, y + dy * i);
        for (int k = 0; k < 4; ++k) sum[k] += w * c[k];
        // Weights count even where the sample fell outside the picture, so the borders fade
        // towards transparent instead of being brightened to make up for it.
        total += w;
      }
      return std::array<float, 4>{float(sum[0] / total), float(sum[1] / total), float(sum[2] / total),
                                  float(sum[3] / total)};
    });
  };
  // A Gaussian separates into a row pass and a column pass, which together equal the full
  // two-dimensional blur.
  return pass(pass(in, 1, 0), 0, 1);
}

class FilterTest : public ::testing::Test {
protected:
  GLImage up(const Pic& p) { return GLImage::fromFloats(PassWidth, PassHeight, p.v.data()); }

  void expectClose(const GLImage& gpu, const Pic& cpu) {
    std::vector<float> got = gpu.floats();
    ASSERT_EQ(got.size(), cpu.v.size());
    int bad = 0;
    for (size_t i = 0; i < got.size() && bad < 5; ++i) {
      // Absolute up to 1 and relative above it: a value of 2.5 may be off by 0.0025. Exposure and
      // addition produce values above 1.
      double tolerance = 1e-3 * std::max(1.0, std::fabs(double(cpu.v[i])));
      // Written as a negated "within tolerance", so that a NaN, which fails every comparison, is
      // reported. The loop stops at five reports to keep a broken filter readable.
      if (!(std::fabs(got[i] - cpu.v[i]) <= tolerance)) {
        ++bad;
        // Unpacks the flat index: 53 is pixel 13, so column 1, row 1, channel 1.
        ADD_FAILURE() << "pixel " << (i / 4) % PassWidth << "," << (i / 4) / PassWidth << " channel " << i % 4
                      << ": GPU " << got[i] << ", CPU " << cpu.v[i];
      }
    }
  }

  // As stored in half floats, so that the references start from the GPU's inputs.
  Pic stored(const Pic& p) {
    Pic out;
    out.v = up(p).floats();
    return out;
  }

  // Members are built in this order. The device must come first, because the pictures below are
  // uploaded and read back while the fixture is being constructed.
  GLDevice device;
  Filters filters{PassWidth, PassHeight};
  Pic a = stored(randomPic(1)), b = stored(randomPic(2)), mask = stored(randomPic(3, true));
};

TEST_F(FilterTest, EachPassAgreesWithItsCPUReference) {
  struct Case {
    const char* name;
    std::function<GLImage(Filters&, const GLImage&, const GLImage&, const GLImage&)> gpu;
    std::function<Pic(const Pic&, const Pic&, const Pic&)> cpu;
  };
  const Color red{0.8f, 0.1f, 0.2f, 1}, halfBlue{0, 0.1f, 0.4f, 0.5f};
  // Turns a function of two pixels into a reference for whole pictures and leaves the mask unused.
  // `f` is captured by copy because the returned function outlives this call.
  auto pixelwise = [](std::function<std::array<float, 4>(std::array<float, 4>, std::array<float, 4>)> f) {
    return [f](const Pic& s, const Pic& d, const Pic&) {
      return perPixel([&](int x, int y) { return f(s.at(x, y), d.at(x, y)); });
    };
  };
  const std::vector<Case> cases = {
      {"exposure", [](Filters& f, auto& s, auto&, auto&) { return f.exposure(s, 1.5); }, pixelwise([](auto s, auto) {
         // A gain of 2 to the power 1.5, about 2.83. A pure multiplication gives the same result
         // on premultiplied colour, so there is no division by alpha; alpha itself stays.
         float g = std::exp2(1.5f);
         return std::array<float, 4>{s[0] * g, s[1] * g, s[2] * g, s[3]};
       })},
      {"colour controls", [](Filters& f, auto& s, auto&, auto&) { return f.colorControls(s, 0.4, 0.05, 1.3); },
       pixelwise([](auto s, auto) {
         auto c = straight(s);
         std::array<double, 3> r{};
         // Brightness is added first and contrast then pivots on 0.5: 0.5 becomes (0.55 - 0.5) *
         // 1.3 + 0.5 = 0.565. The offsets are why straight colour is needed.
         for (int i = 0; i < 3; ++i) r[i] = (c[i] + 0.05 - 0.5) * 1.3 + 0.5;
         double l = 0.2126 * r[0] + 0.7152 * r[1] + 0.0722 * r[2];
         // Saturation comes last and measures luminance on the adjusted colour. At 0.4, each
         // channel keeps 40 % of its distance from that grey.
         for (double& v : r) v = (l + (v - l) * 0.4) * s[3];
         return std::array<float, 4>{float(r[0]), float(r[1]), float(r[2]), s[3]};
       })},
      {"temperature and tint", [](Filters& f, auto& s, auto&, auto&) { return f.temperatureAndTint(s, 1500, 20); },
       pixelwise([](auto s, auto) {
         // Uses the shared gain function, so this case checks how gains are applied. Their values
         // are checked by the WhiteBalance test at the end.
         auto g = whiteBalanceGains(1500, 20);
         return std::array<float, 4>{float(s[0] * g[0]), float(s[1] * g[1]), float(s[2] * g[2]), s[3]};
       })},
      {"blur", [](Filters& f, auto& s, auto&, auto&) { return f.gaussianBlur(s, 1.7); },
       [](const Pic& s, const Pic&, const Pic&) { return blurCPU(s, 1.7); }},
      {"unsharp mask", [](Filters& f, auto& s, auto&, auto&) { return f.unsharpMask(s, 1.2, 0.6); },
       [](const Pic& s, const Pic&, const Pic&) {
         Pic blurred = blurCPU(s, 1.2);
         return perPixel([&](int x, int y) {
           auto c = s.at(x, y), k = blurred.at(x, y);
           std::array<float, 4> r{};
           // Adds 60 % of what the blur removed, alpha included and unclamped: 0.5 over a blurred
           // 0.3 becomes 0.62.
           for (int i = 0; i < 4; ++i) r[i] = c[i] + 0.6f * (c[i] - k[i]);
           return r;
         });
       }},
      {"perspective",
       [](Filters& f, auto& s, auto&, auto&) {
         return f.perspective(s, {0, 0, PassWidth, PassHeight}, {1, 7}, {11, 8}, {10, 1}, {2, 0});
       },
       [](const Pic& s, const Pic&, const Pic&) {
         // The same four corners as in the filter call, but counted from the bottom left, while
         // the call begins at the top left.
         auto h = *homography({0, 0, PassWidth, PassHeight}, {Vec2{2, 0}, Vec2{10, 1}, Vec2{11, 8}, Vec2{1, 7}});
         auto inv = *invert3(h);
         return perPixel([&](int x, int y) {
           double px = x + 0.5, py = y + 0.5;
           // Works backwards: each output centre is mapped through the inverse to the place it
           // came from, so no output pixel is left unfilled. Dividing by `z` is what makes it
           // perspective and not a plain affine map.
           double z = inv[6] * px + inv[7] * py + inv[8];
           double sx = (inv[0] * px + inv[1] * py + inv[2]) / z, sy = (inv[3] * px + inv[4] * py + inv[5]) / z;
           if (sx < 0 || sy < 0 || sx > PassWidth || sy > PassHeight) return std::array<float, 4>{0, 0, 0, 0};
           return bilinear(s, sx, sy);
         });
       }},
      {"linear gradient",
       [=](Filters& f, auto&, auto&, auto&) {
         return f.linearGradient({1, 1}, {9, 5}, red, halfBlue);
       },
       [=](const Pic&, const Pic&, const Pic&) {
         return perPixel([&](int x, int y) {
           // Projects the pixel centre onto the line from (1, 1) to (9, 5), whose direction is (8,
           // 4) and squared length 80. Pixel (5, 3) gives (4.5 * 8 + 2.5 * 4) / 80 = 0.575.
           double t = std::clamp(((x + 0.5 - 1) * 8 + (y + 0.5 - 1) * 4) / 80.0, 0.0, 1.0);
           return lerp(red, halfBlue, t);
         });
       }},
      {"radial gradient",
       [=](Filters& f, auto&, auto&, auto&) {
         return f.radialGradient({6, 4}, 1, 4.5, red, halfBlue);
       },
       [=](const Pic&, const Pic&, const Pic&) {
         return perPixel([&](int x, int y) {
           double d = std::hypot(x + 0.5 - 6, y + 0.5 - 4);
           // The ramp runs from radius 1 to 4.5, hence 3.5. A distance of 2.75 is halfway, and the
           // end colours hold inside and outside the ramp.
           return lerp(red, halfBlue, std::clamp((d - 1) / 3.5, 0.0, 1.0));
         });
       }},
      {"checkerboard",
       [=](Filters& f, auto&, auto&, auto&) {
         return f.checkerboard({6, 4}, red, halfBlue, 3);
       },
       [=](const Pic&, const Pic&, const Pic&) {
         return perPixel([&](int x, int y) {
           int cx = int(std::floor((x + 0.5 - 6) / 3)), cy = int(std::floor((y + 0.5 - 4) / 3));
           // Squares left of or below the centre have negative indices, and `%` keeps the sign in
           // C++. With cx = -1 and cy = 0 the remainder is -1; adding 2 makes it 1, so that square
           // is halfBlue.
           return ((cx + cy) % 2 + 2) % 2 == 0 ? red : halfBlue;
         });
       }},
      {"colour matrix",
       [](Filters& f, auto& s, auto&, auto&) {
         return f.colorMatrix(s, {Color{0.5f, 0.5f, 0, 0}, Color{0, 1, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, 0.5f}},
                              {0.1f, 0, 0.25f, 0});
       },
       pixelwise([](auto s, auto) {
         auto c = straight(s);
         // The matrix works on straight colour, and the result is premultiplied with the new,
         // halved alpha, not the old one. The blue row is all zero, so blue comes from the bias of
         // 0.25 alone.
         float alpha = std::clamp(0.5f * s[3], 0.f, 1.f);
         return std::array<float, 4>{(0.5f * c[0] + 0.5f * c[1] + 0.1f) * alpha, c[1] * alpha, 0.25f * alpha, alpha};
       })},
      {"invert", [](Filters& f, auto& s, auto&, auto&) { return f.invert(s); }, pixelwise([](auto s, auto) {
         auto c = straight(s);
         return std::array<float, 4>{(1 - c[0]) * s[3], (1 - c[1]) * s[3], (1 - c[2]) * s[3], s[3]};
       })},
      {"clamp to extent",
       [](Filters& f, auto& s, auto&, auto&) {
         return f.clampToExtent(f.crop(s, {3, 2, 5, 4}), {3, 2, 5, 4});
       },
       [](const Pic& s, const Pic&, const Pic&) {
         // The rectangle starts at (3, 2) and is 5 by 4, so it holds columns 3 to 7 and rows 2 to
         // 5. Pixels beyond it repeat the nearest one inside.
         return perPixel([&](int x, int y) { return s.at(std::clamp(x, 3, 7), std::clamp(y, 2, 5)); });
       }},
      {"source over", [](Filters& f, auto& s, auto& d, auto&) { return f.join(Filters::Join::sourceOver, s, d); },
       pixelwise([](auto s, auto d) {
         std::array<float, 4> r{};
         for (int i = 0; i < 4; ++i) r[i] = s[i] + d[i] * (1 - s[3]);
         return r;
       })},
      {"source atop", [](Filters& f, auto& s, auto& d, auto&) { return f.join(Filters::Join::sourceAtop, s, d); },
       pixelwise([](auto s, auto d) {
         std::array<float, 4> r{};
         // In the alpha channel the two terms add up to `d`'s alpha, so the result keeps the shape
         // of the picture underneath.
         for (int i = 0; i < 4; ++i) r[i] = s[i] * d[3] + d[i] * (1 - s[3]);
         return r;
       })},
      {"addition", [](Filters& f, auto& s, auto& d, auto&) { return f.join(Filters::Join::addition, s, d); },
       pixelwise([](auto s, auto d) {
         return std::array<float, 4>{s[0] + d[0], s[1] + d[1], s[2] + d[2], s[3] + d[3]};
       })},
      {"maximum", [](Filters& f, auto& s, auto& d, auto&) { return f.join(Filters::Join::maximum, s, d); },
       pixelwise([](auto s, auto d) {
         return std::array<float, 4>{std::max(s[0], d[0]), std::max(s[1], d[1]), std::max(s[2], d[2]),
                                     std::max(s[3], d[3])};
       })},
      // The W3C compositing formulas, from straight colours.
      {"screen", [](Filters& f, auto& s, auto& d, auto&) { return f.join(Filters::Join::screen, s, d); },
       pixelwise([](auto s, auto d) {
         auto cs = straight(s), cb = straight(d);
         float ao = s[3] + d[3] * (1 - s[3]);
         std::array<float, 4> r{0, 0, 0, ao};
         for (int i = 0; i < 3; ++i) {
           float mixed = cs[i] + cb[i] - cs[i] * cb[i];
           // Three parts by coverage: the source alone, both overlapping, and the backdrop alone.
           // The blend formula counts in the overlap only, and multiply and overlay below are
           // built the same way.
           r[i] = s[3] * (1 - d[3]) * cs[i] + s[3] * d[3] * mixed + (1 - s[3]) * d[3] * cb[i];
         }
         return r;
       })},
      {"multiply", [](Filters& f, auto& s, auto& d, auto&) { return f.join(Filters::Join::multiply, s, d); },
       pixelwise([](auto s, auto d) {
         auto cs = straight(s), cb = straight(d);
         std::array<float, 4> r{0, 0, 0, s[3] + d[3] * (1 - s[3])};
         for (int i = 0; i < 3; ++i)
           r[i] = s[3] * (1 - d[3]) * cs[i] + s[3] * d[3] * cs[i] * cb[i] + (1 - s[3]) * d[3] * cb[i];
         return r;
       })},
      {"overlay", [](Filters& f, auto& s, auto& d, auto&) { return f.join(Filters::Join::overlay, s, d); },
       pixelwise([](auto s, auto d) {
         auto cs = straight(s), cb = straight(d);
         std::array<float, 4> r{0, 0, 0, s[3] + d[3] * (1 - s[3])};
         for (int i = 0; i < 3; ++i) {
           // The backdrop decides the branch. With a source of 0.5, a backdrop of 0.25 stays 0.25
           // and one of 0.75 stays 0.75; the branches agree at 0.5.
           float mixed = cb[i] <= 0.5f ? 2 * cs[i] * cb[i] : 1 - 2 * (1 - cs[i]) * (1 - cb[i]);
           r[i] = s[3] * (1 - d[3]) * cs[i] + s[3] * d[3] * mixed + (1 - s[3]) * d[3] * cb[i];
         }
         return r;
       })},
      {"blend with mask", [](Filters& f, auto& s, auto& d, auto& m) { return f.blendWithMask(s, d, m); },
       [](const Pic& s, const Pic& d, const Pic& m) {
         return perPixel([&](int x, int y) {
           auto k = m.at(x, y);
           // The mask's luminance is the weight: white shows `s`, black shows `d`.
           double t = std::clamp(0.2126 * k[0] + 0.7152 * k[1] + 0.0722 * k[2], 0.0, 1.0);
           return lerp(d.at(x, y), s.at(x, y), t);
         });
       }},
      // The translucent picture as the mask, the opaque one behind.
      {"blend with alpha mask", [](Filters& f, auto& s, auto& d, auto& m) { return f.blendWithAlphaMask(s, m, d); },
       [](const Pic& s, const Pic& d, const Pic& m) {
         return perPixel([&](int x, int y) { return lerp(m.at(x, y), s.at(x, y), d.at(x, y)[3]); });
       }},
  };
  GLImage ga = up(a), gb = up(b), gm = up(mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectClose(c.gpu(filters, ga, gb, gm), c.cpu(a, b, mask));
  }
}

TEST_F(FilterTest, RoundedRectanglesCoverTheirShapeAndStrokesTheirEdge) {
  const Color white{1, 1, 1, 1};
  // The rectangle covers columns 2 to 9 and rows 1 to 6, with corners of radius 2.
  std::vector<float> fill = filters.roundedRectangle({2, 1, 8, 6}, 2, white).floats();
  std::vector<float> line = filters.roundedRectangleStroke({2, 1, 8, 6}, 2, 1, white).floats();
  auto alpha = [](const std::vector<float>& v, int x, int y) { return v[(y * PassWidth + x) * 4 + 3]; };
  EXPECT_FLOAT_EQ(alpha(fill, 5, 3), 1);  // inside
  EXPECT_FLOAT_EQ(alpha(fill, 0, 0), 0);  // outside
  EXPECT_FLOAT_EQ(alpha(fill, 2, 3), 1);  // the straight left edge's first column
  // This pixel's centre is (2.5, 1.5) and the corner's circle is centred on (4, 3). Their distance
  // is about 2.12, just beyond the radius of 2, so less than half is covered.
  EXPECT_LT(alpha(fill, 2, 1), 0.5);      // the rounded corner is cut away
  EXPECT_FLOAT_EQ(alpha(line, 5, 3), 0);  // the middle of a stroke is empty
  EXPECT_GT(alpha(line, 5, 1), 0.4);      // on the bottom edge
  EXPECT_GT(alpha(line, 2, 3), 0.4);      // on the left edge
}

TEST_F(FilterTest, TheColourCubeLooksUpTrilinearlyInRec709Values) {
  // A 3-point cube that squares each channel, then an identity of size 2.
  const int three = 3;
  std::vector<float> square;
  // Red changes fastest and blue slowest, the order the cube is laid out in. Each channel depends
  // on its own index, with the points 0, 0.25 and 1.
  for (int bi = 0; bi < 3; ++bi)
    for (int gi = 0; gi < 3; ++gi)
      for (int ri = 0; ri < 3; ++ri) square.insert(square.end(), {ri * ri / 4.f, gi * gi / 4.f, bi * bi / 4.f, 1});
  Pic expected = perPixel([&](int x, int y) {
    auto c = a.at(x, y);
    auto s = straight(c);
    std::array<float, 4> r{0, 0, 0, c[3]};
    for (int i = 0; i < 3; ++i) {
      double v = std::clamp(rec709Encoded(s[i]), 0.0, 1.0) * 2;
      // Caps the cell at the last one, so that v = 2 is read as the far end of cell 1 and not as
      // the start of a cell that does not exist.
      int k = std::min(int(v), 1);
      // Linear between the points, not a true square: v = 1.5 gives 0.625, where squaring 0.75
      // would give 0.5625. As the channels are independent, the trilinear lookup reduces to this
      // for each one.
      double f = v - k, lo = k * k / 4.0, hi = (k + 1) * (k + 1) / 4.0;
      r[i] = float(rec709Decoded(lo + (hi - lo) * f) * c[3]);
    }
    return r;
  });
  expectClose(filters.colorCube(up(a), three, square), expected);

  std::vector<float> identity{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1,
                              0, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1};
  // Encoding, looking up and decoding must cancel out, so the picture itself is the reference.
  expectClose(filters.colorCube(up(a), 2, identity), a);
  // Another cube of the same size is read, not the one kept from before.
  std::vector<float> inverted(identity.size());
  // Every fourth value is the entry's alpha and stays 1.
  for (size_t i = 0; i < identity.size(); ++i) inverted[i] = i % 4 == 3 ? 1 : 1 - identity[i];
  Pic flipped = perPixel([&](int x, int y) {
    auto c = a.at(x, y);
    auto s = straight(c);
    std::array<float, 4> r{0, 0, 0, c[3]};
    // The inversion happens on code values, between encoding and decoding. Inverting the linear
    // colour would give a different picture.
    for (int i = 0; i < 3; ++i) r[i] = float(rec709Decoded(1 - std::clamp(rec709Encoded(s[i]), 0.0, 1.0)) * c[3]);
    return r;
  });
  expectClose(filters.colorCube(up(a), 2, inverted), flipped);
}

TEST_F(FilterTest, TheOnePassGlowAndGrainAgreeWithTheFiltersTheyStandFor) {
  // The separate filters store every step in half floats; the joined passes
  // do not, so they agree to within those steps' rounding.
  auto expectAgree = [](const GLImage& joined, const GLImage& separate) {
    std::vector<float> got = joined.floats(), want = separate.floats();
    ASSERT_EQ(got.size(), want.size());
    int bad = 0;
    // The bound is four times that of `expectClose`, for the rounding between separate steps. The
    // negated test catches NaN here as well.
    for (size_t i = 0; i < got.size() && bad < 5; ++i)
      if (!(std::fabs(got[i] - want[i]) <= 4e-3)) {
        ++bad;
        ADD_FAILURE() << "pixel " << (i / 4) % PassWidth << "," << (i / 4) / PassWidth << " channel " << i % 4
                      << ": joined " << got[i] << ", separate " << want[i];
      }
  };
  const std::array<Color, 4> rows{Color{0.7f, 2.3f, 0.2f, 0}, Color{0.25f, 0.8f, 0.08f, 0},
                                  Color{0.08f, 0.28f, 0.03f, 0}, Color{0, 0, 0, 1}};
  // With the rows above, white gives 3.2 - 1.9 = 1.3 in red and a grey of 0.5 gives 1.6 - 1.9 =
  // -0.3, so the clamp that follows has values on both sides of 0 to 1 to deal with.
  const Color bias{-1.9f, -0.7f, -0.23f, 0};
  // Leaves a border of one pixel on every side, so the joined passes are also compared outside the
  // crop.
  const Rect cropFrame{1, 1, 10, 6};
  Pic opaque = stored(randomPic(4, true));
  // The sigmas cover no blur, a blur that fits within the picture and one much wider than the
  // picture.
  for (Pic* picture : {&a, &opaque})
    for (double sigma : {0.0, 1.5, 20.0}) {
      SCOPED_TRACE(::testing::Message() << "sigma " << sigma << (picture == &a ? ", translucent" : ", opaque"));
      GLImage p = filters.toRec709(up(*picture));
      GLImage bright = filters.colorClamp(filters.colorMatrix(p, rows, bias));
      // Cropped after the blur, so light from outside the frame may spread into it but none is
      // kept beyond it.
      GLImage glow = filters.crop(filters.gaussianBlur(bright, sigma, true), cropFrame);
      expectAgree(filters.glow709(up(*picture), rows, bias, sigma, cropFrame),
                  filters.fromRec709(filters.join(Filters::Join::screen, glow, p)));
    }

  std::vector<float> lift(65), lower(65);
  for (int i = 0; i <= 64; ++i) {
    double t = i / 64.0;
    // Both curves bend by up to 0.16 in the middle, where 0.5 becomes 0.66 or 0.34, and leave 0
    // and 1 where they are.
    lift[size_t(i)] = float(t + 0.64 * t * (1 - t));
    lower[size_t(i)] = float(t - 0.64 * t * (1 - t));
  }
  for (Pic* picture : {&a, &opaque})
    for (double scale : {1.0, 2.6}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << (picture == &a ? ", translucent" : ", opaque"));
      // The same origin, scale and offsets go to both routes, so they see the same grain. Its
      // luminance chooses between the lifted and the lowered picture.
      GLImage n = filters.crop(filters.noise({1, 1}, scale, {17, 301}), cropFrame);
      GLImage p = filters.toRec709(up(*picture));
      expectAgree(filters.grain709(up(*picture), {1, 1}, scale, {17, 301}, cropFrame, lift, lower),
                  filters.fromRec709(filters.blendWithMask(filters.curve(p, lift), filters.curve(p, lower), n)));
    }
}

TEST(WhiteBalance, NeutralIsIdentityAndWarmerTargetsWarm) {
  auto same = whiteBalanceGains(0, 0);
  for (double g : same) EXPECT_NEAR(g, 1, 1e-9);
  auto warm = whiteBalanceGains(2000, 0), cool = whiteBalanceGains(-2000, 0);
  // Red is compared with blue as a ratio, so the check does not depend on the overall strength of
  // the gains.
  EXPECT_GT(warm[0] / warm[2], 1.05);
  EXPECT_LT(cool[0] / cool[2], 0.95);
  auto magenta = whiteBalanceGains(0, 30);
  EXPECT_LT(magenta[1], magenta[0]);
  // The gains keep the luminance of a neutral colour: warming shifts the hue of white without
  // making it brighter or darker.
  EXPECT_NEAR(0.2126 * warm[0] + 0.7152 * warm[1] + 0.0722 * warm[2], 1, 1e-9);
}

}  // namespace
}  // namespace korvessan
