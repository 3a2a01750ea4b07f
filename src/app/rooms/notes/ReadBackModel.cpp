/*
 * Presents the notes turnover of one film to QML and passes the director's corrections, flips and
 * start back to it. It caches no rows or texts: each getter asks the film again, and one `changed`
 * signal, relayed from the film and its NotesUI, makes the bindings read anew. The line being
 * corrected and the words typed for it live in NotesUI, not here. The film is held through a
 * QPointer, so every entry point first checks that it still exists.
 */
#include "app/rooms/notes/ReadBackModel.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/rooms/notes/ReadBack.hpp"
#include "core/directing/Latitude.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

namespace {

std::string numberText(const ReviewComment& note) {
  return note.number ? std::to_string(*note.number) : "–";
}

// Grapheme count decides where a delta goes: at most 14 at the right.
bool shortDelta(const std::string& delta) {
  // Counted in graphemes, not bytes, because a typographic minus alone takes three bytes in UTF-8.
  return text::graphemeCount(delta) <= 14;
}

}  // namespace

ReadBackModel::ReadBackModel(QObject* parent) : QObject(parent) {}

QObject* ReadBackModel::film() const {
  return film_.data();
}

// An object that is not a FilmModel casts to null, which clears the film just as passing null
// does.
void ReadBackModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // The old film's links must go first, or its changes would keep redrawing the view of the new
  // one.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) {
    links_.push_back(connect(model, &FilmModel::derivedChanged, this, &ReadBackModel::changed));
    NotesUI& ui = model->writing().notesUI();
    // Both signals have the same member pointer type, which is what lets one loop connect them.
    for (auto signal : {&NotesUI::correctingNoteIDChanged, &NotesUI::correctionChanged})
      links_.push_back(connect(&ui, signal, this, &ReadBackModel::changed));
  }
  Q_EMIT filmChanged();
  // The other properties are all notified by `changed`, so a new film has to announce it as well.
  Q_EMIT changed();
}

bool ReadBackModel::present() const {
  return film_ && film_->writing().notesTurnover();
}

QString ReadBackModel::label() const {
  // The read-back is for the cut to come, one past those that exist: three cuts give "Cut 4", and
  // none, or no film, gives "Cut 1".
  return q("Read-back for Cut " + std::to_string((film_ ? film_->cuts().size() : 0) + 1));
}

QString ReadBackModel::latitude() const {
  const auto turnover = film_ ? film_->writing().notesTurnover() : std::nullopt;
  // The namespace is spelled out because the member label() would hide the free function here.
  return turnover ? q(std::string(korvessan::label(turnover->latitude))) : QString();
}

bool ReadBackModel::settled() const {
  const auto turnover = film_ ? film_->writing().notesTurnover() : std::nullopt;
  return turnover && readBackSettled(*turnover);
}

bool ReadBackModel::preview() const {
  // With no film this counts as a preview.
  return !film_ || film_->isPreview();
}

// One map for each note of the turnover, in the order turnoverNotes gives, whether or not the
// editor's line for it has come; without a line the plan is empty and the spoken text says
// "reading back".
QVariantList ReadBackModel::rows() const {
  QVariantList out;
  if (!film_) return out;
  const auto turnover = film_->writing().notesTurnover();
  if (!turnover) return out;
  const auto& correcting = film_->writing().notesUI().correctingNoteID();
  const bool settledNow = readBackSettled(*turnover);
  for (const auto& note : film_->writing().turnoverNotes(*turnover)) {
    QVariantMap row;
    const auto line = film_->writing().readBackLine(note.id, *turnover);
    const bool editing = correcting && *correcting == note.id;
    const auto adjustment = turnover->adjustments.find(note.id);
    const bool adjusted = adjustment != turnover->adjustments.end();
    row["id"] = q(note.id);
    row["number"] = q(numberText(note));
    row["outside"] = note.isOutside();
    row["hasLine"] = bool(line);
    row["plan"] = line ? q(line->plan) : QString();
    row["adjusted"] = adjusted;
    row["twoWays"] = line && line->twoWays;
    const std::string delta = line && line->delta ? *line->delta : std::string();
    // At most one of deltaRight and deltaBelow is filled: 14 graphemes go to the right, 15 below.
    // A line with two ways shows neither, though the spoken text still carries its delta.
    row["deltaRight"] = line && !line->twoWays && !delta.empty() && shortDelta(delta) ? q(delta) : QString();
    row["deltaBelow"] = line && !line->twoWays && !delta.empty() && !shortDelta(delta) ? q(delta) : QString();
    row["quote"] = q(readBackQuote(note));
    // The sent correction steps aside while the same line is being edited.
    row["correction"] = adjusted && !editing ? q("Your correction: “" + adjustment->second + "”") : QString();
    row["editing"] = editing;
    row["spoken"] = q(numberText(note) + ", " + (line ? line->plan : std::string("reading back")) + ", " + delta +
                      ", for note: " + note.text);
    if (line && line->conflict) {
      const auto words = conflictWords(*film_, *line, *line->conflict, *turnover);
      QVariantMap conflict;
      conflict["title"] = q(words.title);
      conflict["detail"] = q(words.detail);
      // The same rule flip() checks, so the row offers a flip only where the call would be carried
      // out.
      conflict["flips"] = !settledNow;
      row["conflict"] = conflict;
    }
    out.push_back(row);
  }
  return out;
}

