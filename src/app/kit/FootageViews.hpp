#pragma once

// The painted stand-in pictures and the thumbnail as Qt Quick items.

#include "app/kit/KitValues.hpp"

#include <QImage>
#include <QQuickPaintedItem>

namespace korvessan {

// One of the five painted arts, filling the item and cut to it, with the
// corners rounded when asked.
class FootageArtView : public QQuickPaintedItem {
  Q_OBJECT
  // "dusk", "room", "night", "day" or "hands"; another name paints dusk.
  Q_PROPERTY(QString art READ art WRITE setArt NOTIFY changed)
  Q_PROPERTY(double cornerRadius MEMBER cornerRadius_ NOTIFY changed)

public:
  explicit FootageArtView(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  QString art() const { return QString::fromStdString(footageArtName(art_)); }
  void setArt(const QString& name);
  void classBegin() override;

Q_SIGNALS:
  void changed();

protected:
  FootageArt art_ = FootageArt::dusk;
  double cornerRadius_ = 0;
  void clipCorners(QPainter* painter) const;
};

// A still from an image file, filling its box and cropped to it; the painted
// art while there is no path, while the file is being read, and when it
// cannot be read. The file is looked up again each time the thumbnail is
// shown anew (path set, made visible, put in a window).
class Thumbnail : public FootageArtView {
  Q_OBJECT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  // In grey, for locked scenes.
  Q_PROPERTY(bool grey MEMBER grey_ NOTIFY changed)
  // True while a picture from the file is shown.
  Q_PROPERTY(bool showsPicture READ showsPicture NOTIFY pictureChanged)

public:
  explicit Thumbnail(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  QString path() const { return path_; }
  void setPath(const QString& path);
  bool showsPicture() const { return !picture_.isNull(); }
  // Asks the cache again.
  Q_INVOKABLE void refresh();

  // The part of a picture that fills a box of that ratio: centred, cropped.
  static QRectF cropFor(QSizeF picture, QSizeF box);

Q_SIGNALS:
  void pathChanged();
  void pictureChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  QString path_;
  bool grey_ = false;
  QImage picture_;
  QImage greyPicture_;
  void show(const QImage& picture);
};

}  // namespace korvessan
