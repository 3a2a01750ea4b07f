/*
 * Draws a blurred, tinted copy of another item's text. A changed property emits `changed`, which
 * the constructor ties to `follow`; that slot moves and sizes the item around its source and asks
 * for a repaint. Painting then calls `shape`, which reads the source's font, words and alignment
 * through its properties, draws them in black, blurs the alpha alone and hands it back to be
 * tinted. `margin` ties the steps together: the item grows by it on every side and the text is
 * drawn that far in, so the blur has room to spread.
 */
#include "app/kit/TextShadow.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPainter>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvessan {

namespace {

// A blur radius is taken as two standard deviations, as the kit's shadows take it.
double sigmaFor(double blur) {
  return std::max(0.0, blur) / 2;
}

// Blurs the plane in place, along rows first and then along columns, which gives the same result
// as a two-dimensional kernel for far fewer products. The plane must hold width times height
// values, row by row.
void gaussian(std::vector<float>& plane, int width, int height, double sigma) {
  // Three deviations each way: a sigma of 4 reaches 12 samples and takes a kernel of 25. A sigma
  // of 0 reaches none, and the plane is left sharp.
  const int reach = int(std::ceil(3 * sigma));
  if (reach <= 0) return;
  std::vector<float> kernel(size_t(2 * reach + 1));
  float sum = 0;
  for (int i = -reach; i <= reach; ++i)
    sum += kernel[size_t(i + reach)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
  // Weights that sum to one keep the ink's total strength unchanged.
  for (auto& k : kernel) k /= sum;
  std::vector<float> out(plane.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        float acc = 0;
        for (int i = -reach; i <= reach; ++i) {
          const int xi = pass == 0 ? x + i : x, yi = pass == 0 ? y : y + i;
          // Samples past the edge count as transparent, and the weights are not rescaled for them.
          if (xi < 0 || yi < 0 || xi >= width || yi >= height) continue;
          acc += plane[size_t(yi) * size_t(width) + size_t(xi)] * kernel[size_t(i + reach)];
        }
        out[size_t(y) * size_t(width) + size_t(x)] = acc;
      }
    // The second pass must read what the first one wrote; the old plane becomes scratch space and
    // is overwritten whole.
    plane.swap(out);
  }
}

}  // namespace

TextShadow::TextShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &TextShadow::changed, this, &TextShadow::follow);
}

void TextShadow::setSource(QQuickItem* source) {
  if (source == source_) return;
  // Without this, the former source would go on moving the shadow.
  for (const auto& link : links_) disconnect(link);
  links_.clear();
  source_ = source;
  if (source) {
    // Whatever changes how the text is drawn, or where, moves the shadow with it.
    const QMetaObject* seen = source->metaObject();
    // The notify signals are known only at run time, so the slot is looked up by name too:
    // renaming `follow` means changing this string.
    const QMetaMethod refollow = metaObject()->method(metaObject()->indexOfSlot("follow()"));
    for (const char* name : {"text", "font", "horizontalAlignment", "verticalAlignment", "elide", "wrapMode", "x", "y",
                             "width", "height", "visible"}) {
      const int at = seen->indexOfProperty(name);
      // A source without one of these properties is still followed by the others.
      if (at < 0) continue;
      const QMetaProperty property = seen->property(at);
      if (property.hasNotifySignal()) links_ << connect(source, property.notifySignal(), this, refollow);
    }
  }
  Q_EMIT changed();
}

void TextShadow::setBlur(double v) {
  if (v == blur_) return;
  blur_ = v;
  Q_EMIT changed();
}

void TextShadow::setColor(const QColor& v) {
  if (v == color_) return;
  color_ = v;
  Q_EMIT changed();
}

void TextShadow::setOffsetX(double v) {
  if (v == offsetX_) return;
  offsetX_ = v;
  Q_EMIT changed();
}

void TextShadow::setOffsetY(double v) {
  if (v == offsetY_) return;
  offsetY_ = v;
  Q_EMIT changed();
}

