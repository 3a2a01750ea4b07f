/*
 * Builds each look as a short chain of passes over a picture, with the amount worked into matrix
 * weights, curve heights, blends or distances. Several looks convert to Rec. 709 first and back at
 * the end, since their constants apply to those encoded values. The small helpers make the
 * recurring passes, while the offset, bar and weave functions are plain arithmetic on the frame
 * index and size, so the same arguments give the same picture geometry.
 */
#include "media/looks/LookFilterPasses.hpp"

#include <charconv>
#include <cmath>

namespace korvessan::LookFilterPasses {

namespace {

using Rows = std::array<Color, 4>;
constexpr Color noBias{0, 0, 0, 0};
constexpr Color keepAlpha{0, 0, 0, 1};

float f(double v) {
  return static_cast<float>(v);
}

// 65 points of a curve over 0…1.
template <class F>
std::vector<float> curvePoints(F&& at) {
  // Dividing by 64 puts the first of the 65 points at exactly 0 and the last at exactly 1.
  std::vector<float> points(65);
  for (int i = 0; i <= 64; ++i) points[static_cast<size_t>(i)] = f(at(i / 64.0));
  return points;
}

// The same weights fill all three colour rows, so the result is grey; they sum to 1, which keeps
// white at 1.
GLImage luma(Filters& fl, const GLImage& in) {
  const Color row{0.2126f, 0.7152f, 0.0722f, 0};
  return fl.colorMatrix(in, Rows{row, row, row, keepAlpha}, noBias);
}

GLImage tinted(Filters& fl, const GLImage& in, const Color& bias) {
  return fl.colorMatrix(in, Rows{Color{1, 0, 0, 0}, Color{0, 1, 0, 0}, Color{0, 0, 1, 0}, keepAlpha}, bias);
}

GLImage blurred(Filters& fl, const GLImage& in, double sigma, const Rect& frame) {
  return fl.crop(fl.gaussianBlur(in, sigma, true), frame);
}

// The picture scaled by `k` about the frame's centre.
GLImage scaledAboutCentre(Filters& fl, const GLImage& in, double k, const Rect& frame) {
  // With k = 2 and cx = 960, canvas x 960 reads source 960 and stays put, while canvas x 1160
  // reads 1160 / 2 + 480 = 1060.
  double cx = frame.x + frame.width / 2, cy = frame.y + frame.height / 2;
  // Canvas to source: p' = (p − c) / k + c.
  return fl.affine(in, {1 / k, 0, 0, 1 / k, cx - cx / k, cy - cy / k});
}

}  // namespace

// Unsigned arithmetic wraps without undefined behaviour, negative indices included. The two
// results come from separate bit ranges of the product and each lies in 0 to 4095.
std::pair<uint64_t, uint64_t> grainOffset(int64_t frameIndex) {
  uint64_t x = static_cast<uint64_t>(frameIndex) * 6364136223846793005ull + 1442695040888963407ull;
  return {(x >> 33) & 4095, (x >> 17) & 4095};
}

// The option must parse as a number to its last character; "2.39:1" or an empty text falls back to
// 2.39. A 1920 by 1080 frame at 2.39 shows 803.3 lines, leaving bars of about 138.3 each.
double letterboxBar(double width, double height, const std::optional<std::string>& option) {
  std::string text = option.value_or("2.39");
  double ratio = 2.39;
  double read = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) ratio = read;
  double visible = width / ratio;
  if (std::isnan(visible) || visible >= height) return 0;
  return (height - visible) / 2;
}

// Each axis adds two sines of different speeds, so the path doesn't simply swing back and forth.
// Their weights sum to 1, which holds the drift within m: 0.6 pixels at amount 1 and 1080 lines.
std::pair<double, double> gateWeave(int64_t frameIndex, double amount, double height) {
  double t = static_cast<double>(frameIndex);
  double m = 0.6 * amount * height / 1080;
  return {(0.6 * std::sin(0.37 * t) + 0.4 * std::sin(0.113 * t + 1.3)) * m,
          (0.6 * std::sin(0.29 * t + 0.7) + 0.4 * std::sin(0.071 * t + 2.1)) * m};
}

