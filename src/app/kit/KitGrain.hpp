#pragma once

// The film grain over a window, with holes wherever footage is shown.

#include <QtQml/qqml.h>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace korvessan {

namespace KitGrain {
inline constexpr int side = 180;
inline constexpr std::uint32_t seed = 0x4b6f7276;  // fixed: the same grain on every run
// 180 × 180 pixels, four equal bytes each: white at opacity v / 255.
const std::vector<std::uint8_t>& bytes();
QImage texture();
}  // namespace KitGrain

// Attached as `ClearOfGrain.clear: true`: the item's scene rectangle, cut to
// the viewport of the scroll view it lies in, is kept clear of its window's
// grain.
class ClearOfGrain : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool clear READ clear WRITE setClear NOTIFY clearChanged)
  QML_ATTACHED(ClearOfGrain)

public:
  explicit ClearOfGrain(QObject* attachee);
  ~ClearOfGrain() override;
  static ClearOfGrain* qmlAttachedProperties(QObject* object) { return new ClearOfGrain(object); }

  bool clear() const { return clear_; }
  void setClear(bool v);
  // In scene coordinates; empty when the item is hidden or scrolled away.
  QRectF hole() const;
  QQuickWindow* window() const;

  // The holes of one window, in the order their items joined.
  static std::vector<QRectF> holes(const QQuickWindow* window);

Q_SIGNALS:
  void clearChanged();

private Q_SLOTS:
  void changedSlot() { changed(); }

private:
  QPointer<QQuickItem> item_;
  // The window the hole was last cut in.
  QPointer<QQuickWindow> shownIn_;
  bool clear_ = false;
  void follow();
  void changed();
};

// The grain at its opacity over its whole size, minus the window's holes. It
// takes no pointer events.
class GrainOverlay : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double grainOpacity MEMBER opacity_ NOTIFY changed)
  // Read again each time the preference is written, in every window.
  Q_PROPERTY(bool enabledByPreference READ enabledByPreference NOTIFY preferenceChanged)
  // True while something covers the pictures (a sheet, an overlay): the
  // grain then leaves no holes.
  Q_PROPERTY(bool coversHoles MEMBER coversHoles_ NOTIFY changed)

public:
  explicit GrainOverlay(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  // The "filmGrain" preference, true unless turned off.
  static bool enabledByPreference();
  // Asks every overlay in the window to draw again.
  static void holesMoved(const QQuickWindow* window);
  // Tells every overlay that "filmGrain" was written, on the application's
  // thread whichever thread wrote it.
  static void grainPreferenceChanged();

Q_SIGNALS:
  void changed();
  void preferenceChanged();

private:
  double opacity_ = 0.035;
  bool coversHoles_ = false;
};

}  // namespace korvessan
