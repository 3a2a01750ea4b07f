#pragma once

// The editor's run as the pill's popover shows it while the run starts,
// works or is paused: the job, the program line, the latest steps with
// their ages, a hint when a step seems stuck, what the run has spent, and
// pause, resume, stop and the editor settings. Ages tick on a clock of the
// model's own, once a second, unless `now` pins it (still renderings).

#include "core/store/EditorRun.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <optional>
#include <vector>

namespace korvessan {

class FilmModel;

class EditorActivityModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  // Seconds since 1970, or undefined for the running clock.
  Q_PROPERTY(QVariant now READ now WRITE setNow NOTIFY nowChanged)
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString programLine READ programLine NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  // {id, now, ago, verb, object, mono, extras, label}, newest first.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(QString stuckHint READ stuckHint NOTIFY changed)
  Q_PROPERTY(bool offersShowAll READ offersShowAll NOTIFY changed)
  Q_PROPERTY(bool showsAll READ showsAll NOTIFY changed)
  Q_PROPERTY(QString spend READ spend NOTIFY changed)

public:
  explicit EditorActivityModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QVariant now() const;
  void setNow(const QVariant& now);

  bool present() const { return run().has_value(); }
  QString title() const;
  QString programLine() const;
  bool paused() const;
  QVariantList rows() const;
  QString emptyText() const;
  QString stuckHint() const;
  bool offersShowAll() const;
  bool showsAll() const;
  QString spend() const;

  Q_INVOKABLE void showAll();
  Q_INVOKABLE void setPaused(bool paused);
  // Closes the popover first, then asks whether to stop.
  Q_INVOKABLE void stop();
  Q_INVOKABLE void openSettings();

  // The run the popover shows: the current one while it starts, works or is paused.
  static std::optional<EditorRun> shownRun(const FilmModel& film);

Q_SIGNALS:
  void filmChanged();
  void nowChanged();
  void changed();

private:
  std::optional<EditorRun> run() const;
  double moment() const;

  QPointer<FilmModel> film_;
  std::optional<double> now_;
  QTimer clock_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
