#pragma once

// The reel of changes and its strip as the views read them: every text and
// offer worked out from the film model, re-read whenever the film changes.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class ReelView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(bool playingChanges READ playingChanges NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(bool isPreview READ isPreview NOTIFY changed)
  Q_PROPERTY(QString tag READ tag NOTIFY changed)
  Q_PROPERTY(QString tagAccessible READ tagAccessible NOTIFY changed)
  Q_PROPERTY(bool inHandle READ inHandle NOTIFY changed)
  Q_PROPERTY(QString counter READ counter NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QString handleText READ handleText NOTIFY changed)
  Q_PROPERTY(QStringList crumbs READ crumbs NOTIFY changed)
  Q_PROPERTY(QString endCard READ endCard NOTIFY changed)
  Q_PROPERTY(QVariant line READ line NOTIFY changed)
  Q_PROPERTY(QVariantList dots READ dots NOTIFY changed)
  Q_PROPERTY(QVariantMap decision READ decision NOTIFY changed)
  Q_PROPERTY(double time READ time NOTIFY changed)
  Q_PROPERTY(double total READ total NOTIFY changed)
  Q_PROPERTY(double fps READ fps NOTIFY changed)
  Q_PROPERTY(double aspect READ aspect NOTIFY changed)
  Q_PROPERTY(QString still READ still NOTIFY changed)
  Q_PROPERTY(QVariant passage READ passage NOTIFY changed)
  Q_PROPERTY(QVariantList spans READ spans NOTIFY changed)

public:
  explicit ReelView(QObject* parent = nullptr);

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);

  bool playingChanges() const;
  bool playing() const;
  bool isPreview() const;
  QString tag() const;
  QString tagAccessible() const;
  bool inHandle() const;
  QString counter() const;
  QString status() const;
  QString handleText() const;
  QStringList crumbs() const;
  QString endCard() const;
  QVariant line() const;
  QVariantList dots() const;
  QVariantMap decision() const;
  double time() const;
  double total() const;
  double fps() const;
  double aspect() const;
  QString still() const;
  QVariant passage() const;
  QVariantList spans() const;

  // The picture's size inside the view, and the dock's width.
  Q_INVOKABLE QVariantMap fit(double width, double height) const;
  Q_INVOKABLE double dockWidth(double width) const;
  // The strip at `width`: each span's width, and how far the playhead moves.
  Q_INVOKABLE QVariantList spanWidths(double width) const;
  Q_INVOKABLE double playheadOffset(double width) const;
  // A drag on the strip: the player stops and the film seeks inside the passage.
  Q_INVOKABLE void scrub(double x, double width);

  Q_INVOKABLE void closeReel();
  Q_INVOKABLE void playChanges();
  Q_INVOKABLE void previousChange();
  Q_INVOKABLE void nextChange();
  Q_INVOKABLE void togglePlayback();
  Q_INVOKABLE void reply();
  Q_INVOKABLE void accept();
  Q_INVOKABLE void useOption(const QString& label);

Q_SIGNALS:
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
