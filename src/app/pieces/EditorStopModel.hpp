#pragma once

// One stopped run for QML, told the same wherever it shows: its heading, its
// explanation (the sign-in command picked out, or the program's own words in
// mono), the clock time it stopped, and its row of buttons with what each
// does. `source` names the run: "current" (the film's current run when it
// failed) or "pausedByQuit".

#include "core/store/EditorRun.hpp"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>
#include <vector>

namespace korvessan {

class FilmModel;

class EditorStopModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(bool inTurnover READ inTurnover WRITE setInTurnover NOTIFY sourceChanged)
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(bool mono READ mono NOTIFY changed)
  Q_PROPERTY(QString program READ program NOTIFY changed)
  Q_PROPERTY(QString time READ time NOTIFY changed)
  // {id, label, kind ("normal" or "ghost")}, left to right.
  Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
  Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
  explicit EditorStopModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QString source() const { return source_; }
  void setSource(const QString& source);
  bool inTurnover() const { return inTurnover_; }
  void setInTurnover(bool value);

  bool present() const { return run().has_value(); }
  QString heading() const;
  QString body() const;
  bool mono() const;
  QString program() const;
  QString time() const;
  QVariantList buttons() const;
  bool copied() const { return copied_; }

  // Speaks the heading and the explanation, as a notice does when it appears.
  Q_INVOKABLE void announce();
  // A button of `buttons` pressed.
  Q_INVOKABLE void act(const QString& id);
  // The explanation's pieces around the sign-in command: {styled, before,
  // command, after}.
  Q_INVOKABLE static QVariantMap styled(const QString& text, const QString& program);

  // How long a copy button shows "Copied".
  static constexpr int copiedMilliseconds = 1600;

Q_SIGNALS:
  void filmChanged();
  void sourceChanged();
  void changed();
  void copiedChanged();

private:
  std::optional<EditorRun> run() const;
  void copy(const std::string& text);

  QPointer<FilmModel> film_;
  QString source_ = QStringLiteral("current");
  bool inTurnover_ = false;
  // Each copy clears the mark when its own time is up, whatever came after.
  bool copied_ = false;
  std::vector<QMetaObject::Connection> links_;
};

// Opens a terminal program for the director (the desktop's choice of one),
// in its own process group and left to run; none found is the film's error.
void openTerminal(FilmModel& film);

}  // namespace korvessan