int TextShadow::margin() const {
  // The kernel's reach in logical units, plus one for rounding: a blur of 8 has a sigma of 4 and
  // gives 12 + 1 = 13. No blur needs no margin.
  return int(std::ceil(3 * sigmaFor(blur_))) + (blur_ > 0 ? 1 : 0);
}

void TextShadow::follow() {
  if (!source_) {
    setVisible(false);
    return;
  }
  const double m = margin();
  // Source coordinates are used as they stand, which holds only while both items share a parent.
  // With a source at x 20, an offset of 2 and a margin of 13, the shadow starts at 9.
  setX(source_->x() + offsetX_ - m);
  setY(source_->y() + offsetY_ - m);
  setWidth(source_->width() + 2 * m);
  setHeight(source_->height() + 2 * m);
  setVisible(source_->isVisible());
  update();
}

QImage TextShadow::shape() const {
  const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up so that a fractional scale cuts nothing off: 101 units at 1.5 take 152 pixels.
  const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
  if (!source_ || pixels.isEmpty()) return {};
  QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  // The screen's logical resolution: the kit's fonts are sized for it, so the
  // text comes out as many points high here as the source draws it.
  double dpi = 96;
  if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  drawn.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  drawn.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  {
    QPainter p(&drawn);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(ratio, ratio);
    const QFont font = source_->property("font").value<QFont>();
    p.setFont(font);
    p.setPen(Qt::black);
    const double m = margin();
    // The source's own box inside the enlarged item, so alignment and eliding work against the
    // width the source has.
    const QRectF box(m, m, source_->width(), source_->height());
    const int alignment =
        source_->property("horizontalAlignment").toInt() | source_->property("verticalAlignment").toInt();
    const bool wraps = source_->property("wrapMode").toInt() != 0;
    QString text = source_->property("text").toString();
    // Qt's Text: 0 left, 1 right, 2 middle, 3 none.
    const int elide = source_->property("elide").toInt();
    // Only a single line is elided here; wrapped text keeps all its words.
    if (!wraps && elide >= 0 && elide <= 2) {
      const Qt::TextElideMode mode = elide == 0 ? Qt::ElideLeft : elide == 1 ? Qt::ElideRight : Qt::ElideMiddle;
      text = QFontMetricsF(font).elidedText(text, mode, box.width());
    }
    p.drawText(box, alignment | (wraps ? Qt::TextWordWrap : Qt::TextSingleLine), text);
  }
  const int w = drawn.width(), h = drawn.height();
  std::vector<float> plane(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    for (int x = 0; x < w; ++x) plane[size_t(y) * size_t(w) + size_t(x)] = qAlpha(row[x]) / 255.f;
  }
  // The plane is in device pixels, so the logical sigma is scaled to match.
  gaussian(plane, w, h, sigmaFor(blur_) * ratio);
  QImage alpha(w, h, QImage::Format_Alpha8);
  for (int y = 0; y < h; ++y) {
    uchar* row = alpha.scanLine(y);
    for (int x = 0; x < w; ++x)
      row[x] = uchar(std::lround(std::clamp(plane[size_t(y) * size_t(w) + size_t(x)], 0.f, 1.f) * 255));
  }
  return alpha;
}

void TextShadow::paint(QPainter* painter) {
  const QImage alpha = shape();
  // No source or an empty size gives a null image, and nothing is painted.
  if (alpha.isNull()) return;
  QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(Qt::transparent);
  {
    QPainter p(&tinted);
    p.drawImage(0, 0, alpha);
    // Keeps the blurred alpha and takes only the colour from the fill, scaled by the colour's own
    // alpha.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color_);
  }
  // Set after the tinting, which works in raw pixels; from here the image draws at its logical
  // size.
  tinted.setDevicePixelRatio(window() ? window()->effectiveDevicePixelRatio() : 1.0);
  painter->drawImage(QPointF(0, 0), tinted);
}

}  // namespace korvessan
