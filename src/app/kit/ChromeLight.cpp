/*
 * Lights a flat picture as if it were a bevelled metal surface. The constructor prepares two
 * sources: a pyramid of ever smaller copies for colour, and a height map made from the blurred
 * alpha. render samples both for each pixel, works out a surface normal, and adds up tint,
 * coloured fringe, glint and shade for a light placed by its angle. image puts a short list of
 * finished drawings in front of render, guarded by a lock. render only reads what the constructor
 * built, so several threads can draw from one renderer.
 */
#include "app/kit/ChromeLight.hpp"

#include "app/kit/BrandAssets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace korvessan {

namespace {

// With y pointing down this is the upper left: an orbit of 0.78 puts the light near (-0.05,
// -0.05), just outside the picture's corner.
constexpr double rest = 5 * std::numbers::pi / 4;
constexpr int heightSide = 512;

// Lengths such as orbit and elevation are in units of the picture's side; spread is in radians,
// and lobe is the power that narrows the fringe.
struct Params {
  float elevation = 0.32f, bevel = 30, detail = 1.4f, intensity = 2.2f, spread = 0.5f, orbit = 0.78f, falloff = 1.6f,
        saturation = 0.2f, lobe = 7;
};
constexpr Params params;

// One coordinate of a cubic curve whose ends are fixed at 0 and 1; a and b are that coordinate of
// the two control points.
double bezier(double a, double b, double t) {
  double s = 1 - t;
  return 3 * s * s * t * a + 3 * s * t * t * b + t * t * t;
}

float luma(const float c[4]) {
  return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// One pass of a 23-pixel box along rows (or columns), the edge pixel repeating.
void boxBlur(std::vector<float>& plane, int side, bool columns) {
  constexpr int reach = 11;
  // The blur writes in place, so the window must read from a copy or it would take in values
  // already blurred.
  std::vector<float> line(side);
  for (int i = 0; i < side; ++i) {
    auto at = [&](int j) -> float& { return columns ? plane[j * side + i] : plane[i * side + j]; };
    for (int j = 0; j < side; ++j) line[j] = at(j);
    // A sliding sum: each step adds the value entering the window and drops the one leaving, so
    // the cost doesn't grow with the reach.
    double sum = 0;
    for (int k = -reach; k <= reach; ++k) sum += line[std::clamp(k, 0, side - 1)];
    for (int j = 0; j < side; ++j) {
      at(j) = float(sum / (2 * reach + 1));
      sum += line[std::clamp(j + reach + 1, 0, side - 1)] - line[std::clamp(j - reach, 0, side - 1)];
    }
  }
}

}  // namespace

double ChromeLight::curve(double x) {
  // Written as a negation so that NaN gives 0 too.
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  // The curve gives x and y for a parameter, not y for x. Its x rises steadily with the parameter,
  // so halving the interval 60 times finds the one that matches.
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    double mid = (lo + hi) / 2;
    (bezier(0.72, 0.14, mid) < x ? lo : hi) = mid;
  }
  return bezier(0, 1, (lo + hi) / 2);
}

double ChromeLight::angleAt(double seconds) {
  if (!std::isfinite(seconds)) return rest;
  // At 14 seconds p is 6, past the sweep, so the light rests. A negative time leaves p negative,
  // which curve turns into 0: rest again. The sweep ends a full turn on, the same direction, so
  // nothing jumps.
  double p = std::fmod(seconds, 8.0);
  if (p >= 5.6) return rest;
  return rest + 2 * std::numbers::pi * curve(p / 5.6);
}

