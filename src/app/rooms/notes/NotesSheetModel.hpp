#pragma once

// The notes sheet's view of a film for QML: the head (title, status, back
// button, More menu), the tabs, and the note rows with what each shows, all
// worked out from the film model and redrawn when it changes; and the actions
// the sheet's controls call. The rows are a keyed list: when only notes
// changed, only the rows of the notes that changed are worked out again and
// told, so a flood of notes from other processes costs what it changed.

#include "app/kit/GateMenuEntry.hpp"
#include "app/kit/KeyedRows.hpp"
#include "core/model/ReviewComment.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvessan {

class FilmModel;

// What one note row shows.
struct NoteRowFacts {
  std::string id;
  std::optional<int64_t> number;
  bool outside = false;
  NoteState lifecycle = NoteState::written;
  std::string anchorText;
  std::string anchorHelp;  // "Box", "Mark", "Stretch", "Scene" or "Whole cut"
  std::string anchorIcon;
  std::string kindLabel;  // empty: no kind chip
  bool reopened = false;
  bool lockedScene = false;
  std::string personHelp;  // empty: no avatar
  std::string personName;
  std::string words;  // the placeholder for drafts
  bool turnedOver = false;
  std::string answer;      // the latest answer's summary, answered notes only
  bool removable = false;  // before turnover and not looking back
  std::string removeHelp;
  std::string removeLabel;
  std::string moreLabel;
  std::string spoken;
};

NoteRowFacts noteRowFacts(const FilmModel& model, const ReviewComment& note);
// The notes the list shows below the answered section: the sheet's notes less
// those answered in the watched cut.
std::vector<ReviewComment> notesBelow(const FilmModel& model);

class NotesSheetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QString mode READ mode NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  // The notes turnover's read-back waits for the director's OK.
  Q_PROPERTY(bool readBackWaits READ readBackWaits NOTIFY changed)
  Q_PROPERTY(bool showsBack READ showsBack NOTIFY changed)
  Q_PROPERTY(QString backTitle READ backTitle NOTIFY changed)
  Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  // One entry per note below the answered ones, each the delegate's `row`.
  Q_PROPERTY(QObject* rows READ rowModel CONSTANT)
  Q_PROPERTY(QString cutName READ cutName NOTIFY changed)
  Q_PROPERTY(bool watchEnabled READ watchEnabled NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(QString selectedNoteID READ selectedNoteID NOTIFY changed)
  Q_PROPERTY(QString editingNoteID READ editingNoteID NOTIFY changed)
  // The names a note's words may mention, as the mention views take them.
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)

public:
  explicit NotesSheetModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);

  QString mode() const;
  QString title() const;
  QString status() const;
  bool readBackWaits() const;
  bool showsBack() const;
  QString backTitle() const;
  QVariantList menu() const;
  QVariantList tabs() const;
  KeyedRows* rowModel() const;
  // The rows as the list holds them now.
  QVariantList rows() const;
  // A note's place in the rows, or -1.
  Q_INVOKABLE int rowOf(const QString& noteID) const;
  // Whether a note's row stands at `first` or after it: the rows a change
  // there moved. Looks only from `first` on, so a note added at the end
  // costs little however long the list.
  Q_INVOKABLE bool rowAtOrAfter(const QString& noteID, int first) const;
  QString cutName() const;
  bool watchEnabled() const;
  bool playing() const;
  QString selectedNoteID() const;
  QString editingNoteID() const;
  QVariantList footage() const;

  // 0 Notes, 1 Questions, 2 Outside.
  Q_INVOKABLE void chooseTab(int tab);
  // An entry of `menu` by its action name.
  Q_INVOKABLE void act(const QString& action);
  Q_INVOKABLE void back();
  Q_INVOKABLE void watchThrough();
  // A row's controls, by note id.
  Q_INVOKABLE void click(const QString& noteID);
  Q_INVOKABLE void beginWriting(const QString& noteID);
  Q_INVOKABLE void drop(const QString& noteID);
  // The keys typed while the note being written has no field to take them,
  // as its row is built again: words go on the end of its draft, Backspace
  // takes the last character off, Return keeps it. False with no note being
  // written.
  Q_INVOKABLE bool typeInDraft(const QString& text);
  Q_INVOKABLE bool eraseInDraft();
  Q_INVOKABLE bool keepDraft();
  // The note's right-click and More menu, as the native menu takes it, and
  // choosing one of its entries by id (and a submenu entry's id).
  Q_INVOKABLE QVariantList noteMenu(const QString& noteID);
  Q_INVOKABLE void chooseMenu(int id, int childID = -1);

Q_SIGNALS:
  void filmChanged();
  void changed();
  // The sheet hands the keyboard back to the room.
  void leave();

private:
  // Brings the rows up to the film: at once when asked, else on the next
  // turn of the event loop, once however many changes came.
  void rowsStale(bool everyRow);
  void updateRows() const;

  QPointer<FilmModel> film_;
  struct HeldRow {
    ReviewComment note;
    QVariant value;
  };
  KeyedRows* rows_;
  mutable std::unordered_map<std::string, HeldRow> held_;
  // Something a row shows beside its note changed (scenes, the watched cut,
  // looking back): every row is worked out again.
  mutable bool everyRowStale_ = true;
  mutable bool rowsStale_ = true;
  bool updateQueued_ = false;
  std::vector<QMetaObject::Connection> links_;
  std::shared_ptr<std::vector<GateMenuEntry>> menu_;
};

}  // namespace korvessan