GLImage apply(Filters& fl, LookFilter filter, const GLImage& picture, double a,
              const std::optional<std::string>& option, int64_t frameIndex, const Rect& frame) {
  const double s = frame.height / 1080;
  switch (filter) {
    case LookFilter::blackAndWhite: {
      GLImage p = fl.toRec709(picture);
      // Each row mixes the channel itself with a grey of weights 0.5, 0.4 and 0.1. At a = 0.5 the
      // red row is 0.75, 0.2, 0.05; rows sum to 1 at any amount, so neutral greys don't shift.
      float k = f(1 - a);
      Rows rows{Color{k + f(0.5 * a), f(0.4 * a), f(0.1 * a), 0}, Color{f(0.5 * a), k + f(0.4 * a), f(0.1 * a), 0},
                Color{f(0.5 * a), f(0.4 * a), k + f(0.1 * a), 0}, keepAlpha};
      return fl.fromRec709(fl.colorMatrix(p, rows, noBias));
    }
    case LookFilter::splitTone: {
      GLImage p = fl.toRec709(picture);
      const bool cool = option == std::optional<std::string>("coolAmber");
      Color shadow =
          cool ? Color{f(0.07 * a), f(0.03 * a), f(-0.06 * a), 0} : Color{f(-0.07 * a), f(0.015 * a), f(0.06 * a), 0};
      Color highlight =
          cool ? Color{f(-0.05 * a), 0, f(0.07 * a), 0} : Color{f(0.07 * a), f(0.02 * a), f(-0.06 * a), 0};
      // Both masks come from the untinted picture's luma, so the shadow tint can't move the
      // highlight mask.
      GLImage l = luma(fl, p);
      // A triangle that rises from 0 at black to 1 at 0.2 and falls to 0 at 0.6; luma 0.4 gives
      // 0.5.
      GLImage shadowMask =
          fl.curve(l, curvePoints([](double t) { return t < 0.2 ? t / 0.2 : std::max(0.0, (t - 0.2) / -0.4 + 1); }));
      GLImage first = fl.blendWithMask(tinted(fl, p, shadow), p, shadowMask);
      // The counterpart starts at 0.4, peaks at 0.8 and returns to 0 at 1, so pure white takes no
      // tint.
      GLImage highlightMask =
          fl.curve(l, curvePoints([](double t) { return t <= 0.8 ? std::max(0.0, (t - 0.4) / 0.4) : (1 - t) / 0.2; }));
      return fl.fromRec709(fl.blendWithMask(tinted(fl, first, highlight), first, highlightMask));
    }
    case LookFilter::fade: {
      GLImage p = fl.toRec709(picture);
      // Output is v × (1 − k) + k: at a = 1 black rises to 0.16 while white stays at 1.
      float k = f(0.16 * a);
      Rows rows{Color{1 - k, 0, 0, 0}, Color{0, 1 - k, 0, 0}, Color{0, 0, 1 - k, 0}, keepAlpha};
      return fl.fromRec709(fl.colorMatrix(p, rows, Color{k, k, k, 0}));
    }
    case LookFilter::halation: {
      // The rows are Rec. 709 luma times 2.5, tinted 1 : 0.36 : 0.12. With the bias, red is k ×
      // (2.5Y − 1.5), which crosses zero at luma 0.6 and reaches k at white. Rows and bias must
      // change together to keep that threshold.
      double k = 1.3 * a;
      Rows rows{Color{f(0.5315 * k), f(1.788 * k), f(0.1805 * k), 0},
                Color{f(0.19134 * k), f(0.64368 * k), f(0.06498 * k), 0},
                Color{f(0.06378 * k), f(0.21456 * k), f(0.02166 * k), 0}, keepAlpha};
      return fl.glow709(picture, rows, Color{f(-1.5 * k), f(-0.54 * k), f(-0.18 * k), 0}, 30 * s, frame);
    }
    case LookFilter::bloom: {
      // Built like halation but untinted: the luma gain of 2.2222 and the bias cross zero at luma
      // 0.55 and reach k at white.
      double k = 0.7 * a;
      Color row{f(0.4724444444444445 * k), f(1.5893333333333333 * k), f(0.16044444444444445 * k), 0};
      float b = f(-1.2222222222222223 * k);
      return fl.glow709(picture, Rows{row, row, row, keepAlpha}, Color{b, b, b, 0}, 32 * s, frame);
    }
    case LookFilter::soften: {
      // Taking the maximum lets the blur lighten pixels but never darken them; dark detail next to
      // light areas is what softens.
      GLImage lightened = fl.join(Filters::Join::maximum, blurred(fl, picture, 18 * s, frame), picture);
      return fl.mix(picture, lightened, 0.65 * a);
    }
    case LookFilter::chromaticAberration: {
      // The shift at the left and right edges as a fraction of half the width. At 1920 wide and a
      // = 1 it is 4 / 960, so red grows by 4 pixels at the edge and blue shrinks by 4; the centre
      // doesn't move.
      double d = (4 * a * frame.width / 1920) / (frame.width / 2);
      GLImage c = fl.clampToExtent(picture, frame);
      // Each pass keeps one channel and sets the other two to 1, so multiplying the three pictures
      // puts each channel back unchanged.
      GLImage red =
          fl.colorMatrix(scaledAboutCentre(fl, c, 1 + d, frame),
                         Rows{Color{1, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, keepAlpha}, Color{0, 1, 1, 0});
      GLImage green = fl.colorMatrix(c, Rows{Color{0, 0, 0, 0}, Color{0, 1, 0, 0}, Color{0, 0, 0, 0}, keepAlpha},
                                     Color{1, 0, 1, 0});
      GLImage blue =
          fl.colorMatrix(scaledAboutCentre(fl, c, 1 - d, frame),
                         Rows{Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 1, 0}, keepAlpha}, Color{1, 1, 0, 0});
      GLImage product = fl.join(Filters::Join::multiply, fl.join(Filters::Join::multiply, red, green), blue);
      return fl.crop(product, frame);
    }
    case LookFilter::vignette:
      return fl.vignette(picture, {frame.x + frame.width / 2, frame.y + frame.height / 2},
                         0.36 * std::hypot(frame.width, frame.height), 0.9 * a, 0.6);
    case LookFilter::grain: {
      std::string size = option.value_or("fine");
      double g = size == "coarse" ? 2.6 : size == "medium" ? 1.7 : 1.0;
      auto [ox, oy] = grainOffset(frameIndex);
      // t × (1 − t) peaks at 1/4, which the factor 4 cancels: at a = 1 the curves part from t by
      // at most 0.16, at t = 0.5, and meet it at 0 and 1.
      double k = a * 0.16 * 4;
      return fl.grain709(picture, {frame.x, frame.y}, g * frame.height / 1080,
                         {static_cast<double>(ox), static_cast<double>(oy)}, frame,
                         curvePoints([k](double t) { return t + k * t * (1 - t); }),
                         curvePoints([k](double t) { return t - k * t * (1 - t); }));
    }
    case LookFilter::gateWeave: {
      auto [dx, dy] = gateWeave(frameIndex, a, frame.height);
      GLImage c = fl.clampToExtent(picture, frame);
      // The affine maps canvas to source, so the offsets are negated to move the picture by +dx
      // and +dy.
      return fl.crop(fl.affine(c, {1, 0, 0, 1, -dx, -dy}), frame);
    }
    case LookFilter::letterbox: {
      double bar = letterboxBar(frame.width, frame.height, option);
      // Written as a negation so that a NaN height of bar also returns the picture untouched.
      if (!(bar > 0)) return picture;
      GLImage black = fl.color({0, 0, 0, 1});
      GLImage bottom = fl.crop(black, {frame.x, frame.y, frame.width, bar});
      GLImage top = fl.crop(black, {frame.x, frame.y + frame.height - bar, frame.width, bar});
      return fl.join(Filters::Join::sourceOver, fl.join(Filters::Join::sourceOver, bottom, top), picture);
    }
  }
  return picture;
}

}  // namespace korvessan::LookFilterPasses