QString ReadBackModel::correction() const {
  return film_ ? q(film_->writing().notesUI().correction()) : QString();
}

void ReadBackModel::setCorrection(const QString& value) {
  // Emits nothing itself; the link to correctionChanged made in setFilm brings the news back to
  // QML.
  if (film_) film_->writing().notesUI().setCorrection(value.toStdString());
}

bool ReadBackModel::canUpdate() const {
  // Words made only of white space do not count as a correction.
  return film_ && !text::trimmed(film_->writing().notesUI().correction()).empty();
}

QVariantList ReadBackModel::footage() const {
  return film_ ? FootageEntry::toVariant(film_->director().footageNames()) : QVariantList();
}

QString ReadBackModel::lengthText() const {
  const auto turnover = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!turnover) return {};
  return q(readBackLengthText(estimatedLength(*film_, *turnover), film_->brief().lengthMin, film_->brief().lengthMax));
}

bool ReadBackModel::over() const {
  const auto turnover = film_ ? film_->writing().notesTurnover() : std::nullopt;
  return turnover && overTarget(estimatedLength(*film_, *turnover), film_->brief().lengthMax);
}

bool ReadBackModel::showsStart() const {
  const auto turnover = film_ ? film_->writing().notesTurnover() : std::nullopt;
  // Narrower than showsActions: the turnover must have reached its read-back and still wait for
  // approval.
  return turnover && turnover->state == TurnoverState::readBack && !turnover->readBackApproved;
}

bool ReadBackModel::showsActions() const {
  const auto turnover = film_ ? film_->writing().notesTurnover() : std::nullopt;
  return turnover && !readBackSettled(*turnover);
}

void ReadBackModel::begin(const QString& noteID) {
  if (!film_ || settled()) return;
  NotesUI& ui = film_->writing().notesUI();
  const std::string id = noteID.toStdString();
  // Beginning again on the line already open must not wipe the words typed so far.
  if (ui.correctingNoteID() == id) return;
  // The words are cleared before the line changes, since each setter can trigger a redraw and the
  // new line would otherwise appear with the old line's words.
  ui.setCorrection({});
  ui.setCorrectingNoteID(id);
}

void ReadBackModel::send(const QString& noteID) {
  if (film_) film_->writing().sendCorrection(noteID.toStdString());
}

void ReadBackModel::cancel() {
  if (!film_) return;
  NotesUI& ui = film_->writing().notesUI();
  // The reverse order of begin(): the line closes first, then its words go.
  ui.setCorrectingNoteID(std::nullopt);
  ui.setCorrection({});
}

void ReadBackModel::hover(const QString& noteID) {
  if (!film_ || film_->playback().playing()) return;
  const auto note = film_->queries().note(noteID.toStdString());
  if (!note) return;
  // A note with no time, or one that is not finite, leaves the playhead where it is.
  if (const auto t = film_->writing().noteTime(*note); t && std::isfinite(*t)) film_->playback().seek(*t);
}

void ReadBackModel::flip(const QString& noteID) {
  if (!film_) return;
  // Asks for the open turnover at the moment of the call, because the row that was clicked may be
  // older than the film's state.
  const auto open = film_->queries().openTurnover();
  if (!open || !film_->runtime()) return;
  // A settled read-back offers no flip; a stale view must not reach the store.
  if (readBackSettled(*open)) return;
  tryStore(*film_, [&] { film_->runtime()->store().turnovers().flipConflict(open->id, noteID.toStdString()); });
  // The refresh follows the store call, so the rows are read again after the attempt to flip.
  film_->refresh(true);
}

void ReadBackModel::adjust() {
  if (!film_) return;
  const auto turnover = film_->writing().notesTurnover();
  if (!turnover) return;
  const auto notes = film_->writing().turnoverNotes(*turnover);
  if (notes.empty()) return;
  // Starts on the first note as the fallback. With corrections sent for the first of three notes,
  // the loop picks the second; with all three sent, the first stays. The pointer leads into the
  // local `notes`, which must outlive its last use below.
  const ReviewComment* picked = &notes.front();
  for (const auto& note : notes)
    if (!turnover->adjustments.count(note.id)) {
      picked = &note;
      break;
    }
  NotesUI& ui = film_->writing().notesUI();
  ui.setCorrection({});
  ui.setCorrectingNoteID(picked->id);
}

void ReadBackModel::startCutting() {
  if (film_) film_->writing().startCutting();
}

}  // namespace korvessan
