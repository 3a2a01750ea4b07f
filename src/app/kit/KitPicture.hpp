#pragma once

// A picture file drawn into its box, painted like the kit's other pictures.
// Qt's Image keeps its picture in a cache of the engine's and a texture in
// the scene graph's, which the software scene graph never frees once the
// picture outlives its last window; this one holds its picture itself.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace korvessan {

class KitPicture : public QQuickPaintedItem {
  Q_OBJECT
  // A file URL or a path; empty for none.
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  // Whether the file was read as a picture.
  Q_PROPERTY(bool ready READ ready NOTIFY sourceChanged)

public:
  explicit KitPicture(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

  QString source() const { return source_; }
  void setSource(const QString& v);
  bool ready() const { return !picture_.isNull(); }

Q_SIGNALS:
  void sourceChanged();

private:
  QString source_;
  QImage picture_;
};

}  // namespace korvessan
