#pragma once

// What the take viewer shows of a take's shots: the header line of what
// every shot shares, one card per shot with what sets it apart, the shot
// under the playhead, the arrow keys' steps, and the index lane's cut marks
// and sound bars. Reads the index model's shots of the take on every change.

#include "core/index/IndexRecords.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class DailiesShotsRow : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  // Empty follows the film's open take.
  Q_PROPERTY(QString takeID READ takeID WRITE setTakeID NOTIFY changed)
  Q_PROPERTY(QString shownTake READ shownTake NOTIFY changed)
  Q_PROPERTY(bool previewFilm READ previewFilm NOTIFY changed)
  // The playhead, seconds of the take's source time.
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY changed)
  Q_PROPERTY(QVariantMap preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // The take has shots and a picture: the viewer shows the row.
  Q_PROPERTY(bool shows READ shows NOTIFY changed)
  Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
  Q_PROPERTY(double headerWidth READ headerWidth NOTIFY changed)
  // Room under the cards for the scroll bar once they run wide.
  Q_PROPERTY(bool roomBelow READ roomBelow NOTIFY changed)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  // The card under the playhead, −1 for none.
  Q_PROPERTY(int onIndex READ onIndex NOTIFY changed)
  Q_PROPERTY(double duration READ duration NOTIFY changed)
  Q_PROPERTY(QVariantList cuts READ cuts NOTIFY changed)
  Q_PROPERTY(QVariantList sounds READ sounds NOTIFY changed)

public:
  struct Common {
    std::optional<std::string> size;
    std::set<std::string> flags;
    friend bool operator==(const Common&, const Common&) = default;
    std::string line(int count) const;
  };

  using QObject::QObject;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QString takeID() const { return takeID_; }
  void setTakeID(const QString& id);
  double position() const { return position_; }
  void setPosition(double seconds);
  QVariantMap preview() const { return preview_; }
  void setPreview(const QVariantMap& value);

  QString shownTake() const { return QString::fromStdString(take()); }
  bool previewFilm() const;
  int count() const;
  bool shows() const;
  QString headerLine() const;
  double headerWidth() const;
  bool roomBelow() const;
  QVariantList cards() const;
  int onIndex() const;
  double duration() const;
  QVariantList cuts() const;
  QVariantList sounds() const;
  // The start a left (−1) or right (+1) step seeks to; NaN when no shot is under the playhead.
  Q_INVOKABLE double step(int direction) const;

  static Common common(const std::vector<Shot>& shots);
  // The last shot starting by half a frame after the time; its end is not read.
  static std::optional<size_t> under(double time, const std::vector<Shot>& shots, double fps);
  // Start and length, then what this shot has that not all do.
  static std::string meta(const Shot& shot, const Common& common);
  // The meta line's two faces: the start and length, then what sets the shot apart.
  static std::string metaTime(const Shot& shot);
  static std::string metaWords(const Shot& shot, const Common& common);
  // The grey step a sound is drawn in; none is not drawn.
  static std::optional<int> colorStep(SoundKind kind);
  // Where a time sits along a lane, 0 to 1; 0 for a take without length.
  static double along(double time, double duration);

Q_SIGNALS:
  void changed();

private:
  std::string take() const;
  std::vector<Shot> shots() const;
  double fps() const;

  QPointer<FilmModel> film_;
  QMetaObject::Connection derived_;
  QString takeID_;
  double position_ = 0;
  QVariantMap preview_;
};

}  // namespace korvessan
