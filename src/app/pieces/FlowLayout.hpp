#pragma once

// A layout that wraps its children into lines, left to right, each child at
// its own ideal size and centred vertically in its line. The arithmetic is
// plain C++ so that it is tested without a display; the QML item places its
// child items by it.

#include <QQuickItem>

#include <cstddef>
#include <limits>
#include <vector>

namespace korvessan {

struct FlowLine {
  std::vector<std::size_t> children;
  double width = 0;
  double height = 0;
  friend bool operator==(const FlowLine&, const FlowLine&) = default;
};

struct FlowPlace {
  double x = 0;
  double y = 0;
};

// Lines for the available width: a child joins the current line while the
// line's width, the spacing and the child's width fit; otherwise it starts a
// line of its own (so a child wider than the width sits alone and overflows).
std::vector<FlowLine> arrangeFlow(double width, const std::vector<QSizeF>& sizes, double spacing);

// The size the children need for a proposed width (infinity: no limit, one
// line): the widest line, capped at the proposed width, and the lines' heights
// with the line spacing between them; nothing gives zero by zero.
QSizeF flowSize(double proposedWidth, const std::vector<QSizeF>& sizes, double spacing, double lineSpacing);

// Each child's top-leading corner within bounds of that width, lines
// left-aligned from the top.
std::vector<FlowPlace> placeFlow(double width, const std::vector<QSizeF>& sizes, double spacing, double lineSpacing);

// The QML item. Its children (a Repeater's items, not the Repeater) are
// placed at the sizes their views give them, their implicit sizes where none
// is given, by the rules above for its width when one is given (set or anchored), on one line
// otherwise; its implicit width is the one-line width and its implicit height
// the height at its width.
class FlowLayout : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
  Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
  Q_PROPERTY(int lineCount READ lineCount NOTIFY arranged)

public:
  explicit FlowLayout(QQuickItem* parent = nullptr);

  qreal spacing() const { return spacing_; }
  void setSpacing(qreal v);
  qreal lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(qreal v);
  int lineCount() const { return lineCount_; }

Q_SIGNALS:
  void spacingChanged();
  void lineSpacingChanged();
  void arranged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;
  void componentComplete() override;

private:
  qreal spacing_ = 0;
  qreal lineSpacing_ = 0;
  int lineCount_ = 0;
  bool placing_ = false;

  void arrange();
  void watch(QQuickItem* child);
  std::vector<QQuickItem*> shown() const;
};

}  // namespace korvessan
