#pragma once

// What the box layer over the picture shows and does, worked out from the
// film: the box near the playhead, its label and spoken form, whether drags
// are taken, and one drag at a time through RegionDrag.

#include "app/rooms/notes/RegionDrag.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace korvessan {

class FilmModel;

class RegionLayerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  // The picture's size in points, as the layer lays it out.
  Q_PROPERTY(qreal pictureWidth READ pictureWidth WRITE setPictureWidth NOTIFY changed)
  Q_PROPERTY(qreal pictureHeight READ pictureHeight WRITE setPictureHeight NOTIFY changed)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  // The box in fractions of the picture; empty when none shows.
  Q_PROPERTY(QRectF box READ box NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString spoken READ spoken NOTIFY changed)
  Q_PROPERTY(QString sizeTag READ sizeTag NOTIFY changed)
  Q_PROPERTY(bool interactive READ interactive NOTIFY changed)
  Q_PROPERTY(bool boxTool READ boxTool NOTIFY changed)
  Q_PROPERTY(bool stretchTool READ stretchTool NOTIFY changed)
  Q_PROPERTY(bool dragging READ dragging NOTIFY changed)

public:
  explicit RegionLayerModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  qreal pictureWidth() const { return width_; }
  void setPictureWidth(qreal value);
  qreal pictureHeight() const { return height_; }
  void setPictureHeight(qreal value);

  bool shown() const;
  QRectF box() const;
  QString label() const;
  QString spoken() const;
  QString sizeTag() const;
  bool interactive() const;
  bool boxTool() const;
  bool stretchTool() const;
  bool dragging() const { return drag_.kind() != RegionDrag::Kind::none; }

  // One change of the drag gesture: where it started and where the pointer
  // is now, in points of the picture; `shift` keeps a resized box's aspect.
  Q_INVOKABLE void change(qreal startX, qreal startY, qreal x, qreal y, bool shift);
  // The gesture ended (released or cancelled).
  Q_INVOKABLE void end();

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  qreal width_ = 0;
  qreal height_ = 0;
  RegionDrag drag_;
};

}  // namespace korvessan
