#pragma once

// The turnover sheet for QML: which notes go to the editor, what stays
// behind, the latitude and the wait for the director's OK, and the turnover
// itself. The texts are plain functions so each rule can be checked alone.

#include "core/directing/DirectingState.hpp"
#include "core/model/ReviewComment.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <cstddef>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

// "Turn over 1 note", else "Turn over N notes" (also for none).
std::string turnoverSheetTitle(std::size_t ready);
// The next cut is one more than the kept cuts.
std::string turnoverSheetSubtitle(bool waitForOK, std::size_t keptCuts);
// Drafts first, then the unreplied answers; empty when both are none.
std::string turnoverLeftBehind(std::size_t drafts, std::size_t answers);
std::string turnoverSheetCaption(std::size_t locked);
// Moves along exact, faithful, free by `offset`, stopping at either end.
Latitude steppedLatitude(Latitude from, int offset);
// The stored preference when it names a latitude, else the film's own.
Latitude openingLatitude(const std::string& preference, Latitude film);
// Whether a note touches a locked scene: the dailies scene it names, else
// the strip scene under its time or stretch.
bool touchesLockedScene(const FilmModel& model, const ReviewComment& note);

class TurnoverSheetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QString latitude READ latitude WRITE setLatitude NOTIFY choiceChanged)
  Q_PROPERTY(bool waitForOK READ waitForOK WRITE setWaitForOK NOTIFY choiceChanged)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString leftBehind READ leftBehind NOTIFY changed)
  Q_PROPERTY(QString caption READ caption NOTIFY changed)
  Q_PROPERTY(int readyCount READ readyCount NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QVariantList latitudes READ latitudes CONSTANT)
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)

public:
  explicit TurnoverSheetModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QString latitude() const;
  void setLatitude(const QString& value);
  bool waitForOK() const { return waitForOK_; }
  void setWaitForOK(bool value);
  QString title() const;
  QString subtitle() const;
  QString leftBehind() const;
  QString caption() const;
  int readyCount() const;
  QVariantList rows() const;
  QVariantList latitudes() const;
  QVariantList footage() const;

  // The opening choices: the preferences, else the film's latitude.
  Q_INVOKABLE void show();
  Q_INVOKABLE void step(int offset);
  // A row: closes the sheet and selects the note in the Notes tab.
  Q_INVOKABLE void pick(const QString& noteID);
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void turnOver();

Q_SIGNALS:
  void filmChanged();
  void changed();
  void choiceChanged();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  Latitude latitude_ = Latitude::faithful;
  bool waitForOK_ = true;
};

}  // namespace korvessan
