#pragma once

// A frame layout drawn small: the screen recording as a steel box and the
// camera as a light box or circle, each where the edit engine places it, for
// a frame of the glyph's own size and a 16:9 recording. The boxes are worked
// out here; LayoutGlyph.qml draws them.

#include "core/model/FrameLayout.hpp"

#include <QObject>
#include <QVariant>

#include <optional>

namespace korvessan {

namespace LayoutGlyph {

// Points from the glyph's top-left corner.
struct Box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double radius = 0;
  bool operator==(const Box&) const = default;
};

struct Boxes {
  std::optional<Box> screen;  // drawn first
  std::optional<Box> camera;  // over the screen
};

// Nothing for no layout: the glyph then shows its placeholder symbol.
Boxes boxes(const std::optional<FrameLayout>& layout, double width, double height);

}  // namespace LayoutGlyph

// The boxes for QML: `layout` a FrameLayout as its JSON object (null for
// none); `screenBox` and `cameraBox` {x, y, width, height, radius} or null.
class LayoutGlyphBoxes : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant layout READ layout WRITE setLayout NOTIFY changed)
  Q_PROPERTY(double glyphWidth READ glyphWidth WRITE setGlyphWidth NOTIFY changed)
  Q_PROPERTY(double glyphHeight READ glyphHeight WRITE setGlyphHeight NOTIFY changed)
  Q_PROPERTY(bool hasLayout READ hasLayout NOTIFY changed)
  Q_PROPERTY(QVariant screenBox READ screenBox NOTIFY changed)
  Q_PROPERTY(QVariant cameraBox READ cameraBox NOTIFY changed)

public:
  explicit LayoutGlyphBoxes(QObject* parent = nullptr) : QObject(parent) {}
  QVariant layout() const { return layout_; }
  void setLayout(const QVariant& layout);
  double glyphWidth() const { return width_; }
  void setGlyphWidth(double w);
  double glyphHeight() const { return height_; }
  void setGlyphHeight(double h);
  bool hasLayout() const { return parsed_.has_value(); }
  QVariant screenBox() const;
  QVariant cameraBox() const;

Q_SIGNALS:
  void changed();

private:
  QVariant layout_;
  std::optional<FrameLayout> parsed_;
  double width_ = 64;
  double height_ = 36;
};

}  // namespace korvessan
