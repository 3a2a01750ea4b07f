#pragma once

// The "Who’s editing?" sheet for QML: the programs found on this computer as
// cards, the sign-in step, "Start work" and the speed and quality, and the
// page for an agent session of the director's own. The director's choices
// stay here until confirmed; only the quality is also kept on dismissing
// when the film has none yet.

#include "core/model/FilmQuality.hpp"
#include "editor/programs/EditorProgram.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class EditorSetupModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(bool ownSession READ ownSession WRITE setOwnSession NOTIFY changed)
  Q_PROPERTY(QString choice READ choice NOTIFY changed)
  Q_PROPERTY(bool asksFirst READ asksFirst WRITE setAsksFirst NOTIFY changed)
  Q_PROPERTY(int qualityIndex READ qualityIndex WRITE setQualityIndex NOTIFY changed)
  Q_PROPERTY(QString qualityDetail READ qualityDetail NOTIFY changed)
  Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
  Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
  // {program, name, installed, selected, status, alertDot, checking, installCommand}
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  // {kind: "" | "reason" | "signIn", text, checking}
  Q_PROPERTY(QVariantMap signInStep READ signInStep NOTIFY changed)
  Q_PROPERTY(QString ownIntro READ ownIntro NOTIFY changed)
  Q_PROPERTY(QString ownNote READ ownNote NOTIFY changed)
  Q_PROPERTY(QStringList ownCommands READ ownCommands NOTIFY changed)
  Q_PROPERTY(QString editorRequest READ editorRequest NOTIFY changed)

public:
  explicit EditorSetupModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  bool ownSession() const { return ownSession_; }
  void setOwnSession(bool value);
  QString choice() const;
  bool asksFirst() const { return asksFirst_; }
  void setAsksFirst(bool value);
  int qualityIndex() const { return int(FilmQuality::Value(quality_)); }
  void setQualityIndex(int index);
  QString qualityDetail() const;
  QString explanation() const;
  QString primaryTitle() const;
  QVariantList cards() const;
  QVariantMap signInStep() const;
  QString ownIntro() const;
  QString ownNote() const;
  QStringList ownCommands() const;
  QString editorRequest() const;

  // Reads the stored choices (on showing, and again when discovery ends).
  Q_INVOKABLE void load();
  Q_INVOKABLE void pick(const QString& program);
  Q_INVOKABLE void confirm();
  // Cancel, Esc and the backdrop.
  Q_INVOKABLE void dismiss();
  // "Done" on the own-session page.
  Q_INVOKABLE void done();
  Q_INVOKABLE void checkAgain();
  Q_INVOKABLE void openTerminal();
  // A command's copy button: plain text on the clipboard.
  Q_INVOKABLE void copy(const QString& text);

  // Where the companion program is looked for beside the application; tests
  // point it elsewhere.
  static std::filesystem::path& executableFolder();

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  bool installed(EditorProgram program) const;
  void close();

  QPointer<FilmModel> film_;
  EditorProgram choice_ = EditorProgram::claudeCode;
  bool asksFirst_ = false;
  FilmQuality quality_ = FilmQuality::balanced;
  bool qualityLoaded_ = false;
  bool ownSession_ = false;
  bool wasChecked_ = false;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
