#pragma once

// The scene strip's inputs, layout and gestures; SceneStrip.qml draws what
// this computes. The strip changes nothing itself: it asks its host through
// `seekAsked` and `rangeAsked` and draws what the host passes back. A host
// that handles `rangeAsked` takes stretches; without a handler every drag
// only seeks.

#include "app/kit/StripGestures.hpp"

#include <QQuickItem>
#include <QVariant>

namespace korvessan {

class SceneStripCore : public QQuickItem {
  Q_OBJECT
  // Each scene a map: id, number, title, start, end, art, thumbnail, locked,
  // changed, passage.
  Q_PROPERTY(QVariantList scenes READ scenes WRITE setScenes NOTIFY inputsChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY inputsChanged)
  // A number, or undefined for no playhead.
  Q_PROPERTY(QVariant playhead READ playhead WRITE setPlayhead NOTIFY inputsChanged)
  // Each mark a map: id, time, kind ("director", "outside", "editor"), fresh.
  Q_PROPERTY(QVariantList marks READ marks WRITE setMarks NOTIFY inputsChanged)
  // [lower, upper] in seconds, or undefined for no stretch.
  Q_PROPERTY(QVariant range READ range WRITE setRange NOTIFY inputsChanged)
  Q_PROPERTY(bool tall READ tall WRITE setTall NOTIFY inputsChanged)
  Q_PROPERTY(bool showsNames READ showsNames WRITE setShowsNames NOTIFY inputsChanged)
  Q_PROPERTY(bool rangeEditable READ rangeEditable WRITE setRangeEditable NOTIFY inputsChanged)
  Q_PROPERTY(bool drawsOnDrag READ drawsOnDrag WRITE setDrawsOnDrag NOTIFY inputsChanged)
  // False while a host that handles `rangeAsked` takes no stretch now: the
  // strip then acts as one given no stretch callback, and every drag seeks.
  Q_PROPERTY(bool offersRange READ offersRange WRITE setOffersRange NOTIFY inputsChanged)

  // What the view draws.
  Q_PROPERTY(int tileCount READ tileCount NOTIFY laidOut)
  Q_PROPERTY(QVariantList tiles READ tiles NOTIFY laidOut)
  Q_PROPERTY(QVariantList markItems READ markItems NOTIFY laidOut)
  Q_PROPERTY(QVariantMap stretch READ stretch NOTIFY laidOut)
  Q_PROPERTY(bool hasPlayhead READ hasPlayhead NOTIFY laidOut)
  Q_PROPERTY(double playheadX READ playheadX NOTIFY laidOut)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY laidOut)
  Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY laidOut)
  Q_PROPERTY(double span READ span NOTIFY laidOut)
  Q_PROPERTY(double usable READ usable NOTIFY laidOut)
  // The cursor the strip asked for last: "arrow", "crosshair", "resize",
  // "openHand", "closedHand".
  Q_PROPERTY(QString cursorName READ cursorName NOTIFY cursorChanged)

public:
  explicit SceneStripCore(QQuickItem* parent = nullptr);

  QVariantList scenes() const { return sceneValues_; }
  void setScenes(const QVariantList& v);
  double duration() const { return duration_; }
  void setDuration(double v);
  QVariant playhead() const { return playhead_ ? QVariant(*playhead_) : QVariant(); }
  void setPlayhead(const QVariant& v);
  QVariantList marks() const { return marks_; }
  void setMarks(const QVariantList& v);
  QVariant range() const;
  void setRange(const QVariant& v);
  bool tall() const { return tall_; }
  bool showsNames() const { return showsNames_; }
  bool rangeEditable() const { return rangeEditable_; }
  bool drawsOnDrag() const { return drawsOnDrag_; }
  bool offersRange() const { return offersRange_; }
  void setTall(bool v);
  void setShowsNames(bool v);
  void setRangeEditable(bool v);
  void setDrawsOnDrag(bool v);
  void setOffersRange(bool v);

  int tileCount() const { return int(scenes_.size()); }
  QVariantList tiles() const { return tiles_; }
  QVariantList markItems() const { return markItems_; }
  QVariantMap stretch() const { return stretch_; }
  bool hasPlayhead() const { return playhead_.has_value(); }
  double playheadX() const { return playhead_ ? layout_.x(*playhead_) : 0; }
  int currentIndex() const { return current_ ? int(*current_) : -1; }
  QString accessibleValue() const;
  double span() const { return layout_.span(); }
  double usable() const { return layout_.usable(); }
  QString cursorName() const { return cursorName_; }

  Q_INVOKABLE double xOf(double seconds) const { return layout_.x(seconds); }
  Q_INVOKABLE double timeAt(double x) const { return layout_.time(x); }
  // The accessibility adjustment: by scene.
  Q_INVOKABLE void increment();
  Q_INVOKABLE void decrement();

  const std::vector<StripScene>& stripScenes() const { return scenes_; }
  static StripScene sceneFrom(const QVariantMap& map);
  static QVariantMap sceneValue(const StripScene& scene);

Q_SIGNALS:
  void inputsChanged();
  void laidOut();
  void cursorChanged();
  void seekAsked(double time);
  void rangeAsked(double lower, double upper);
  void rangeEnded(bool drawn);
  // A right-click on a tile; the host opens the scene's menu.
  void menuAsked(const QVariantMap& scene, int index, double x, double y);

protected:
  void componentComplete() override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;

private:
  QVariantList sceneValues_;
  std::vector<StripScene> scenes_;
  double duration_ = 0;
  std::optional<double> playhead_;
  QVariantList marks_;
  std::optional<StripRange> range_;
  bool tall_ = false, showsNames_ = true, rangeEditable_ = false, drawsOnDrag_ = false, offersRange_ = true;

  StripLayout layout_;
  std::optional<std::size_t> current_;
  QVariantList tiles_, markItems_;
  QVariantMap stretch_;
  QString cursorName_ = QStringLiteral("arrow");

  StripGestures gestures_;
  double pressX_ = 0;
  bool pressShift_ = false;

  bool takesRange() const;
  StripGestureInputs inputs() const;
  StripGestureHost host();
  void setCursorTo(StripCursor c);
  void relayout();
};

}  // namespace korvessan