ChromeLightRenderer::ChromeLightRenderer(const QImage& art) {
  QImage square = art.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  // A power of two halves cleanly down to 1, as the pyramid needs. Art of 600 by 400 is stretched
  // to 1024 by 1024; nothing goes above 2048.
  int side = 1;
  while (side < std::max(square.width(), square.height()) && side < 2048) side *= 2;
  if (square.width() != side || square.height() != side)
    square = square.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  Level top{side, std::vector<float>(std::size_t(side) * side * 4)};
  for (int y = 0; y < side; ++y) {
    const uchar* row = square.constScanLine(y);
    for (int i = 0; i < side * 4; ++i) top.rgba[std::size_t(y) * side * 4 + i] = row[i] / 255.f;
  }
  art_.push_back(std::move(top));
  while (art_.back().side > 1) {
    // This reference points into art_, and push_back may move the levels, so the smaller one is
    // finished before it is added.
    const Level& up = art_.back();
    Level down{up.side / 2, std::vector<float>(std::size_t(up.side / 2) * (up.side / 2) * 4)};
    for (int y = 0; y < down.side; ++y)
      for (int x = 0; x < down.side; ++x)
        for (int c = 0; c < 4; ++c) {
          auto px = [&](int xx, int yy) { return up.rgba[(std::size_t(yy) * up.side + xx) * 4 + c]; };
          down.rgba[(std::size_t(y) * down.side + x) * 4 + c] =
              (px(2 * x, 2 * y) + px(2 * x + 1, 2 * y) + px(2 * x, 2 * y + 1) + px(2 * x + 1, 2 * y + 1)) / 4;
        }
    art_.push_back(std::move(down));
  }
  // The shape's coverage at 512², blurred three times and bent into a bevel.
  QImage coverage = square.scaled(heightSide, heightSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  height_.resize(std::size_t(heightSide) * heightSide);
  for (int y = 0; y < heightSide; ++y)
    for (int x = 0; x < heightSide; ++x) height_[y * heightSide + x] = coverage.constScanLine(y)[x * 4 + 3] / 255.f;
  // Three box passes, each along rows and then columns, come close to a Gaussian blur.
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(height_, heightSide, false);
    boxBlur(height_, heightSide, true);
  }
  for (float& b : height_) {
    // Blurred coverage up to 0.72 is the foot, 0.995 and above the flat top. Halfway, 0.8575 gives
    // t = 0.5 and a height of 0.75, so the bevel is steep at its foot and levels off.
    float t = std::clamp((b - 0.72f) / 0.275f, 0.f, 1.f);
    b = 1 - (1 - t) * (1 - t);
  }
}

ChromeLightRenderer* ChromeLightRenderer::shared() {
  // Made once, on the first call, whose answer holds for the whole run, null included. It is never
  // deleted, so worker threads may keep the pointer.
  static ChromeLightRenderer* renderer = [] {
    const QImage& mark = BrandAssets::mark();
    return mark.isNull() ? nullptr : new ChromeLightRenderer(mark);
  }();
  return renderer;
}

int ChromeLightRenderer::clampPixels(int pixels) {
  return std::clamp(pixels, 32, 1024);
}

void ChromeLightRenderer::sampleArt(float lod, float u, float v, float out[4]) const {
  // Blends the two nearest levels, each sampled between its four nearest pixels. Past the last
  // level l1 equals l0, and the blend changes nothing.
  lod = std::clamp(lod, 0.f, float(art_.size() - 1));
  int l0 = int(std::floor(lod));
  int l1 = std::min(l0 + 1, int(art_.size()) - 1);
  float f = lod - l0;
  float a[4], b[4];
  for (auto [level, dest] : {std::pair{l0, a}, std::pair{l1, b}}) {
    const Level& L = art_[level];
    // The half puts pixel centres on whole numbers; clamping repeats the edge pixel outside the
    // picture.
    float x = std::clamp(u * L.side - 0.5f, 0.f, float(L.side - 1));
    float y = std::clamp(v * L.side - 0.5f, 0.f, float(L.side - 1));
    int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, L.side - 1), y1 = std::min(y0 + 1, L.side - 1);
    float fx = x - x0, fy = y - y0;
    for (int c = 0; c < 4; ++c) {
      auto px = [&](int xx, int yy) { return L.rgba[(std::size_t(yy) * L.side + xx) * 4 + c]; };
      float top = px(x0, y0) + (px(x1, y0) - px(x0, y0)) * fx;
      float bottom = px(x0, y1) + (px(x1, y1) - px(x0, y1)) * fx;
      dest[c] = top + (bottom - top) * fy;
    }
  }
  for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * f;
}

