/*
 * Supplies the turnover sheet's texts, rows and choices, and carries out its actions on the film.
 * The counts, rows and captions are recomputed from the film's queries on each read, while the
 * latitude and the wait choice are held here until turnOver() passes them to the director. show()
 * loads those two choices and overwrites what was picked before, so it belongs at opening.
 * `changed` announces what depends on the film, `choiceChanged` the two choices.
 */
#include "app/rooms/notes/TurnoverSheetModel.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/pieces/Mentions.hpp"
#include "core/directing/Latitude.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/json/Coding.hpp"

#include <algorithm>

namespace korvessan {

std::string turnoverSheetTitle(std::size_t ready) {
  return ready == 1 ? "Turn over 1 note" : "Turn over " + std::to_string(ready) + " notes";
}

// With 2 kept cuts the text names "Cut 3".
std::string turnoverSheetSubtitle(bool waitForOK, std::size_t keptCuts) {
  const std::string cut = "Cut " + std::to_string(keptCuts + 1);
  return waitForOK ? "The editor reads back its plan for each note, and cuts " + cut + " when you OK it."
                   : "The editor reads back its plan for each note, then cuts " + cut + ".";
}

// Each part picks its own singular or plural, and the space is added only when both are there: 1
// draft and 2 answers give "1 draft stays behind. 2 answers you didn’t reply to are kept."
std::string turnoverLeftBehind(std::size_t drafts, std::size_t answers) {
  std::string out;
  if (drafts > 0) out = drafts == 1 ? "1 draft stays behind." : std::to_string(drafts) + " drafts stay behind.";
  if (answers > 0) {
    if (!out.empty()) out += ' ';
    out += answers == 1 ? "1 answer you didn’t reply to is kept."
                        : std::to_string(answers) + " answers you didn’t reply to are kept.";
  }
  return out;
}

std::string turnoverSheetCaption(std::size_t locked) {
  std::string out = "Notes can’t be edited after turnover, only replied to.";
  if (locked == 0) return out;
  out +=
      locked == 1 ? " 1 note touches a locked scene." : " " + std::to_string(locked) + " notes touch a locked scene.";
  return out + " The editor will ask before unlocking.";
}

// The index is clamped after adding, so an offset of 5 from the first entry lands on the last. A
// value missing from the list counts as index 1.
Latitude steppedLatitude(Latitude from, int offset) {
  const auto found = std::find(allLatitudes.begin(), allLatitudes.end(), from);
  const int at = found == allLatitudes.end() ? 1 : int(found - allLatitudes.begin());
  return allLatitudes[std::clamp(at + offset, 0, int(allLatitudes.size()) - 1)];
}

Latitude openingLatitude(const std::string& preference, Latitude film) {
  return enumFromName<Latitude>(preference).value_or(film);
}

// A dailies scene that is found settles the answer, even when unlocked. The strip is consulted
// only if the note names no scene or the named one can't be found.
bool touchesLockedScene(const FilmModel& model, const ReviewComment& note) {
  if (note.sceneID)
    if (const auto scene = model.queries().scene(note.sceneID)) return scene->locked;
  if (const auto strip = model.writing().anchorScene(note)) return strip->locked;
  return false;
}

TurnoverSheetModel::TurnoverSheetModel(QObject* parent) : QObject(parent) {}

QObject* TurnoverSheetModel::film() const {
  return film_.data();
}

void TurnoverSheetModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  // This is the sole film signal relayed, so the texts and rows refresh only when the film
  // announces new derived data.
  if (model) links_.push_back(connect(model, &FilmModel::derivedChanged, this, &TurnoverSheetModel::changed));
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QString TurnoverSheetModel::latitude() const {
  return q(std::string(enumName(latitude_)));
}

// A name that isn't a latitude is ignored and the current choice stays.
void TurnoverSheetModel::setLatitude(const QString& value) {
  const auto chosen = enumFromName<Latitude>(value.toStdString());
  if (!chosen || *chosen == latitude_) return;
  latitude_ = *chosen;
  Q_EMIT choiceChanged();
}

void TurnoverSheetModel::setWaitForOK(bool value) {
  if (value == waitForOK_) return;
  waitForOK_ = value;
  Q_EMIT choiceChanged();
  // The subtitle's wording depends on this choice and is notified by `changed`, so both signals
  // are needed.
  Q_EMIT changed();
}

// Without a film this reads as none ready: "Turn over 0 notes".
QString TurnoverSheetModel::title() const {
  return q(turnoverSheetTitle(film_ ? film_->queries().readyNotes().size() : 0));
}

QString TurnoverSheetModel::subtitle() const {
  return q(turnoverSheetSubtitle(waitForOK_, film_ ? film_->cuts().size() : 0));
}

QString TurnoverSheetModel::leftBehind() const {
  if (!film_) return {};
  return q(turnoverLeftBehind(film_->queries().draftNotes().size(), film_->queries().unreviewedAnswers().size()));
}

// Counts notes, not scenes: two ready notes in the same locked scene count as 2.
QString TurnoverSheetModel::caption() const {
  std::size_t locked = 0;
  if (film_)
    for (const auto& note : film_->queries().readyNotes()) locked += touchesLockedScene(*film_, note) ? 1 : 0;
  return q(turnoverSheetCaption(locked));
}

int TurnoverSheetModel::readyCount() const {
  return film_ ? int(film_->queries().readyNotes().size()) : 0;
}

QVariantList TurnoverSheetModel::rows() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& note : film_->queries().readyNotes()) {
    QVariantMap row;
    row["id"] = q(note.id);
    // A note without a number gives an invalid variant, which QML sees as undefined rather than 0.
    row["number"] = note.number ? QVariant::fromValue(qlonglong(*note.number)) : QVariant();
    row["outside"] = note.isOutside();
    row["anchor"] = q(film_->writing().anchorStart(note));
    row["words"] = q(note.person ? note.text + " · " + note.person->name : note.text);
    const bool locked = touchesLockedScene(*film_, note);
    row["locked"] = locked;
    // The kind is left empty on a locked row, so a row never carries both marks.
    row["kind"] = !locked && note.kind ? q(std::string(label(*note.kind))) : QString();
    row["spoken"] = q(film_->writing().spokenNote(note));
    out.push_back(row);
  }
  return out;
}

