#include "app/pieces/FlowLayout.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

std::vector<FlowLine> arrangeFlow(double width, const std::vector<QSizeF>& sizes, double spacing) {
  std::vector<FlowLine> lines;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const QSizeF& size = sizes[i];
    if (!lines.empty() && lines.back().width + spacing + size.width() <= width) {
      FlowLine& line = lines.back();
      line.children.push_back(i);
      line.width += spacing + size.width();
      line.height = std::max(line.height, size.height());
    } else {
      lines.push_back(FlowLine{{i}, size.width(), size.height()});
    }
  }
  return lines;
}

QSizeF flowSize(double proposedWidth, const std::vector<QSizeF>& sizes, double spacing, double lineSpacing) {
  const auto lines = arrangeFlow(proposedWidth, sizes, spacing);
  if (lines.empty()) return {0, 0};
  double widest = 0, height = 0;
  for (const auto& line : lines) {
    widest = std::max(widest, line.width);
    height += line.height;
  }
  height += lineSpacing * double(lines.size() - 1);
  return {std::isinf(proposedWidth) ? widest : std::min(widest, proposedWidth), height};
}

std::vector<FlowPlace> placeFlow(double width, const std::vector<QSizeF>& sizes, double spacing, double lineSpacing) {
  std::vector<FlowPlace> places(sizes.size());
  double y = 0;
  for (const auto& line : arrangeFlow(width, sizes, spacing)) {
    double x = 0;
    for (std::size_t i : line.children) {
      places[i] = FlowPlace{x, y + (line.height - sizes[i].height()) * 0.5};
      x += sizes[i].width() + spacing;
    }
    y += line.height + lineSpacing;
  }
  return places;
}

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal v) {
  if (v == spacing_) return;
  spacing_ = v;
  polish();
  Q_EMIT spacingChanged();
}

void FlowLayout::setLineSpacing(qreal v) {
  if (v == lineSpacing_) return;
  lineSpacing_ = v;
  polish();
  Q_EMIT lineSpacingChanged();
}

// Placed at once, not at the next polish: a list that builds this in a
// delegate takes the delegate's height as it stands when made, and a row
// growing by its chips only afterwards pushed the rows past the list's end,
// which it then dropped and built again, for good.
void FlowLayout::componentComplete() {
  QQuickItem::componentComplete();
  arrange();
}

void FlowLayout::watch(QQuickItem* child) {
  // A child's own size or visibility changing moves the others.
  connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
  connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
  connect(child, &QQuickItem::widthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
  connect(child, &QQuickItem::heightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
  connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& value) {
  if (change == ItemChildAddedChange) {
    watch(value.item);
    polish();
  } else if (change == ItemChildRemovedChange) {
    disconnect(value.item, nullptr, this, nullptr);
    polish();
  }
  QQuickItem::itemChange(change, value);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (!placing_ && newGeometry.width() != oldGeometry.width()) polish();
}

std::vector<QQuickItem*> FlowLayout::shown() const {
  // A hidden child takes no place, and a Repeater is no child of the flow:
  // only the items it makes are.
  std::vector<QQuickItem*> items;
  for (auto* child : childItems())
    if (child->isVisible() && !child->inherits("QQuickRepeater")) items.push_back(child);
  return items;
}

void FlowLayout::updatePolish() {
  arrange();
}

void FlowLayout::arrange() {
  const auto items = shown();
  std::vector<QSizeF> sizes;
  sizes.reserve(items.size());
  // Each child at the size its view gives it, which is its implicit size
  // where the view gives none: a caption set 20 high stays 20 on a line of
  // its own.
  for (auto* item : items) sizes.emplace_back(item->width(), item->height());
  const double width = widthValid() ? this->width() : std::numeric_limits<double>::infinity();
  const auto lines = arrangeFlow(width, sizes, spacing_);
  const auto places = placeFlow(width, sizes, spacing_, lineSpacing_);
  placing_ = true;
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->setPosition(QPointF(places[i].x, places[i].y));
  const QSizeF oneLine = flowSize(std::numeric_limits<double>::infinity(), sizes, spacing_, lineSpacing_);
  setImplicitWidth(oneLine.width());
  setImplicitHeight(flowSize(width, sizes, spacing_, lineSpacing_).height());
  placing_ = false;
  lineCount_ = int(lines.size());
  Q_EMIT arranged();
}

}  // namespace korvessan
