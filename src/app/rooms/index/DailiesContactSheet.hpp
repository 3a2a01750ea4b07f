#pragma once

// A take at a glance: 16 frames over the whole take on the indexer's grid,
// each with its source timecode; the indexer's rendered sheet behind them
// once there is one, else the take's painted art in every cell.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace korvessan {

class FilmModel;

class DailiesContactSheet : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString takeID READ takeID WRITE setTakeID NOTIFY changed)
  Q_PROPERTY(QVariantMap preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(QString art READ art NOTIFY changed)
  // The rendered sheet's file, shown once it loads; empty draws only the placeholder sheet.
  Q_PROPERTY(QString picture READ picture NOTIFY changed)
  Q_PROPERTY(double sheetHeight READ sheetHeight NOTIFY changed)
  // Each cell in points from the sheet's top left, with its time and timecode.
  Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)

public:
  static constexpr double shownWidth = 628;

  using QObject::QObject;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QString takeID() const { return takeID_; }
  void setTakeID(const QString& id);
  QVariantMap preview() const { return preview_; }
  void setPreview(const QVariantMap& value);

  QString label() const;
  QString countLine() const;
  QString art() const;
  QString picture() const;
  double sheetHeight() const;
  QVariantList cells() const;
  // The take's length: NaN when its time scale is below 1, 0 without the asset.
  double duration() const;
  // The stored times when there are exactly 16, else the middles of 16 equal parts.
  std::vector<double> times() const;

Q_SIGNALS:
  void changed();

private:
  QPointer<FilmModel> film_;
  QMetaObject::Connection derived_;
  QString takeID_;
  QVariantMap preview_;
};

}  // namespace korvessan
