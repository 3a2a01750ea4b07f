// A shadow as the window draws it, against the same shape blurred: its
// strength under the shape and its fall past the edge.
#include "app_views/KitViewHarness.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvessan::testing {
namespace {

struct Cast {
  const char* what;
  double width, height, radius, blur, opacity, offsetX, offsetY, outline;
};

// The shape's horizontal span at height v from its top, for a rounded
// rectangle whose corners are circles of radius r.
std::pair<double, double> span(double v, double w, double h, double r) {
  r = std::min(r, std::min(w, h) / 2);
  const double d = std::min(v, h - v);
  const double inset = d < r ? r - std::sqrt(std::max(0.0, r * r - (r - d) * (r - d))) : 0;
  return {inset, w - inset};
}

// The alpha of the shape at (x, y) of its own box blurred by a Gaussian of
// standard deviation sigma: each thin row of the shape, blurred across
// exactly and summed down.
double blurredShape(double x, double y, double w, double h, double r, double sigma) {
  const double step = 0.25;
  auto phi = [](double t) { return 0.5 * std::erfc(-t / std::sqrt(2.0)); };
  double sum = 0;
  for (double v = step / 2; v < h; v += step) {
    const double dy = y - v;
    if (std::abs(dy) > 5 * sigma) continue;
    const auto [a, b] = span(v, w, h, r);
    const double across = phi((b - x) / sigma) - phi((a - x) / sigma);
    sum += across * std::exp(-dy * dy / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI)) * step;
  }
  return sum;
}

double expected(const Cast& c, double x, double y) {
  // The platform's shadow radius is two standard deviations.
  const double sigma = c.blur / 2;
  double a = blurredShape(x, y, c.width, c.height, c.radius, sigma);
  if (c.outline > 0)
    a -= blurredShape(x - c.outline, y - c.outline, c.width - 2 * c.outline, c.height - 2 * c.outline,
                      std::max(c.radius - c.outline, 0.0), sigma);
  return c.opacity * a;
}

TEST(KitShadows, AShadowIsAsStrongAsItsShapeBlurredWhateverItsBlur) {
  const Cast cases[] = {
      {"a small blur on a big radius", 240, 160, 40, 4, 0.8, 0, 0, 0},
      {"a big blur on a small radius, as the centred sheet", 460, 300, 14, 40, 0.9, 0, 30, 0},
      {"an offset shadow, as a toast", 300, 60, 12, 20, 0.8, 0, 20, 0},
      {"a shape smaller than its blur", 40, 20, 6, 20, 0.8, 0, 0, 0},
      {"a thin ring, as the fresh halo", 18, 18, 9, 4, 0.45, 0, 0, 1.5},
  };
  // Where the shape's box stands in the window: clear of every shadow's reach.
  const double left = 100, top = 90;
  const QSize size(720, 540);
  for (const Cast& c : cases) {
    SCOPED_TRACE(c.what);
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "white"
    Item {
        x: %1; y: %2; width: %3; height: %4
        GateShadow {
            cornerRadius: %5; blur: %6; color: Qt.rgba(0, 0, 0, %7)
            offsetX: %8; offsetY: %9; outline: %10
        }
    }
}
)")
                     .arg(left)
                     .arg(top)
                     .arg(c.width)
                     .arg(c.height)
                     .arg(c.radius)
                     .arg(c.blur)
                     .arg(c.opacity)
                     .arg(c.offsetX)
                     .arg(c.offsetY)
                     .arg(c.outline),
                 size);
    ASSERT_TRUE(view.root());
    view.run();
    const QImage picture = view.window().grabWindow();
    ASSERT_EQ(picture.size(), size);
    // Black over white: the alpha is what the white lost.
    auto drawn = [&](int x, int y) { return 1 - qRed(picture.pixel(x, y)) / 255.0; };
    auto wanted = [&](int x, int y) { return expected(c, x + 0.5 - left - c.offsetX, y + 0.5 - top - c.offsetY); };

    double peak = 0, peakWanted = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) peak = std::max(peak, drawn(x, y));
    // The strongest point of a symmetric shape's shadow is over its centre.
    const double cx = std::floor(left + c.offsetX + c.width / 2), cy = std::floor(top + c.offsetY + c.height / 2);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) peakWanted = std::max(peakWanted, wanted(int(cx) + dx, int(cy) + dy));
    if (c.outline > 0) peakWanted = std::max(peakWanted, wanted(int(left + c.offsetX + 0.75), int(cy)));
    EXPECT_NEAR(peak, peakWanted, 0.02);

    // The fall: across the centre both ways, and along the diagonal through
    // a corner, from inside the shape to past the blur's reach.
    const double reach = 1.5 * c.blur + 2;
    struct Line {
      const char* name;
      double x0, y0, x1, y1;
    };
    const double x0 = left + c.offsetX, y0 = top + c.offsetY;
    const Line lines[] = {
        {"across", x0 - reach, cy, x0 + c.width / 2, cy},
        {"down", cx, y0 - reach, cx, y0 + c.height / 2},
        {"through a corner", x0 - reach, y0 - reach, x0 + c.width / 2, y0 + c.width / 2},
    };
    for (const Line& line : lines) {
      SCOPED_TRACE(line.name);
      double worst = 0, worstAt = 0;
      for (double t = 0; t <= 1; t += 1.0 / 64) {
        const int x = int(line.x0 + t * (line.x1 - line.x0)), y = int(line.y0 + t * (line.y1 - line.y0));
        if (x < 0 || y < 0 || x >= size.width() || y >= size.height()) continue;
        const double off = std::abs(drawn(x, y) - wanted(x, y));
        if (off > worst) {
          worst = off;
          worstAt = t;
        }
      }
      EXPECT_LT(worst, 0.025) << "at " << worstAt << " of the line";
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
