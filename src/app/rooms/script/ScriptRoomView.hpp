#pragma once

// What the script room reads, re-read after every change of the film: the
// empty state or the page, the outline, the toolbar and the rows. The page's
// own state (selection, filter, find, the cell edited, where the page is to
// scroll, the sheet's tab and note) lives here and outlives the reloads.

#include "app/rooms/script/ScriptPage.hpp"
#include "app/rooms/script/ScriptRows.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvessan {

class FilmModel;

class ScriptRoomView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  // "empty" or "page"
  Q_PROPERTY(QString shows READ shows NOTIFY changed)
  // A sheet, the command palette or the shortcuts list stands over the page:
  // its shortcuts stand back, as a window's keys do behind a modal sheet.
  Q_PROPERTY(bool covered READ covered NOTIFY changed)
  // A scene's frozen state: {selected, editing, editingText, tab, noteText, find, openBeats}.
  Q_PROPERTY(QVariant preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(QString filter READ filterText WRITE setFilterText NOTIFY changed)
  Q_PROPERTY(QString find READ find WRITE setFind NOTIFY findChanged)
  Q_PROPERTY(QString counter READ counter NOTIFY changed)
  Q_PROPERTY(int hitCount READ hitCount NOTIFY changed)
  // "notes" or "questions"
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY changed)
  Q_PROPERTY(QString noteKind READ noteKind WRITE setNoteKind NOTIFY changed)
  Q_PROPERTY(QString asking READ asking NOTIFY changed)
  // "picture:<row id>", "sound:<row id>" or "".
  Q_PROPERTY(QString focusCell READ focusCell NOTIFY changed)
  Q_PROPERTY(bool findFocus READ findFocus WRITE setFindFocus NOTIFY findFocusChanged)
  Q_PROPERTY(QString hovered READ hovered NOTIFY hoveredChanged)
  Q_PROPERTY(QString center READ center NOTIFY scrollChanged)
  Q_PROPERTY(QString jump READ jump NOTIFY scrollChanged)
  Q_PROPERTY(QStringList selection READ selection NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QString lengthRows READ lengthRows NOTIFY changed)
  Q_PROPERTY(QString lengthTime READ lengthTime NOTIFY changed)
  Q_PROPERTY(QString sourceLine READ sourceLine NOTIFY changed)
  Q_PROPERTY(bool story READ story NOTIFY changed)
  Q_PROPERTY(QString storyNotes READ storyNotes NOTIFY changed)
  Q_PROPERTY(QString drafting READ drafting NOTIFY changed)
  Q_PROPERTY(double draftingValue READ draftingValue NOTIFY changed)
  Q_PROPERTY(QString styleName READ styleName NOTIFY changed)
  // [{id, title, count, director}]
  Q_PROPERTY(QVariantList outlineSections READ outlineSections NOTIFY changed)
  // [{value, title, icon, count, director, on}]
  Q_PROPERTY(QVariantList outlineFilters READ outlineFilters NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  // The sheet: {subtitle, notesCount, questionsCount, notes [{id, number, anchor, kind, state {text, style},
  // canDrop, text, reply}], questions [{rowID, label, open, question, answer}], composer {line, chip, canSend},
  // guidance {writing, lead, rules, closing}}.
  Q_PROPERTY(QVariantMap sheet READ sheet NOTIFY changed)
  Q_PROPERTY(double available READ available WRITE setAvailable NOTIFY availableChanged)
  // "narrow", "medium" or "wide" and its sizes.
  Q_PROPERTY(QString widthClass READ widthClass NOTIFY availableChanged)
  Q_PROPERTY(QVariantMap sizes READ sizes NOTIFY availableChanged)

public:
  using QObject::QObject;
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QVariant preview() const { return preview_; }
  void setPreview(const QVariant& preview);

  QString shows() const;
  bool covered() const;
  QString filterText() const { return QString::fromStdString(ScriptPage::rawText(filter_)); }
  void setFilterText(const QString& raw);
  QString find() const { return find_; }
  void setFind(const QString& find);
  QString counter() const;
  int hitCount() const { return int(hits_.size()); }
  QString tab() const { return tab_ == PrepSheetTab::questions ? "questions" : "notes"; }
  void setTab(const QString& tab);
  QString noteText() const { return noteText_; }
  void setNoteText(const QString& text);
  QString noteKind() const { return noteKind_; }
  void setNoteKind(const QString& kind);
  QString asking() const { return asking_; }
  QString focusCell() const { return focusCell_; }
  bool findFocus() const { return findFocus_; }
  void setFindFocus(bool on);
  QString hovered() const { return hovered_; }
  QString center() const { return center_; }
  QString jump() const { return jump_; }
  QStringList selection() const;
  QString status() const;
  QString lengthRows() const;
  QString lengthTime() const;
  QString sourceLine() const;
  bool story() const;
  QString storyNotes() const;
  QString drafting() const;
  double draftingValue() const;
  QString styleName() const;
  QVariantList outlineSections() const;
  QVariantList outlineFilters() const;
  QObject* rows() { return &rows_; }
  QVariantMap sheet() const;
  double available() const { return available_; }
  void setAvailable(double width);
  QString widthClass() const;
  QVariantMap sizes() const;

  // The selected rows in script order.
  std::vector<std::string> orderedSelection() const;
  const std::vector<std::string>& hits() const { return hits_; }
  std::optional<std::string> currentHit() const;

  Q_INVOKABLE void select(const QString& rowID, bool shift, bool command);
  Q_INVOKABLE void hover(const QString& rowID, bool inside);
  Q_INVOKABLE void toggleBeat(const QString& rowID, bool shift, bool command);
  Q_INVOKABLE void step(int by);
  // "picture" or "sound"; a cell of a row not selected selects it alone.
  Q_INVOKABLE void edit(const QString& kind, const QString& rowID);
  Q_INVOKABLE void endEdit();
  Q_INVOKABLE void ask(const QString& rowID);
  Q_INVOKABLE void noteOnRow(const QString& rowID);
  Q_INVOKABLE void chooseSection(const QString& sectionID);
  Q_INVOKABLE void scrolled();
  // A key press on the page: whether it was taken.
  Q_INVOKABLE bool key(int key, const QString& text, int modifiers, bool capsLock, bool textHasFocus);
  // The page's item: its key presses, Caps Lock read from the native bits,
  // go through `key` unless a text field has the focus.
  Q_INVOKABLE void watchKeys(QObject* item);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Alt+Up and Alt+Down.
  Q_INVOKABLE void moveSelection(int by);

  // {editSound, canMoveUp, canMoveDown, kinds [{title, kind, on}], ownWords, ownWordsEnabled}
  Q_INVOKABLE QVariantMap rowMenu(const QString& rowID) const;
  Q_INVOKABLE void chooseSoundKind(const QString& rowID, const QString& kind);
  Q_INVOKABLE void setOwnWords(const QString& rowID, bool on);
  Q_INVOKABLE void moveRow(const QString& rowID, int by);
  Q_INVOKABLE void addRowAfter(const QString& rowID);
  Q_INVOKABLE void addRow();
  Q_INVOKABLE void removeRow(const QString& rowID);
  Q_INVOKABLE void commitPicture(const QString& rowID, const QString& text);
  Q_INVOKABLE void commitSound(const QString& rowID, const QString& text);
  // The sheet's note on the selected rows; the composer empties either way.
  Q_INVOKABLE void addNote();
  Q_INVOKABLE void dropNote(const QString& noteID);
  // `choiceID` undefined or "" for none.
  Q_INVOKABLE void answer(const QString& rowID, const QVariant& choiceID);

  // "script" or "story".
  Q_INVOKABLE void chooseScript(const QString& kind);
  Q_INVOKABLE void bringNewDraft();
  Q_INVOKABLE void readAgain();
  Q_INVOKABLE void openBrief();

  static void registerType();

Q_SIGNALS:
  void changed();
  void findChanged();
  void findFocusChanged();
  void hoveredChanged();
  void scrollChanged();
  void availableChanged();

private:
  FilmModel* film() const { return film_.data(); }
  const AVScript* script() const;
  void filmUpdated();
  void seedOnce();
  void touch();
  QVariantList buildEntries() const;
  QVariantMap rowEntry(const AVRow& row, const std::set<std::string>& found) const;
  void setFocusCell(const QString& cell);
  // The film's own style's first rules, read again when the brief's style changes.
  void loadRules();
  template <class Call>
  void store(Call call);

  QPointer<FilmModel> film_;
  QMetaObject::Connection link_;
  QVariant preview_;
  bool seeded_ = false;
  ScriptPage::Derived derived_;
  ScriptPage::Selection selection_;
  ScriptFilter filter_ = ScriptFilter::all;
  QString find_;
  int64_t hit_ = 0;
  std::vector<std::string> hits_;
  PrepSheetTab tab_ = PrepSheetTab::notes;
  QString noteText_;
  QString noteKind_;
  QString asking_;
  QString focusCell_;
  bool findFocus_ = false;
  QString hovered_;
  QString center_;
  QString jump_;
  std::set<std::string> openStory_;
  std::optional<std::string> previewFocus_;
  std::optional<std::string> previewText_;
  double available_ = 0;
  ScriptRows rows_;
  std::optional<std::optional<std::string>> rulesFor_;
  std::vector<std::string> rules_;
};

}  // namespace korvessan
