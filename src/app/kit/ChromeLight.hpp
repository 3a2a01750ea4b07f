#pragma once

// The brand mark as polished chrome lit by a small light circling it, drawn on
// the CPU so it looks the same on every scene-graph route and in tests.

#include <QImage>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace korvessan {

namespace ChromeLight {
// The sweep's easing: the Bézier unit curve with control points (0.72, 0) and
// (0.14, 1), as y for x.
double curve(double x);
// The light's angle t seconds into the 8-second cycle: one turn in 5.6 s
// from 5π/4 and back, then at rest.
double angleAt(double seconds);
}  // namespace ChromeLight

class ChromeLightRenderer {
public:
  // The mark's art: colour and alpha; alpha is the shape.
  explicit ChromeLightRenderer(const QImage& art);
  // The renderer over BrandAssets' mark; none without the mark.
  static ChromeLightRenderer* shared();

  // Angle in radians, size in pixels clamped to 32...1024; the twelve newest
  // images are kept and returned again for the same angle and size.
  QImage image(double angle, int pixels);
  // The same drawing without the cache, on the given number of threads
  // (0: every core).
  QImage render(double angle, int pixels, int threads = 0) const;
  std::size_t renders() const { return renders_; }

  static int clampPixels(int pixels);

private:
  struct Level {
    int side = 0;
    std::vector<float> rgba;  // premultiplied
  };
  std::vector<Level> art_;     // the mip pyramid, largest first
  std::vector<float> height_;  // 512 × 512
  struct Entry {
    double angle;
    int pixels;
    QImage image;
  };
  std::deque<Entry> recent_;
  std::mutex lock_;
  std::size_t renders_ = 0;

  void sampleArt(float lod, float u, float v, float out[4]) const;
  float sampleHeight(float u, float v) const;
  float artLuma(float lod, float u, float v) const;
};

}  // namespace korvessan
