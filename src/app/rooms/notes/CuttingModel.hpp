#pragma once

// The cutting panel and the questions tab's status foot for QML: where the
// editor stands with the notes turnover, why it stopped, a conflict between
// two notes, one row per note, and what the director may do meanwhile.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class CuttingModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  // The panel on screen keeps the bookkeeping and speaks progress.
  Q_PROPERTY(bool tracking READ tracking WRITE setTracking NOTIFY trackingChanged)
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subline READ subline NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QString foot READ foot NOTIFY changed)
  Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QVariant conflict READ conflict NOTIFY changed)
  Q_PROPERTY(QVariant failure READ failure NOTIFY changed)
  // {title, detail, time} when the failure is the editor run's own stop, else null.
  Q_PROPERTY(QVariant editorStopped READ editorStopped NOTIFY changed)
  Q_PROPERTY(bool showsStatusFoot READ showsStatusFoot NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(bool waitsForYou READ waitsForYou NOTIFY changed)
  Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY changed)
  Q_PROPERTY(double fraction READ fraction NOTIFY changed)
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)
  // The waiting body: whether the application runs the editor, the
  // "Turned over at" line and the notes handed over.
  Q_PROPERTY(bool startsEditor READ startsEditor NOTIFY changed)
  Q_PROPERTY(QString turnedOverLine READ turnedOverLine NOTIFY changed)
  Q_PROPERTY(QVariantList handedOver READ handedOver NOTIFY changed)

public:
  explicit CuttingModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  bool tracking() const { return tracking_; }
  void setTracking(bool value);
  bool present() const;
  QString title() const;
  QString subline() const;
  bool failed() const;
  QString foot() const;
  QVariantList menu() const;
  QVariantList rows() const;
  QVariant conflict() const;
  QVariant failure() const;
  QVariant editorStopped() const;
  bool showsStatusFoot() const;
  QString statusText() const;
  bool waitsForYou() const;
  QString timeLeft() const;
  double fraction() const;
  QVariantList footage() const;
  bool startsEditor() const;
  QString turnedOverLine() const;
  QVariantList handedOver() const;

  Q_INVOKABLE void startEditor();
  Q_INVOKABLE void takeNotesBack();
  Q_INVOKABLE void act(const QString& action);
  Q_INVOKABLE void retry();
  // A step row's click, "Play from Note" and "Copy Link to Note N".
  Q_INVOKABLE void seekNote(const QString& noteID);
  Q_INVOKABLE void playFrom(const QString& noteID);
  Q_INVOKABLE void copyLink(const QString& noteID);
  // The conflict card: follow a note, dismiss, and the strip highlight.
  Q_INVOKABLE void follow(const QString& noteID);
  Q_INVOKABLE void dismissConflict();
  Q_INVOKABLE void beginHighlight();
  Q_INVOKABLE void endHighlight();
  // The error card's buttons and its arrival.
  Q_INVOKABLE void freeUpSpace();
  Q_INVOKABLE void copyDetails();
  Q_INVOKABLE void announceFailure();

Q_SIGNALS:
  void filmChanged();
  void trackingChanged();
  void changed();

private:
  void track();
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  bool tracking_ = false;
};

}  // namespace korvessan