QVariantList TurnoverSheetModel::latitudes() const {
  QVariantList out;
  for (const Latitude l : allLatitudes) {
    QVariantMap m;
    m["value"] = q(std::string(enumName(l)));
    m["title"] = q(std::string(label(l)));
    m["detail"] = q(std::string(detail(l)));
    out.push_back(m);
  }
  return out;
}

QVariantList TurnoverSheetModel::footage() const {
  return film_ ? FootageEntry::toVariant(film_->director().footageNames()) : QVariantList();
}

// Both fields are set before either signal goes out, so a listener never sees the new latitude
// beside the old wait choice.
void TurnoverSheetModel::show() {
  if (!film_) return;
  const Latitude opening = openingLatitude(FilmModel::defaultLatitude(), film_->directing().latitude);
  const bool wait = FilmModel::waitForReadBack();
  if (opening != latitude_ || wait != waitForOK_) {
    latitude_ = opening;
    waitForOK_ = wait;
    Q_EMIT choiceChanged();
    Q_EMIT changed();
  }
}

// At either end the step changes nothing and stays silent. None of the texts under `changed` use
// the latitude, so `choiceChanged` is enough.
void TurnoverSheetModel::step(int offset) {
  const Latitude next = steppedLatitude(latitude_, offset);
  if (next == latitude_) return;
  latitude_ = next;
  Q_EMIT choiceChanged();
}

// An unknown id still closes the sheet and switches to the sheet tab; only the selection is
// skipped. The tab is switched before the note is selected.
void TurnoverSheetModel::pick(const QString& noteID) {
  if (!film_) return;
  const auto note = film_->queries().note(noteID.toStdString());
  if (film_->sheet()) film_->state().setSheet(std::nullopt);
  if (film_->writing().notesTab() != NotesTab::sheet) film_->writing().setNotesTab(NotesTab::sheet);
  if (note) film_->writing().select(*note);
}

void TurnoverSheetModel::cancel() {
  if (film_ && film_->sheet()) film_->state().setSheet(std::nullopt);
}

// Does nothing when no note is ready, so an empty turnover never reaches the director.
void TurnoverSheetModel::turnOver() {
  if (!film_ || film_->queries().readyNotes().empty()) return;
  // A local guarded pointer follows this film through the call below, even if film_ is set to
  // another one or the film is destroyed meanwhile.
  QPointer<FilmModel> film = film_;
  film->director().turnOver(latitude_, waitForOK_);
  if (!film) return;
  if (film->writing().notesTab() != NotesTab::sheet) film->writing().setNotesTab(NotesTab::sheet);
  NotesUI& ui = film->writing().notesUI();
  if (ui.cuttingSide() != CuttingSide::progress) ui.setCuttingSide(CuttingSide::progress);
  // Turned-over notes can no longer be edited, so writing, drawing and the selection are all ended
  // once the notes have been handed over.
  film->writing().stopWriting();
  film->writing().cancelDrawing();
  if (film->writing().selectedNoteID()) film->writing().setSelectedNoteID(std::nullopt);
}

}  // namespace korvessan