float ChromeLightRenderer::sampleHeight(float u, float v) const {
  float x = std::clamp(u * heightSide - 0.5f, 0.f, float(heightSide - 1));
  float y = std::clamp(v * heightSide - 0.5f, 0.f, float(heightSide - 1));
  int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, heightSide - 1), y1 = std::min(y0 + 1, heightSide - 1);
  float fx = x - x0, fy = y - y0;
  auto h = [&](int xx, int yy) { return height_[yy * heightSide + xx]; };
  float top = h(x0, y0) + (h(x1, y0) - h(x0, y0)) * fx;
  float bottom = h(x0, y1) + (h(x1, y1) - h(x0, y1)) * fx;
  return top + (bottom - top) * fy;
}

float ChromeLightRenderer::artLuma(float lod, float u, float v) const {
  float c[4];
  sampleArt(lod, u, v, c);
  return luma(c);
}

QImage ChromeLightRenderer::render(double angle, int pixels, int threads) const {
  const int N = clampPixels(pixels);
  QImage out(N, N, QImage::Format_RGBA8888_Premultiplied);
  // Picks the level whose pixels match the output's: art of 1024 drawn at 256 gives level 2 and a
  // step of 1/256, one output pixel. When drawing larger than the art the level is negative, and
  // sampleArt clamps it to the largest.
  const float lod = float(std::log2(double(art_.front().side) / N));
  const float step = float(std::exp2(lod) / art_.front().side);
  const float texel = 1.f / heightSide;
  const float lx0 = float(std::cos(angle)), ly0 = float(std::sin(angle));
  const float lightX = 0.5f + lx0 * params.orbit, lightY = 0.5f + ly0 * params.orbit;
  static const float spectrum[7][3] = {{1, 0, 0.05f}, {1, 0.45f, 0},     {0.85f, 0.85f, 0}, {0.1f, 1, 0.2f},
                                       {0, 0.75f, 1}, {0.15f, 0.25f, 1}, {0.6f, 0, 1}};

  // Each call writes only its own lines, so the threads need no lock. The image must have no
  // second holder meanwhile, or scanLine would detach it.
  auto rows = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      uchar* line = out.scanLine(y);
      for (int x = 0; x < N; ++x) {
        const float u = (x + 0.5f) / N, v = (y + 0.5f) / N;
        float c[4];
        sampleArt(lod, u, v, c);
        uchar* px = line + x * 4;
        const float alpha = c[3];
        if (alpha < 0.002f) {
          px[0] = px[1] = px[2] = px[3] = 0;
          continue;
        }
        const float hc = sampleHeight(u, v);
        // Differences across the pixel give the slope. The normal leans against it, away from
        // rising height and rising brightness.
        const float hx = sampleHeight(u + texel, v) - sampleHeight(u - texel, v);
        const float hy = sampleHeight(u, v + texel) - sampleHeight(u, v - texel);
        const float lx = artLuma(lod, u + step, v) - artLuma(lod, u - step, v);
        const float ly = artLuma(lod, u, v + step) - artLuma(lod, u, v - step);
        float nx = -hx * params.bevel - lx * params.detail, ny = -hy * params.bevel - ly * params.detail, nz = 1;
        float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= nl, ny /= nl, nz /= nl;
        // 1 at the foot of the bevel, 0 on its flat top.
        const float rim = 1 - hc;
        const float tx = lightX - u, ty = lightY - v;
        const float distance2 = tx * tx + ty * ty;
        // The light's strength here: 1 at the light itself, and about 0.38 at half a side away (1
        // / (1 + 1.6)).
        const float reach = 1 / (1 + params.falloff * distance2 * 4);
        // Colour follows the light.
        const float grey = luma(c);
        // From 0.2 far from the light to 1, full colour, where reach is two thirds or more.
        const float keep = params.saturation + (1 - params.saturation) * std::clamp(reach * 1.5f, 0.f, 1.f);
        float colour[3];
        for (int k = 0; k < 3; ++k) colour[k] = grey + (c[k] - grey) * keep;
        // The lit edge with its spectral fringe.
        const float base = std::atan2(ty, tx);
        // The floor avoids dividing by zero on flat ground, where sx and sy come out 0 and no
        // fringe is lit. Elsewhere they point downhill, out of the shape.
        const float slopeLength = std::max(std::sqrt(hx * hx + hy * hy), 0.00001f);
        const float sx = -hx / slopeLength, sy = -hy / slopeLength;
        // Zero at the foot and on the top, strongest halfway up, so edge light and shade stay on
        // the bevel.
        const float band = std::sin(3.14159f * std::clamp(rim, 0.f, 1.f));
        float fringe[3] = {0, 0, 0};
        for (int i = 0; i < 7; ++i) {
          // Seven aims fan out evenly, half a radian to either side of the light, each with its
          // own colour.
          float aim = base + (i - 3) / 3.f * params.spread;
          float w = std::pow(std::clamp(sx * std::cos(aim) + sy * std::sin(aim), 0.f, 1.f), params.lobe);
          for (int k = 0; k < 3; ++k) fringe[k] += spectrum[i][k] * w;
        }
        fringe[0] /= 2.7f, fringe[1] /= 3.3f, fringe[2] /= 2.45f;
        const float core =
            std::pow(std::clamp(sx * std::cos(base) + sy * std::sin(base), 0.f, 1.f), params.lobe) * 2.5f;
        // The glint.
        float l[3] = {tx, ty, params.elevation};
        float ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        // The halfway vector between the light and a viewer looking straight down; the added 1 is
        // the viewer's direction.
        float h[3] = {l[0] / ll, l[1] / ll, l[2] / ll + 1};
        float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        const float glint = std::pow(std::max((nx * h[0] + ny * h[1] + nz * h[2]) / hl, 0.f), 60.f) * (1 - rim);
        // Shade.
        const float tl = std::max(std::sqrt(distance2), 1e-12f);
        const float facing = sx * tx / tl + sy * ty / tl;
        const float ambient = 0.64f + 0.5f * reach;
        // Off the bevel this is 1; in the middle of it, from 0.5 facing away to 1.15 facing the
        // light.
        const float shade = 1 + ((0.5f + 0.65f * std::clamp(facing, 0.f, 1.f)) - 1) * band;
        for (int k = 0; k < 3; ++k) {
          float edge = (core * 0.85f + fringe[k] * 0.75f) * band;
          float lightAdd = (edge * params.intensity + glint * 0.5f) * reach;
          float lit = colour[k] * ambient * shade + lightAdd * alpha;
          // Premultiplied colour may not exceed its alpha, hence the min.
          px[k] = uchar(std::lround(std::clamp(std::min(lit, alpha), 0.f, 1.f) * 255));
        }
        px[3] = uchar(std::lround(std::clamp(alpha, 0.f, 1.f) * 255));
      }
    }
  };

  // hardware_concurrency may answer 0, so at least one worker is taken.
  int workers = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
  workers = std::min(workers, N);
  if (workers <= 1) {
    rows(0, N);
    return out;
  }
  std::vector<std::thread> pool;
  // Rounded up so no row is left over: 100 rows among 8 workers make bands of 13, the last one 9.
  const int band = (N + workers - 1) / workers;
  for (int from = 0; from < N; from += band) pool.emplace_back(rows, from, std::min(N, from + band));
  // The threads use this call's locals by reference, so all must end before it returns.
  for (auto& t : pool) t.join();
  return out;
}

QImage ChromeLightRenderer::image(double angle, int pixels) {
  // Clamped before the lookup, so sizes that draw alike share an entry.
  const int N = clampPixels(pixels);
  {
    std::lock_guard guard(lock_);
    for (const auto& e : recent_)
      if (e.angle == angle && e.pixels == N) return e.image;
  }
  // Drawn with the lock released, so other callers can still fetch finished images meanwhile.
  QImage made = render(angle, N);
  std::lock_guard guard(lock_);
  ++renders_;
  recent_.push_front({angle, N, made});
  while (recent_.size() > 12) recent_.pop_back();
  return made;
}

}  // namespace korvessan
