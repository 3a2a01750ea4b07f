#pragma once

// What the brief form edits, for the brief step and the brief sheet. The step
// writes through to the film's onboarding draft at once; the sheet keeps a
// copy seeded once from the film and stores it only on a save the store takes.

#include "app/models/OnboardingSession.hpp"
#include "core/directing/Brief.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <set>
#include <string>

namespace korvessan {

class FilmModel;

namespace BriefSheet {

// The title the sheet opens with: empty for an untitled film, else the
// project's name, "Film" without one.
std::string seedTitle(const FilmModel& film);
// "Changes apply from the next cut. Cut 2 was made with the earlier brief."
// with kept cuts, else the line on what the editor does with it.
std::string subtitle(const FilmModel& film);

// Marks the empty required answers and, when none is, renames the film,
// stores a changed brief with its "Edit Brief" undo, and answers true: the
// sheet may close. A brief the store refused answers false, leaving the
// sheet open with what was typed; the film's error line says why.
bool save(FilmModel& film, const std::string& title, const Brief& brief, bool fill,
          std::set<OnboardingSession::Field>& missing);

}  // namespace BriefSheet

class BriefFormModel : public QObject {
  Q_OBJECT
  // Set before `film`: the sheet edits a copy, the step the onboarding draft.
  Q_PROPERTY(bool sheet READ sheet WRITE setSheet NOTIFY changed)
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
  Q_PROPERTY(QString logline READ logline WRITE setLogline NOTIFY changed)
  Q_PROPERTY(QString feeling READ feeling WRITE setFeeling NOTIFY changed)
  Q_PROPERTY(QString audience READ audience WRITE setAudience NOTIFY changed)
  Q_PROPERTY(QString avoid READ avoid WRITE setAvoid NOTIFY changed)
  Q_PROPERTY(QString shape READ shape WRITE setShape NOTIFY changed)
  // The style's name; empty for none.
  Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY changed)
  Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY changed)
  Q_PROPERTY(QStringList mustKeep READ mustKeep NOTIFY changed)
  Q_PROPERTY(QVariantList references READ references NOTIFY changed)
  Q_PROPERTY(bool titleFlagged READ titleFlagged NOTIFY changed)
  Q_PROPERTY(bool loglineFlagged READ loglineFlagged NOTIFY changed)
  Q_PROPERTY(bool feelingFlagged READ feelingFlagged NOTIFY changed)
  Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
  Q_PROPERTY(bool preview READ preview NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString shapeNote READ shapeNote NOTIFY changed)
  Q_PROPERTY(QString shapeBlocker READ shapeBlocker NOTIFY changed)
  // {cutLine, barsLine} while a kept cut would change shape and the sheet
  // offers black bars or filling the frame; empty otherwise.
  Q_PROPERTY(QVariantMap shapeChange READ shapeChange NOTIFY changed)
  // The film's footage names, which the "@" completion offers first.
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)
public:
  using QObject::QObject;

  bool sheet() const { return sheet_; }
  void setSheet(bool value);
  QObject* film() const;
  void setFilm(QObject* film);

  QString title() const;
  void setTitle(const QString& value);
  QString logline() const;
  void setLogline(const QString& value);
  QString feeling() const;
  void setFeeling(const QString& value);
  QString audience() const;
  void setAudience(const QString& value);
  QString avoid() const;
  void setAvoid(const QString& value);
  QString style() const;
  void setStyle(const QString& value);
  QString shape() const;
  void setShape(const QString& label);
  bool fill() const { return fill_; }
  void setFill(bool value);
  QStringList mustKeep() const;
  QVariantList references() const;
  bool titleFlagged() const;
  bool loglineFlagged() const;
  bool feelingFlagged() const;
  bool canContinue() const;
  bool preview() const;
  QString subtitle() const;
  QString shapeNote() const;
  QString shapeBlocker() const;
  QVariantMap shapeChange() const;
  QVariantList footage() const;

  const Brief& brief() const;
  void setBrief(Brief value);
  const std::set<OnboardingSession::Field>& missing() const;

  // A length field's text as the form shows it when it comes on screen.
  Q_INVOKABLE QString lengthText(bool longest) const;
  // A typed length: read, or cleared when it isn't one.
  Q_INVOKABLE void setLength(bool longest, const QString& text);
  // Adds a typed must-keep; answers whether the entry field stays open.
  Q_INVOKABLE bool addTag(const QString& text);
  Q_INVOKABLE void removeTag(int index);
  // Dropped text: plain lines, then the takes named by asset id.
  Q_INVOKABLE bool dropText(const QString& text);
  // Dropped or chosen files and links, appended in order; `written` is a
  // dropped list's text, whose lines give the links as they came.
  Q_INVOKABLE bool addReferences(const QList<QUrl>& urls, const QString& written = {});
  // "up", "down", "remove".
  Q_INVOKABLE void act(int index, const QString& action);
  Q_INVOKABLE void setReferenceText(int index, const QString& title, const QString& why);
  Q_INVOKABLE static bool isQuote(const QString& text);
  // What a reference's card shows beside its picture: {video, studying,
  // summary, problem, learning}, read afresh on each call.
  Q_INVOKABLE QVariantMap card(int index) const;
  // Starts the study of the reference's video, once.
  Q_INVOKABLE void study(int index);
  Q_INVOKABLE void showInFiles(int index);
  Q_INVOKABLE static QVariantList flow(const QVariantList& sizes, double spacing, double width);

  // The sheet's "Save brief": answers whether the sheet closed.
  Q_INVOKABLE bool save();
  // The step's "Continue".
  Q_INVOKABLE void continueBrief();
  // Cancel and dismissal: nothing is stored.
  Q_INVOKABLE void close();

Q_SIGNALS:
  void changed();

private:
  OnboardingSession* session() const;
  void seed();

  bool sheet_ = false;
  QPointer<FilmModel> film_;
  std::string title_;
  Brief brief_;
  std::set<OnboardingSession::Field> missing_;
  bool fill_ = false;
  QMetaObject::Connection following_[7];
};

}  // namespace korvessan
