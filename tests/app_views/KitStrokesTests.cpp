// The kit's dashed strokes as drawn: along a straight edge, the runs of ink
// and of gap are as long as the dash and the gap asked for. And its toned
// pictures: drained of colour and darkened by the amounts asked for.
#include "app_views/KitViewHarness.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace korvessan::kit_strokes {
namespace {

// The lengths of the inked and clear runs along a row, between two columns.
std::pair<std::vector<int>, std::vector<int>> runsAlong(const QImage& image, int y, int from, int to) {
  std::vector<int> on, off;
  bool inked = qAlpha(image.pixel(from, y)) > 0 && qRed(image.pixel(from, y)) > 100;
  int length = 0;
  for (int x = from; x < to; ++x) {
    const bool now = qRed(image.pixel(x, y)) > 100;
    if (now != inked) {
      (inked ? on : off).push_back(length);
      inked = now;
      length = 0;
    }
    ++length;
  }
  // The first and last runs are cut by the window; drop them.
  if (!on.empty()) on.erase(on.begin());
  if (!off.empty()) off.erase(off.begin());
  return {on, off};
}

TEST(KitStrokes, ADashedOutlineDrawsItsDashesAndGapsAtTheirLengths) {
  struct Case {
    double lineWidth, dash, gap;
  };
  const std::vector<Case> cases = {{1, 3, 3}, {1, 4, 4}, {1.5, 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lineWidth) + " wide, " + std::to_string(c.dash) + " on " + std::to_string(c.gap) +
                 " off");
    KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    DashedOutline {
        x: 10; y: 10; width: 300; height: 60
        radius: 10
        color: "white"
        lineWidth: %1; dash: %2; gap: %3
    }
}
)qml")
                     .arg(c.lineWidth)
                     .arg(c.dash)
                     .arg(c.gap),
                 QSize(400, 100));
    const QImage picture = view.window().grabWindow();
    ASSERT_FALSE(picture.isNull());
    // The top edge's stroke, on its first row of pixels.
    auto [on, off] = runsAlong(picture, 10, 30, 290);
    ASSERT_GT(on.size(), 10u);
    double onSum = 0, offSum = 0;
    for (int n : on) onSum += n;
    for (int n : off) offSum += n;
    // Antialiasing moves an edge by a pixel at most: the averages hold.
    EXPECT_NEAR(onSum / on.size(), c.dash, 1.0);
    EXPECT_NEAR(offSum / off.size(), c.gap, 1.0);
    EXPECT_NEAR(onSum / on.size() + offSum / off.size(), c.dash + c.gap, 0.5) << "one period of the pattern";
  }
}

int inked(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qRed(image.pixel(x, y)) > 100;
  return n;
}

// The "circled with" ring: the hand-drawn circle, dashed 3 on and 3.5 off
// with round ends, inks about two thirds of what the whole ring does.
TEST(KitStrokes, TheHandCircleDashedDrawsAsBrokenRing) {
  auto draw = [](const char* dashes) {
    KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    HandCircle { x: 10; y: 10; width: 92; height: 72; strokeColor: "white"; lineWidth: 1.4; dashes: %1 }
}
)qml")
                     .arg(QString::fromLatin1(dashes)),
                 QSize(120, 100));
    return inked(view.window().grabWindow());
  };
  const int whole = draw("[]");
  const int dashed = draw("[3, 3.5]");
  ASSERT_GT(whole, 100);
  EXPECT_LT(dashed, whole * 0.85);
  EXPECT_GT(dashed, whole * 0.45);
}

// A locked film's picture: grey at 0.6 and multiplied by a grey of 0.8; a
// locked scene's, all grey.
TEST(KitTone, APictureIsDrainedOfColourAndDarkenedAsAsked) {
  struct Case {
    double greyscale, multiply;
  };
  const std::vector<Case> cases = {{0.6, 0.8}, {1, 1}, {0.5, 1}};
  auto draw = [](double greyscale, double multiply) {
    KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    FootageArtView { width: 160; height: 90; art: "dusk"; greyscale: %1; multiply: %2 }
}
)qml")
                     .arg(greyscale)
                     .arg(multiply),
                 QSize(160, 90));
    return view.window().grabWindow();
  };
  const QImage plain = draw(0, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.greyscale) + " grey, times " + std::to_string(c.multiply));
    const QImage toned = draw(c.greyscale, c.multiply);
    int looked = 0;
    for (int y = 5; y < 90; y += 10)
      for (int x = 5; x < 160; x += 10) {
        const QRgb a = plain.pixel(x, y), b = toned.pixel(x, y);
        const double luma = (11.0 * qRed(a) + 16.0 * qGreen(a) + 5.0 * qBlue(a)) / 32;
        if (std::abs(qRed(a) - qBlue(a)) < 20) continue;  // too grey already to tell
        ++looked;
        for (auto [from, to] : {std::pair{qRed(a), qRed(b)}, {qGreen(a), qGreen(b)}, {qBlue(a), qBlue(b)}})
          EXPECT_NEAR(to, (from + (luma - from) * c.greyscale) * c.multiply, 2.5);
      }
    EXPECT_GT(looked, 10) << "the art has colour to drain";
  }
}

}  // namespace
}  // namespace korvessan::kit_strokes
