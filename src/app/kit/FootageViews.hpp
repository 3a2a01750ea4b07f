#pragma once

// The painted stand-in pictures and the thumbnail as Qt Quick items.

#include "app/kit/KitValues.hpp"

#include <QImage>
#include <QQuickPaintedItem>

namespace korvessan {

// One of the five painted arts, filling the item and cut to it, with the
// corners rounded when asked, and toned when asked: drained of colour by
// `greyscale` (0 none, 1 all grey), multiplied by a grey of lightness
// `multiply` (1 leaves it), then lightened or darkened by `brightness`
// (added to every channel, -1 to 1; 0 leaves it).
class FootageArtView : public QQuickPaintedItem {
  Q_OBJECT
  // "dusk", "room", "night", "day" or "hands"; another name paints dusk.
  Q_PROPERTY(QString art READ art WRITE setArt NOTIFY changed)
  Q_PROPERTY(double cornerRadius MEMBER cornerRadius_ NOTIFY changed)
  Q_PROPERTY(double greyscale MEMBER greyscale_ NOTIFY changed)
  Q_PROPERTY(double multiply MEMBER multiply_ NOTIFY changed)
  Q_PROPERTY(double brightness MEMBER brightness_ NOTIFY changed)

public:
  explicit FootageArtView(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  QString art() const { return QString::fromStdString(footageArtName(art_)); }
  void setArt(const QString& name);
  void classBegin() override;

  // Drains `amount` of the colour from every pixel towards its luminance,
  // multiplies its colour by `multiply`, then adds `brightness`; alpha stays.
  static void tone(QImage& image, double amount, double multiply, double brightness = 0);
  // The same tone on one colour, for what is drawn beside a toned picture.
  static QColor toned(const QColor& color, double amount, double multiply);

Q_SIGNALS:
  void changed();

protected:
  FootageArt art_ = FootageArt::dusk;
  double cornerRadius_ = 0;
  double greyscale_ = 0;
  double multiply_ = 1;
  double brightness_ = 0;
  void clipCorners(QPainter* painter) const;
  // What the item shows, before its tone, over a box of `size`.
  virtual void paintPicture(QPainter& painter, QSizeF size);
  virtual double greyness() const { return greyscale_; }
};

// A still from an image file, filling its box and cropped to it; the painted
// art while there is no path, while the file is being read, and when it
// cannot be read. The file is looked up again each time the thumbnail is
// shown anew (its path given, even the same one again, made visible, put in
// a window).
class Thumbnail : public FootageArtView {
  Q_OBJECT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  // All grey, for locked scenes: `greyscale` 1.
  Q_PROPERTY(bool grey MEMBER grey_ NOTIFY changed)
  // True while a picture from the file is shown.
  Q_PROPERTY(bool showsPicture READ showsPicture NOTIFY pictureChanged)

public:
  explicit Thumbnail(QQuickItem* parent = nullptr);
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
  void paintPicture(QPainter& painter, QSizeF size) override;
  double greyness() const override { return grey_ ? 1 : greyscale_; }

private:
  QString path_;
  bool grey_ = false;
  QImage picture_;
  void show(const QImage& picture);
};

}  // namespace korvessan
