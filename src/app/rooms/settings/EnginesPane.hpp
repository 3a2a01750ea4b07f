#pragma once

// The Engines pane's "This computer" group: the facts of this computer, read
// on a worker each time the group shows, the advice worked out from them
// (again whenever the editor programs, the film's choice or the shared
// settings change), what to install, and taking the advice.

#include "app/rooms/settings/EngineAdvice.hpp"
#include "app/rooms/settings/MacFacts.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>

namespace korvessan {

class AppModel;
class FilmModel;

class ThisMacGroup : public QObject {
  Q_OBJECT
  // A still: the fixed facts, the sample settings in force, nothing stored.
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
  Q_PROPERTY(bool known READ known NOTIFY changed)
  Q_PROPERTY(QString chip READ chip NOTIFY changed)
  // "64 GB memory · 521 GB free on this computer"
  Q_PROPERTY(QString factsDetail READ factsDetail NOTIFY changed)
  // [{label, why, command}] for each program to install.
  Q_PROPERTY(QVariantList missing READ missing NOTIFY changed)
  // The advice's lines; until the look ends, one "…" line for each it will have.
  Q_PROPERTY(QString recommended READ recommended NOTIFY changed)
  // The advice differs from what is in use.
  Q_PROPERTY(bool differs READ differs NOTIFY changed)

public:
  explicit ThisMacGroup(QObject* parent = nullptr);

  bool preview() const { return preview_; }
  void setPreview(bool on);
  QObject* app() const;
  void setApp(QObject* app);
  bool known() const { return facts_.has_value(); }
  QString chip() const;
  QString factsDetail() const;
  QVariantList missing() const;
  QString recommended() const;
  bool differs() const;

  // Reads the facts (on a worker, unless a preview); the last read to end wins.
  Q_INVOKABLE void appear();
  // The looks begun so far: the one whose number this is, is the latest.
  int reads() const { return reads_; }
  // Stores the advice; nothing in a preview.
  Q_INVOKABLE void use();
  Q_INVOKABLE void copyCommand(const QString& command);

  // For tests and the views: the facts in hand, the advice now.
  void setFacts(const MacFacts& facts);
  std::optional<EngineAdvice> advice() const;
  EditorRunsOn editorNow() const;
  EngineAdvice::Current current() const;
  // "64 GB memory · 521 GB free on this computer" of some facts.
  static std::string factsLine(const MacFacts& facts);

Q_SIGNALS:
  void changed();

private:
  FilmModel* film() const;
  void followFilm();
  QMetaObject::Connection filmLink_;
  bool preview_ = false;
  QPointer<AppModel> app_;
  std::optional<MacFacts> facts_;
  int reads_ = 0;
};

namespace EnginesPane {
// Makes the pane's types known to QML as "Korvessan.Settings"; once per process.
void registerTypes();
}  // namespace EnginesPane

}  // namespace korvessan
