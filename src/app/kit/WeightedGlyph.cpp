#include "app/kit/WeightedGlyph.hpp"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace korvessan {
namespace {

// The glyph's outline at a size, from the font's one face: icons are many
// and their glyphs few, so each outline is read once.
QPainterPath outline(const QFont& font, const QString& glyph) {
  QFont regular(font);
  regular.setWeight(QFont::Normal);
  regular.setBold(false);
  const QRawFont raw = QRawFont::fromFont(regular);
  if (!raw.isValid()) return {};
  const QList<quint32> indexes = raw.glyphIndexesForString(glyph);
  if (indexes.size() != 1 || indexes.front() == 0) return {};
  static QHash<QString, QPainterPath> made;
  const QString key = raw.familyName() + QLatin1Char('/') + QString::number(raw.pixelSize()) + QLatin1Char('/') +
                      QString::number(indexes.front());
  auto found = made.constFind(key);
  if (found == made.constEnd()) found = made.insert(key, raw.pathForGlyph(indexes.front()));
  return *found;
}

double pixelsOf(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  return raw.isValid() ? raw.pixelSize() : 0;
}

}  // namespace

WeightedGlyph::WeightedGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // Its texture is taken pixel for pixel, never blurred between two.
  setSmooth(false);
  connect(this, &WeightedGlyph::changed, this, [this] { refresh(); });
  connect(this, &WeightedGlyph::colorChanged, this, [this] { update(); });
}

double WeightedGlyph::growth(int weight, double pixels) {
  // The ink's growth in ems at the weights asked for, bold well past the
  // faint synthetic bold the font engine makes of a single face.
  struct Step {
    int weight;
    double em;
  };
  static constexpr Step steps[] = {{400, 0}, {500, 0.02}, {600, 0.035}, {700, 0.05}, {900, 0.08}};
  if (weight <= steps[0].weight) return 0;
  for (std::size_t i = 1; i < std::size(steps); ++i)
    if (weight <= steps[i].weight) {
      const Step a = steps[i - 1], b = steps[i];
      return (a.em + (b.em - a.em) * (weight - a.weight) / double(b.weight - a.weight)) * pixels;
    }
  return steps[std::size(steps) - 1].em * pixels;
}

void WeightedGlyph::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickPaintedItem::itemChange(change, data);
  if (change != ItemParentHasChanged) return;
  // A parent that lets it go is most often being destroyed itself: it is
  // left untouched.
  quieted_ = nullptr;
  if (data.item) refresh();
}

void WeightedGlyph::leaveParentInk(bool left) {
  QQuickItem* parent = parentItem();
  if (quieted_ && (quieted_ != parent || !left)) {
    quieted_->setFlag(ItemHasContents, true);
    quieted_->update();
    quieted_ = nullptr;
  }
  if (left && parent && !quieted_) {
    // The text's node goes at the next frame only when it was marked changed
    // while it still had contents.
    parent->update();
    parent->setFlag(ItemHasContents, false);
    quieted_ = parent;
  }
}

void WeightedGlyph::refresh() {
  if (!parentItem()) return;
  const double pixels = pixelsOf(font_);
  pen_ = growth(font_.weight(), pixels);
  path_ = glyph_.isEmpty() || pixels <= 0 ? QPainterPath() : outline(font_, glyph_);
  const bool drawing = !path_.isEmpty() && (pen_ > 0 || always_);
  leaveParentInk(drawing);
  if (drawing != drawing_) {
    drawing_ = drawing;
    Q_EMIT drawingChanged();
  }
  setVisible(drawing);
  if (!drawing) return;
  // The text lays its line on a whole pixel.
  path_.translate(originX_, std::floor(originY_ + 0.5));
  stroke_ = QPainterPath();
  if (pen_ > 0) {
    QPainterPathStroker stroker;
    stroker.setWidth(pen_);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    stroke_ = stroker.createStroke(path_);
  }
  // Whole pixels, so the texture lies on the window's pixels unresampled.
  const QRectF ink = path_.boundingRect().adjusted(-pen_ / 2, -pen_ / 2, pen_ / 2, pen_ / 2);
  const double left = std::floor(ink.left()) - 1, top = std::floor(ink.top()) - 1;
  setPosition(QPointF(left, top));
  setSize(QSizeF(std::ceil(ink.right()) + 1 - left, std::ceil(ink.bottom()) + 1 - top));
  update();
}

void WeightedGlyph::paint(QPainter* painter) {
  if (!drawing_) return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->translate(-x(), -y());
  // The outline and its stroke in the colour made opaque, then the colour's
  // own alpha over all: where the two overlap the ink is laid once.
  QColor solid(color_);
  solid.setAlphaF(1);
  if (!stroke_.isEmpty()) painter->fillPath(stroke_, solid);
  painter->fillPath(path_, solid);
  if (color_.alpha() < 255) {
    painter->resetTransform();
    painter->setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter->fillRect(QRect(0, 0, painter->device()->width(), painter->device()->height()),
                      QColor(0, 0, 0, color_.alpha()));
  }
}

}  // namespace korvessan
