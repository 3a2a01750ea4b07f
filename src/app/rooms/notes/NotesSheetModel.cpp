/*
 * Turns the film's notes, turnover and tabs into the values the notes sheet shows, and passes
 * clicks, keys and menu choices back to the film. Film signals either tell that the head changed
 * or mark the rows stale; stale rows are rebuilt once from the event loop, or sooner if someone
 * reads them. Rows built earlier are held by note id, so an unchanged note keeps its value. Menus
 * go out as plain data, and a choice is checked again here before it acts.
 */
#include "app/rooms/notes/NotesSheetModel.hpp"
#include "app/rooms/notes/NoteContextMenu.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/SubModels.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/pieces/SheetAnswers.hpp"
#include "app/rooms/notes/BoxNotes.hpp"
#include "app/rooms/notes/NotesSheetRules.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_set>

namespace korvessan {

namespace {

// The states in which a note is still the director's to change. Both the remove button and the
// look-up of a locked scene depend on it.
bool beforeTurnover(NoteState state) {
  return state == NoteState::draft || state == NoteState::written || state == NoteState::reopened;
}

// The first anchor found wins, from the narrowest down: a note with a box and a time reads "Box",
// and one with only a scene reads "Scene".
std::string anchorHelp(const ReviewComment& note) {
  if (note.region) return "Box";
  if (note.range) return "Stretch";
  if (note.time) return "Mark";
  return note.sceneID ? "Scene" : "Whole cut";
}

// What a draft's remove button names: the anchor it was drawn with.
std::string draftWord(const ReviewComment& note) {
  if (note.region) return "box";
  if (note.range) return "stretch";
  return note.time ? "mark" : "note";
}

std::string numberText(const std::optional<int64_t>& number) {
  return number ? std::to_string(*number) : std::string();
}

// A clock set on the notes UI wins, which lets a scene stand at a fixed moment; otherwise the
// system time is used, in seconds since the epoch.
double now(const FilmModel& model) {
  return model.writing().notesUI().clock().value_or(
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

SheetHeadInputs head(const FilmModel& model) {
  SheetHeadInputs in;
  in.turnover = model.writing().notesTurnover();
  // The mode follows from the tab, the turnover and the chosen side, so the turnover has to be
  // read first.
  in.mode = sheetMode(model.writing().notesTab(), in.turnover, model.writing().notesUI().cuttingSide());
  in.keptCuts = model.cuts().size();
  if (const auto cut = model.queries().watchedCut()) in.watchedCut = cut->name;
  in.notesStatus = model.writing().sheetStatus();
  in.now = now(model);
  return in;
}

const char* modeName(SheetMode mode) {
  switch (mode) {
    case SheetMode::readBack:
      return "readBack";
    case SheetMode::waiting:
      return "waiting";
    case SheetMode::notes:
      return "notes";
    case SheetMode::questions:
      return "questions";
    case SheetMode::outside:
      return "outside";
  }
  return "notes";
}

}  // namespace

// Gathers what one row shows. Much of it comes from outside the note, such as scenes, the watched
// cut and the anchor, so a row can go out of date while its note stays equal; setFilm() marks
// every row stale for those sources.
NoteRowFacts noteRowFacts(const FilmModel& model, const ReviewComment& note) {
  NoteRowFacts row;
  row.id = note.id;
  row.number = note.number;
  row.outside = note.isOutside();
  row.lifecycle = note.lifecycle();
  row.anchorText = model.writing().anchorText(note);
  row.anchorHelp = anchorHelp(note);
  row.anchorIcon = BoxNotes::anchorIcon(note);
  if (note.kind && row.lifecycle != NoteState::draft) row.kindLabel = label(*note.kind);
  row.reopened = row.lifecycle == NoteState::reopened;
  // A lock matters only while the note can still be turned over. The note's own scene is asked
  // first; if it has none, or its id finds none, the scene its anchor falls in decides.
  if (beforeTurnover(row.lifecycle)) {
    if (const auto scene = note.sceneID ? model.queries().scene(note.sceneID) : std::nullopt)
      row.lockedScene = scene->locked;
    else if (const auto strip = model.writing().anchorScene(note))
      row.lockedScene = strip->locked;
  }
  if (note.person) {
    row.personName = note.person->name;
    row.personHelp = note.person->name + (note.person->role ? ", " + *note.person->role : "");
  }
  // A draft shows the prompt even when it already holds some text.
  row.words = row.lifecycle == NoteState::draft ? "Click to write this note." : note.text;
  row.turnedOver = row.lifecycle == NoteState::turnedOver;
  if (row.lifecycle == NoteState::answered)
    if (const auto answer = note.latestAnswer()) row.answer = answer->summary;
  // Looking back at an earlier cut takes the remove button away, whatever the note's state.
  row.removable = beforeTurnover(row.lifecycle) && !model.queries().looksBack();
  row.removeHelp =
      "Remove this " + (row.lifecycle == NoteState::draft ? draftWord(note) : std::string("note")) + " (⌫)";
  row.removeLabel = "Remove note " + numberText(note.number);
  row.moreLabel = "Note " + numberText(note.number) + " actions";
  row.spoken = model.writing().spokenNote(note);
  return row;
}

std::vector<ReviewComment> notesBelow(const FilmModel& model) {
  return SheetAnswers::notesBelow(model);
}

NotesSheetModel::NotesSheetModel(QObject* parent) : QObject(parent), rows_(new KeyedRows(this)) {}

QObject* NotesSheetModel::film() const {
  return film_.data();
}

// Changes the film the sheet follows; null empties it. The old film's connections are cut and its
// held rows dropped first, so no signal or row of the old film reaches the new sheet.
void NotesSheetModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  held_.clear();
  if (model) {
    // Every connection goes through this helper, so that it lands in links_ and the next setFilm()
    // can undo it. One made without it would go on firing for the old film.
    const auto link = [this](auto* sender, auto signal, auto act) {
      links_.push_back(connect(sender, signal, this, act));
    };
    // For changes that show in the notes themselves or in which notes are listed: a row whose note
    // is equal may be kept.
    const auto notesOnly = [this] {
      rowsStale(false);
      Q_EMIT changed();
    };
    // For changes that can alter what a row says although its note is the same, so no held row may
    // be trusted.
    const auto everyRow = [this] {
      rowsStale(true);
      Q_EMIT changed();
    };
    // For changes that touch no row, such as the tab, the selection or the clock; the rows are not
    // marked stale.
    const auto headOnly = [this] { Q_EMIT changed(); };
    FilmState& state = model->state();
    link(model, &FilmModel::derivedChanged, headOnly);
    link(&state, &FilmState::notesChanged, notesOnly);
    for (auto signal : {&FilmState::turnoversChanged, &FilmState::cutsChanged, &FilmState::questionsChanged,
                        &FilmState::roomChanged, &FilmState::directingChanged})
      link(&state, signal, everyRow);
    // What rows show of scenes and of the cut watched; the head hears of it
    // through `derivedChanged`.
    for (auto signal : {&FilmState::projectChanged, &FilmState::dailiesChanged, &FilmState::breakdownChanged,
                        &FilmState::scriptChanged})
      link(&state, signal, [this] { rowsStale(true); });
    link(&model->playback(), &FilmPlayback::displayedChanged, [this] { rowsStale(true); });
    link(&model->playback(), &FilmPlayback::watchedCutIDChanged, everyRow);
    link(&model->playback(), &FilmPlayback::playingChanged, headOnly);
    link(&model->writing(), &FilmWriting::showDroppedChanged, notesOnly);
    for (auto signal : {&FilmWriting::notesTabChanged, &FilmWriting::selectedNoteIDChanged})
      link(&model->writing(), signal, headOnly);
    NotesUI& ui = model->writing().notesUI();
    for (auto signal : {&NotesUI::cuttingSideChanged, &NotesUI::editingNoteIDChanged, &NotesUI::clockChanged})
      link(&ui, signal, headOnly);
    link(&model->changes(), &FilmChanges::showAllAnswersChanged, notesOnly);
    link(&model->changes(), &FilmChanges::stickyChanged, notesOnly);
  }
  // Updating at once puts the new rows in place before the signals go out. The update queued by
  // rowsStale() still runs later, finds nothing stale and returns.
  rowsStale(true);
  updateRows();
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

// Marks the rows stale and queues one update, however many signals arrive before the event loop
// runs it. Setting notes and turnovers together thus costs one rebuild.
void NotesSheetModel::rowsStale(bool everyRow) {
  rowsStale_ = true;
  // Once every row is stale it stays so until the update; a later change to the notes alone must
  // not weaken it.
  everyRowStale_ = everyRowStale_ || everyRow;
  if (updateQueued_) return;
  updateQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the update, so that a change told during it can queue another.
        updateQueued_ = false;
        updateRows();
      },
      Qt::QueuedConnection);
}

namespace {

QVariant rowValue(const NoteRowFacts& r) {
  return QVariantMap{{"id", q(r.id)},
                     {"number", r.number ? QVariant(qlonglong(*r.number)) : QVariant()},
                     {"outside", r.outside},
                     {"lifecycle", q(std::string(enumName(r.lifecycle)))},
                     {"anchorText", q(r.anchorText)},
                     {"anchorHelp", q(r.anchorHelp)},
                     {"anchorIcon", q(r.anchorIcon)},
                     {"kindLabel", q(r.kindLabel)},
                     {"reopened", r.reopened},
                     {"lockedScene", r.lockedScene},
                     {"personName", q(r.personName)},
                     {"personHelp", q(r.personHelp)},
                     {"words", q(r.words)},
                     {"turnedOver", r.turnedOver},
                     {"answer", q(r.answer)},
                     {"removable", r.removable},
                     {"removeHelp", q(r.removeHelp)},
                     {"removeLabel", q(r.removeLabel)},
                     {"moreLabel", q(r.moreLabel)},
                     {"spoken", q(r.spoken)}};
}

}  // namespace

// Rebuilds the list if it is stale, and is cheap to call otherwise. It runs from the queued call
// and from rowModel(), whichever comes first; being const, it works on state that getters may
// refresh.
void NotesSheetModel::updateRows() const {
  if (!rowsStale_) return;
  rowsStale_ = false;
  const bool everyRow = everyRowStale_;
  // Both flags are cleared before a row is built, so a change told meanwhile marks them again and
  // is not lost.
  everyRowStale_ = false;
  if (!film_) {
    held_.clear();
    rows_->setSource({});
    return;
  }
  // Notes shown as answers are left out of the rows, so no note stands on the sheet twice; tabs()
  // adds them back into its count.
  std::unordered_set<std::string> answered;
  for (const auto& note : SheetAnswers::sheetAnswers(*film_)) answered.insert(note.id);
  const auto& notes = film_->queries().sheetNotes();
  std::unordered_map<std::string, HeldRow> next;
  next.reserve(notes.size());
  QVariantList list;
  list.reserve(qsizetype(notes.size()));
  for (const auto& note : notes) {
    if (answered.count(note.id)) continue;
    // A row whose note is as it was keeps its value, shared, so the list
    // tells no change for it.
    auto found = held_.find(note.id);
    if (found != held_.end() && !everyRow && found->second.note == note) {
      list.push_back(found->second.value);
      next.emplace(note.id, std::move(found->second));
      continue;
    }
    HeldRow row{note, rowValue(noteRowFacts(*film_, note))};
    // The row was worked out again but came out equal, so the old value is taken and stays shared,
    // as for a kept row.
    if (found != held_.end() && found->second.value == row.value) row.value = found->second.value;
    list.push_back(row.value);
    next.emplace(note.id, std::move(row));
  }
  // Only notes listed this time are carried over, so rows of removed or answered notes do not pile
  // up.
  held_ = std::move(next);
  rows_->setSource(list);
}

QString NotesSheetModel::mode() const {
  return film_ ? modeName(head(*film_).mode) : QStringLiteral("notes");
}

QString NotesSheetModel::title() const {
  return film_ ? q(sheetTitle(head(*film_))) : QString();
}

QString NotesSheetModel::status() const {
  return film_ ? q(sheetStatus(head(*film_))) : QString();
}

bool NotesSheetModel::readBackWaits() const {
  return film_ && waitingReadBack(film_->writing().notesTurnover()).has_value();
}

bool NotesSheetModel::showsBack() const {
  return film_ && film_->queries().looksBack() && !film_->cuts().empty();
}

QString NotesSheetModel::backTitle() const {
  if (!film_ || film_->cuts().empty()) return {};
  return q("Back to " + film_->cuts().back().name);
}

// Collects the facts and leaves it to sheetMenuEntries() which entries exist and are enabled. It
// is built afresh on each call, which act() relies on for its check.
QVariantList NotesSheetModel::menu() const {
  QVariantList out;
  if (!film_) return out;
  FilmModel& f = *film_;
  SheetMenuInputs in;
  in.turnover = f.writing().notesTurnover();
  in.side = f.writing().notesUI().cuttingSide();
  in.hasReadyNotes = !f.queries().readyNotes().empty();
  in.hasAcceptableRemaining = !f.verdicts().acceptableRemaining().empty();
  in.looksBack = f.queries().looksBack();
  in.pictureLocked = f.directing().pictureLocked;
  in.hasAnswers = !f.queries().answers(f.queries().watchedCut()).empty();
  in.showAllAnswers = f.changes().showAllAnswers();
  in.showDropped = f.writing().showDropped();
  in.startsEditor = f.runs().startsEditor();
  for (const auto& entry : sheetMenuEntries(in)) {
    QVariantMap m{{"title", q(entry.title)},
                  {"action", q(entry.action)},
                  {"enabled", entry.enabled},
                  {"separatorBefore", entry.separatorBefore}};
    // The key is set only for entries that can be ticked, so a missing key and an unticked entry
    // stay apart.
    if (entry.checked) m.insert("checked", *entry.checked);
    out.push_back(m);
  }
  return out;
}

QVariantList NotesSheetModel::tabs() const {
  QVariantList out;
  if (!film_) return out;
  const NotesTab selected = film_->writing().notesTab();
  // The order is that of the indexes in chooseTab(): 0 sheet, 1 questions, 2 outside. The sheet
  // counts rows and answers together, so 5 rows and 2 answers give 7.
  const std::pair<NotesTab, long long> counts[] = {
      {NotesTab::sheet,
       static_cast<long long>(rowModel()->count()) + static_cast<long long>(SheetAnswers::sheetAnswers(*film_).size())},
      {NotesTab::questions, static_cast<long long>(film_->queries().openQuestions().size())},
      {NotesTab::outside, static_cast<long long>(film_->queries().inbox().size())},
  };
  for (const auto& [tab, count] : counts)
    out.push_back(QVariantMap{{"label", q(tabLabel(tab))},
                              {"help", q(tabHelp(tab))},
                              {"count", count},
                              {"selected", tab == selected},
                              {"attention", tabCallsForAttention(tab, count, selected)},
                              // Whether it would call for attention holding something.
                              {"calls", tabCallsForAttention(tab, 1, selected)}});
  return out;
}

// Brings the rows up to date before handing them out, so a reader between a change and its queued
// update never gets the old list. Read rows through here, not through rows_.
KeyedRows* NotesSheetModel::rowModel() const {
  updateRows();
  return rows_;
}

QVariantList NotesSheetModel::rows() const {
  return rowModel()->source();
}

// The row of a note, or -1 when it is not among the rows, as with a note shown as an answer.
int NotesSheetModel::rowOf(const QString& noteID) const {
  const KeyedRows& rows = *rowModel();
  for (int i = 0; i < rows.count(); ++i)
    if (rows.data(rows.index(i), KeyedRows::keyRole).toString() == noteID) return i;
  return -1;
}

// Whether the note stands at row `first` or below it; a negative `first` searches from the top.
bool NotesSheetModel::rowAtOrAfter(const QString& noteID, int first) const {
  const KeyedRows& rows = *rowModel();
  for (int i = std::max(first, 0); i < rows.count(); ++i)
    if (rows.data(rows.index(i), KeyedRows::keyRole).toString() == noteID) return true;
  return false;
}

QString NotesSheetModel::cutName() const {
  if (!film_) return QStringLiteral("this cut");
  const auto cut = film_->queries().watchedCut();
  return q(cut ? cut->name : "this cut");
}

bool NotesSheetModel::watchEnabled() const {
  return film_ && film_->rooms().isShown(Room::cut) && !film_->cuts().empty();
}

bool NotesSheetModel::playing() const {
  return film_ && film_->playback().playing();
}

QString NotesSheetModel::selectedNoteID() const {
  return film_ ? q(film_->writing().selectedNoteID().value_or("")) : QString();
}

QString NotesSheetModel::editingNoteID() const {
  return film_ ? q(film_->writing().notesUI().editingNoteID().value_or("")) : QString();
}

QVariantList NotesSheetModel::footage() const {
  return film_ ? FootageEntry::toVariant(film_->director().footageNames()) : QVariantList();
}

// An index outside 0 to 2 is ignored.
void NotesSheetModel::chooseTab(int index) {
  if (!film_ || index < 0 || index > 2) return;
  const NotesTab tab = index == 0 ? NotesTab::sheet : index == 1 ? NotesTab::questions : NotesTab::outside;
  if (film_->writing().notesTab() != tab) film_->writing().setNotesTab(tab);
  NotesUI& ui = film_->writing().notesUI();
  // Settled even when the tab was already the chosen one, so clicking the current tab can still
  // change which side of the turnover shows.
  ui.setCuttingSide(sideAfterChoosingTab(tab, film_->writing().notesTurnover(), ui.cuttingSide()));
}

// Runs a menu entry by its action name. The menu may have changed since it was opened, so the name
// is looked up in a fresh one; an action missing there or disabled does nothing.
void NotesSheetModel::act(const QString& action) {
  if (!film_) return;
  FilmModel& f = *film_;
  // Only what the menu lists now, and enabled, acts.
  bool allowed = false;
  for (const auto& entry : menu()) {
    const auto m = entry.toMap();
    if (m.value("action").toString() == action) allowed = m.value("enabled").toBool();
  }
  if (!allowed) return;
  // Sets the side first and then goes to the sheet tab, since the side is meant to be seen there;
  // the tab is left alone if it is already chosen.
  const auto show = [&](CuttingSide side) {
    f.writing().notesUI().setCuttingSide(side);
    if (f.writing().notesTab() != NotesTab::sheet) f.writing().setNotesTab(NotesTab::sheet);
  };
  if (action == "turnOver") {
    // Saving comes before the turnover sheet is set, so a note still being written is dealt with
    // before the sheet is shown.
    f.writing().saveWriting(false);
    f.state().setSheet(ActiveSheet::turnover);
  } else if (action == "acceptAll") {
    f.changes().setConfirmAcceptAll(true);
  } else if (action == "showEveryAnswer") {
    f.changes().setShowAllAnswers(!f.changes().showAllAnswers());
  } else if (action == "showDropped") {
    f.writing().setShowDropped(!f.writing().showDropped());
  } else if (action == "copyEditorRequest") {
    f.editor().copyEditorRequest();
  } else if (action == "showProgress") {
    show(CuttingSide::progress);
  } else if (action == "showReadBack") {
    show(CuttingSide::readBack);
  } else if (action == "showNotes") {
    show(CuttingSide::notes);
  } else if (action == "takeNotesBack") {
    // The order matters: the writing is saved, then the notes are taken back, and only then is a
    // drawing under way given up.
    f.writing().saveWriting(false);
    f.changes().takeNotesBack();
    f.writing().cancelDrawing();
  }
}

void NotesSheetModel::back() {
  if (film_ && !film_->cuts().empty()) film_->playback().watch(film_->cuts().back());
}

void NotesSheetModel::watchThrough() {
  if (watchEnabled()) film_->screenings().watchThrough();
}

// A draft opens for writing; another note is selected and leave() is told. An unknown id, or the
// note already being edited, changes nothing.
void NotesSheetModel::click(const QString& noteID) {
  if (!film_) return;
  const auto note = film_->queries().note(noteID.toStdString());
  if (!note || film_->writing().notesUI().editingNoteID() == note->id) return;
  if (note->lifecycle() == NoteState::draft) {
    film_->writing().beginWriting(*note);
    return;
  }
  film_->writing().select(*note);
  Q_EMIT leave();
}

void NotesSheetModel::beginWriting(const QString& noteID) {
  if (!film_) return;
  if (const auto note = film_->queries().note(noteID.toStdString())) film_->writing().beginWriting(*note);
}

void NotesSheetModel::drop(const QString& noteID) {
  if (!film_) return;
  if (const auto note = film_->queries().note(noteID.toStdString())) film_->writing().dropFromSheet(*note);
}

// Adds the text at the end of the draft. The answer says whether a note is being written, and so
// whether the key was used; false means nothing happened.
bool NotesSheetModel::typeInDraft(const QString& text) {
  if (!film_ || !film_->writing().notesUI().editingNoteID()) return false;
  film_->writing().setDraftText(film_->writing().draftText() + text.toStdString());
  return true;
}

// Returns true for an empty draft as well, since the key still belongs to the note being written.
bool NotesSheetModel::eraseInDraft() {
  if (!film_ || !film_->writing().notesUI().editingNoteID()) return false;
  QString draft = QString::fromStdString(film_->writing().draftText());
  if (!draft.isEmpty()) {
    // A whole character, however many code units it takes.
    int cut = int(draft.size()) - 1;
    // A letter followed by an emoji has size 3: cut starts at 2 on the low half, steps back to 1,
    // and truncating leaves the letter. Half a pair left behind would not be valid text.
    if (cut > 0 && draft.at(cut).isLowSurrogate() && draft.at(cut - 1).isHighSurrogate()) --cut;
    draft.truncate(cut);
    film_->writing().setDraftText(draft.toStdString());
  }
  return true;
}

bool NotesSheetModel::keepDraft() {
  if (!film_ || !film_->writing().notesUI().editingNoteID()) return false;
  film_->writing().saveWriting(true);
  return true;
}

namespace {

QVariantMap menuValue(const GateMenuEntry& e) {
  // Indexed by the number of GateMenuEntry::Kind, so the words must stand in the order of that
  // enum.
  static const char* kinds[] = {"submenu", "item", "header", "separator"};
  QVariantList children;
  // Children are numbered afresh in their own list, so a child's id counts within its submenu and
  // not across the menu.
  for (const auto& c : GateMenuEntry::numbered(e.entries)) children.append(menuValue(c));
  return QVariantMap{{"id", e.id},
                     {"kind", kinds[int(e.kind)]},
                     {"title", q(e.title)},
                     {"icon", e.icon ? q(*e.icon) : QString()},
                     {"key", e.key ? q(*e.key) : QString()},
                     {"shortcut", e.shortcut ? q(*e.shortcut) : QString()},
                     {"destructive", e.destructive},
                     {"disabled", e.disabled},
                     {"checked", e.checked},
                     {"entries", children}};
}

}  // namespace

// Builds the menu of one note, as data for the view. The entries with their actions stay in menu_,
// because only ids go out and chooseMenu() has to find the same entries again. An unknown note
// gives an empty list.
QVariantList NotesSheetModel::noteMenu(const QString& noteID) {
  QVariantList out;
  if (!film_) return out;
  const auto note = film_->queries().note(noteID.toStdString());
  if (!note) return out;
  menu_ =
      std::make_shared<std::vector<GateMenuEntry>>(GateMenuEntry::numbered(NoteContextMenu::entries(*film_, *note)));
  for (const auto& e : *menu_) out.append(menuValue(e));
  return out;
}

// `id` is a place in the menu last built and `childID` a place in its submenu; a negative childID
// means the entry itself.
void NotesSheetModel::chooseMenu(int id, int childID) {
  auto menu = menu_;  // the action may build another menu
  if (!menu || id < 0 || id >= int(menu->size())) return;
  // Points into the list that the local `menu` holds, which therefore has to outlive the action.
  const GateMenuEntry* e = &(*menu)[std::size_t(id)];
  if (childID >= 0) {
    // A disabled submenu blocks its children too, even those that are enabled themselves.
    if (e->disabled || childID >= int(e->entries.size())) return;
    e = &e->entries[std::size_t(childID)];
  }
  // Only items act; choosing a submenu, header or separator itself does nothing.
  if (e->disabled || e->kind != GateMenuEntry::Kind::item) return;
  e->action();
}

}  // namespace korvessan
