/*
 * Paints one of five pictures from gradients, ellipses and simple shapes, placed by fractions of
 * the width W and height H so they scale with the box. `image` makes a bitmap and hands it to
 * `paint`, which checks the size, saves the painter, clips to the box and picks one scene
 * function. The scenes draw past the box and leave pen and brush changed, so they rely on that
 * clip and on the restore at the end.
 */
#include "app/kit/FootageArtPainter.hpp"

#include "app/kit/GateColorSpace.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace korvessan::FootageArtPainter {

namespace {

QColor ok(double l, double c, double h, double a = 1) {
  auto s = GateColorSpace::sRGB(l, c, h, a);
  return QColor::fromRgbF(float(s.red), float(s.green), float(s.blue), float(s.opacity));
}

// Qt blends gradient colours premultiplied by default, so a fade to this transparent black does
// not darken on its way out.
const QColor clear = QColor(0, 0, 0, 0);

struct Stop {
  QColor colour;
  double at;
};

void vertical(QPainter& p, double W, double H, std::initializer_list<Stop> stops) {
  QLinearGradient g(0, 0, 0, H);
  for (const auto& s : stops) g.setColorAt(s.at, s.colour);
  p.fillRect(QRectF(0, 0, W, H), g);
}

// Spreads the colours evenly from 0 to 1: three land at 0, 0.5 and 1. A single colour goes to 0,
// which avoids dividing by n - 1 = 0.
std::vector<Stop> even(std::initializer_list<QColor> colours) {
  std::vector<Stop> out;
  const double n = double(colours.size());
  int i = 0;
  for (const auto& c : colours) out.push_back({c, n > 1 ? i++ / (n - 1) : 0});
  return out;
}

// The centre is in fractions of the box, the radius in the painter's units. The fill covers the
// whole box and a gradient carries its last colour on past its radius, so the list has to end in
// `clear` or the picture beneath is covered.
void glow(QPainter& p, double W, double H, QPointF unitCentre, double radius, std::initializer_list<QColor> colours) {
  if (radius <= 0) return;
  QPointF centre(unitCentre.x() * W, unitCentre.y() * H);
  QRadialGradient g(centre, radius);
  for (const auto& s : even(colours)) g.setColorAt(s.at, s.colour);
  p.fillRect(QRectF(0, 0, W, H), g);
}

// A rounded rectangle with its own radius per corner, each limited to half
// the shorter side.
QPainterPath uneven(QRectF r, double topLeft, double topRight, double bottomRight, double bottomLeft) {
  // Half the shorter side keeps neighbouring corners from overlapping: a 10 by 4 rectangle allows
  // at most 2. `std::clamp` needs this not to be negative, which `figure` ensures by returning
  // early on an empty size.
  const double most = std::min(r.width(), r.height()) / 2;
  auto lim = [&](double v) { return std::clamp(v, 0.0, most); };
  topLeft = lim(topLeft), topRight = lim(topRight), bottomRight = lim(bottomRight), bottomLeft = lim(bottomLeft);
  QPainterPath path;
  path.moveTo(r.left() + topLeft, r.top());
  path.lineTo(r.right() - topRight, r.top());
  // Qt counts angles anticlockwise from three o'clock, so 90 with a sweep of -90 runs clockwise
  // from the top to the right side. The other corners follow in the same direction.
  path.arcTo(QRectF(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight), 90, -90);
  path.lineTo(r.right(), r.bottom() - bottomRight);
  path.arcTo(QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight), 0,
             -90);
  path.lineTo(r.left() + bottomLeft, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
  path.lineTo(r.left(), r.top() + topLeft);
  path.arcTo(QRectF(r.left(), r.top(), 2 * topLeft, 2 * topLeft), 180, -90);
  path.closeSubpath();
  return path;
}

// A person: a body with round shoulders and a head overlapping them, the
// body's bottom edge on b.
void figure(QPainter& p, double x, double b, double w, double h, const QColor& colour) {
  if (w <= 0 || h <= 0) return;
  const double top = b - h;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(uneven(QRectF(x - w / 2, top, w, h), 0.48 * w, 0.48 * w, 0.06 * w, 0.06 * w));
  // With a body 100 wide the head is a circle of 64 that starts 55 above the shoulders, so it
  // overlaps them by 9 and no gap shows.
  const double head = 0.64 * w;
  p.drawEllipse(QRectF(x - head / 2, top - 0.55 * w, head, head));
}

void dusk(QPainter& p, double W, double H) {
  vertical(p, W, H,
           {{ok(0.24, 0.06, 270), 0}, {ok(0.42, 0.11, 300), 0.38}, {ok(0.7, 0.15, 45), 0.64}, {ok(0.55, 0.13, 30), 1}});
  glow(p, W, H, {0.64, 0.62}, 0.16 * W, {ok(0.93, 0.09, 80), ok(0.8, 0.15, 55, 0.7), clear});
  p.setPen(Qt::NoPen);
  p.setBrush(ok(0.1, 0.02, 280));
  // Only the cap of this ellipse shows: its centre at 1.32 H less the radius of 0.55 H puts the
  // crest at 0.77 H.
  p.drawEllipse(QPointF(0.5 * W, 1.32 * H), 1.4 * W, 0.55 * H);
  figure(p, 0.395 * W, 0.7 * H, 0.03 * W, 0.16 * H, ok(0.07, 0.01, 280));
}

void room(QPainter& p, double W, double H) {
  QLinearGradient g(0, 0, W, 0);
  for (const auto& s : even({ok(0.3, 0.05, 50), ok(0.18, 0.03, 40), ok(0.12, 0.02, 40)})) g.setColorAt(s.at, s.colour);
  p.fillRect(QRectF(0, 0, W, H), g);
  glow(p, W, H, {0.3, 0.4}, 0.22 * W, {ok(0.85, 0.1, 75, 0.9), clear});
  figure(p, 0.69 * W, H, 0.22 * W, 0.62 * H, ok(0.09, 0.01, 40));
}

void night(QPainter& p, double W, double H) {
  vertical(p, W, H, {{ok(0.1, 0.03, 265), 0}, {ok(0.18, 0.05, 260), 0.5}, {ok(0.26, 0.06, 250), 1}});
  constexpr double heights[] = {0.3, 0.38, 0.33, 0.24, 0.36, 0.29, 0.4, 0.27, 0.34};
  p.setPen(Qt::NoPen);
  p.setBrush(ok(0.08, 0.02, 265));
  for (int i = 0; i < 9; ++i) {
    const double w = 0.11 * W, h = heights[i] * H;
    // Centres are 0.115 W apart and blocks 0.11 W wide, which leaves slits of 0.005 W. The first
    // block starts at -0.005 W and the last ends at 1.025 W, so the row reaches both edges. The
    // loop count has to match the length of `heights`.
    p.drawRect(QRectF((0.115 * i + 0.05) * W - w / 2, H - h, w, h));
  }
  // Lights are framed by width: a disc of that width on its point.
  p.setBrush(ok(0.75, 0.14, 200));
  p.drawEllipse(QPointF(0.2 * W, 0.7 * H), 0.012 * W, 0.012 * W);
  p.setBrush(ok(0.8, 0.14, 60));
  p.drawEllipse(QPointF(0.34 * W, 0.62 * H), 0.009 * W, 0.009 * W);
}

void day(QPainter& p, double W, double H) {
  // This opaque backdrop fills the whole box, so it has to come before the glow and the figure.
  vertical(p, W, H, {{ok(0.68, 0.03, 240), 0}, {ok(0.55, 0.03, 220), 0.5}, {ok(0.32, 0.03, 150), 1}});
  glow(p, W, H, {0.5, 0.46}, 0.34 * W, {ok(0.8, 0.02, 240), clear});
  figure(p, 0.5 * W, 0.82 * H, 0.12 * W, 0.4 * H, ok(0.22, 0.02, 30));
}

void hands(QPainter& p, double W, double H) {
  // The stops at 0.58 and 0.6 lie so close that the blend reads as an edge across the picture.
  vertical(p, W, H,
           {{ok(0.16, 0.01, 260), 0}, {ok(0.24, 0.02, 250), 0.58}, {ok(0.3, 0.01, 260), 0.6}, {ok(0.2, 0.01, 260), 1}});
  const QPointF centre(W / 2, H / 2);
  {
    // The glow squashed to 0.65 of its height about the picture's centre.
    p.save();
    // Qt applies the factors from left to right: centre to the origin, scale, then back. The
    // glow's centre at 0.64 H lands at 0.5 H + 0.65 * 0.14 H = 0.591 H.
    QTransform squash = QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(1, 0.65) *
                        QTransform::fromTranslate(centre.x(), centre.y());
    p.setTransform(squash, true);
    QRadialGradient g(QPointF(0.5 * W, 0.64 * H), 0.4 * W);
    g.setColorAt(0, ok(0.62, 0.07, 50));
    g.setColorAt(1, clear);
    // The squash shrinks the filled area too: a fill of just the box would end at 0.175 H and
    // 0.825 H and could cut the glow off. Three heights reach from -0.475 H to 1.475 H.
    p.fillRect(QRectF(0, -H, W, 3 * H), g);
    p.restore();
  }
  // The slab turned 40° about the horizontal axis through the picture's
  // centre, its lower side towards the eye. The eye stands the picture's
  // larger side away: a projective transform does the perspective.
  const double angle = 40 * std::numbers::pi / 180;
  const double eye = std::max(W, H);
  // A point y below the centre goes to y * cos / (1 - y * sin / eye), and x is divided by the same
  // term. In a 1600 by 900 picture the slab's middle has y = 180: the divisor is about 0.928, so
  // it lands near 149 and is drawn about 1.08 times as wide. Since y is at most half the eye's
  // distance inside the box, the divisor stays well above zero.
  QTransform turn(1, 0, 0, 0, std::cos(angle), -std::sin(angle) / eye, 0, 0, 1);
  QTransform about =
      QTransform::fromTranslate(-centre.x(), -centre.y()) * turn * QTransform::fromTranslate(centre.x(), centre.y());
  p.save();
  p.setTransform(about, true);
  p.setPen(Qt::NoPen);
  p.setBrush(ok(0.12, 0.01, 260));
  const double w = 0.6 * W, h = 0.16 * H;
  p.drawRoundedRect(QRectF(0.5 * W - w / 2, 0.7 * H - h / 2, w, h), 3, 3);
  p.restore();
}

}  // namespace

void paint(QPainter& painter, FootageArt art, QSizeF size) {
  const double W = size.width(), H = size.height();
  // Written as a negation so that a NaN size is turned away as well.
  if (!(W > 0) || !(H > 0)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Intersecting keeps a clip the caller has already set.
  painter.setClipRect(QRectF(0, 0, W, H), Qt::IntersectClip);
  switch (art) {
    case FootageArt::dusk:
      dusk(painter, W, H);
      break;
    case FootageArt::room:
      room(painter, W, H);
      break;
    case FootageArt::night:
      night(painter, W, H);
      break;
    case FootageArt::day:
      day(painter, W, H);
      break;
    case FootageArt::hands:
      hands(painter, W, H);
      break;
  }
  painter.restore();
}

QImage image(FootageArt art, QSize pixels) {
  if (pixels.isEmpty()) return {};
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it needs a fill before anything is blended onto it.
  out.fill(Qt::black);
  QPainter p(&out);
  paint(p, art, QSizeF(pixels));
  return out;
}

}  // namespace korvessan::FootageArtPainter
