#pragma once

// A card's poster: the picture scaled to fill its box and centred, the rest
// cut off, inside corners rounded like the preview's own; a poster that is
// missing or doesn't read draws nothing, so the preview's fill shows.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace korvessan {

class LibraryPoster : public QQuickPaintedItem {
  Q_OBJECT
  // A file URL, as the library gives its posters.
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY radiusChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)

public:
  explicit LibraryPoster(QQuickItem* parent = nullptr);
  QString source() const { return source_; }
  void setSource(const QString& source);
  bool loaded() const { return !image_.isNull(); }
  void paint(QPainter* painter) override;

Q_SIGNALS:
  void sourceChanged();
  void radiusChanged();

private:
  QString source_;
  QImage image_;
  double radius_ = 6;
};

}  // namespace korvessan
