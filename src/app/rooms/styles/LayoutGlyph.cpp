/*
 * Works out where a layout's screen and camera fall inside a small frame and hands the boxes to
 * QML as maps. The layout is parsed once, when it is set, while the boxes are computed on each
 * read from the parsed layout and the current size, so a new size only has to send the signal.
 */
#include "app/rooms/styles/LayoutGlyph.hpp"

#include "core/extensions/LayoutGeometry.hpp"
#include "core/json/Coding.hpp"

#include <QJSValue>
#include <QJsonDocument>

#include <algorithm>

namespace korvessan {

namespace LayoutGlyph {

Boxes boxes(const std::optional<FrameLayout>& layout, double width, double height) {
  Boxes out;
  if (!layout) return out;
  using Kind = FrameLayout::Kind;
  const LayoutGeometry::Size frame(width, height);
  // The geometry comes as fractions of the frame: an x of 0.5 in a glyph 64 wide becomes 32. The
  // radius is passed through unscaled, so callers give it in points.
  auto points = [&](const LayoutGeometry::Rect& r, double radius) {
    return Box{r.x * width, r.y * height, r.w * width, r.h * height, radius};
  };
  // A layout of kind you has no screen box and one of kind screen has no camera box; the other
  // kinds get both.
  if (layout->kind != Kind::you) {
    const LayoutGeometry::Rect r = LayoutGeometry::screenRect(*layout, frame, LayoutGeometry::Size(16, 9));
    const bool rounded = layout->screen == FrameLayout::Screen::framed || layout->kind == Kind::sideBySide;
    out.screen = points(r, rounded ? 1.5 : 0);
  }
  if (layout->kind != Kind::screen) {
    // The shape's radius is a fraction of the shorter side, so it is applied after scaling: 0.5 on
    // a box of 12 by 9 gives 4.5.
    Box camera = points(LayoutGeometry::cameraRect(*layout, frame), 0);
    if (layout->kind == Kind::screenAndYou)
      camera.radius = std::min(camera.w, camera.h) * FrameLayout::radius(layout->shape);
    else if (layout->kind == Kind::sideBySide)
      camera.radius = 1.5;
    out.camera = camera;
  }
  return out;
}

}  // namespace LayoutGlyph

namespace {

QVariant boxValue(const std::optional<LayoutGlyph::Box>& box) {
  if (!box) return {};
  return QVariantMap{{"x", box->x}, {"y", box->y}, {"width", box->w}, {"height", box->h}, {"radius", box->radius}};
}

}  // namespace

void LayoutGlyphBoxes::setLayout(const QVariant& layout) {
  layout_ = layout;
  // Cleared before parsing, so a null or unreadable layout leaves none behind instead of the
  // previous one.
  parsed_.reset();
  // A layout written in QML comes as a script value.
  const QVariant value =
      layout.metaType() == QMetaType::fromType<QJSValue>() ? layout.value<QJSValue>().toVariant() : layout;
  if (value.isValid() && !value.isNull()) {
    // The decoder reads JSON text, hence the detour; the view passed to it borrows these bytes,
    // which must outlive the call.
    const QByteArray text = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    try {
      parsed_ = decodeText<FrameLayout>(std::string_view(text.constData(), size_t(text.size())));
    } catch (const std::exception&) {
      // A layout that doesn't read draws as none.
    }
  }
  Q_EMIT changed();
}

void LayoutGlyphBoxes::setGlyphWidth(double w) {
  if (w == width_) return;
  width_ = w;
  Q_EMIT changed();
}

void LayoutGlyphBoxes::setGlyphHeight(double h) {
  if (h == height_) return;
  height_ = h;
  Q_EMIT changed();
}

QVariant LayoutGlyphBoxes::screenBox() const {
  return boxValue(LayoutGlyph::boxes(parsed_, width_, height_).screen);
}

QVariant LayoutGlyphBoxes::cameraBox() const {
  return boxValue(LayoutGlyph::boxes(parsed_, width_, height_).camera);
}

}  // namespace korvessan
