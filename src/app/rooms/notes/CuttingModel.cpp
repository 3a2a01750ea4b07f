/*
 * Presents the turnover being cut as texts, rows and cards, and carries out what the director does
 * with them. The getters keep no results: each looks up the notes turnover again and answers
 * empty, false or 0 when there is none. Signals from the film and its notes state are passed on as
 * `changed`, which tells views to read again. conflict() and failure() also feed the actions,
 * which read their map keys back, so a renamed key must change in both places.
 */
#include "app/rooms/notes/CuttingModel.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/pieces/EditorStopped.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/notes/CuttingRules.hpp"
#include "app/rooms/notes/NotesSheetRules.hpp"
#include "core/directing/Latitude.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <chrono>

namespace korvessan {

namespace {

// A clock set in the notes state replaces the system time, which lets a scene hold its times
// still. Both are seconds since the epoch.
double presentMoment(const NotesUI& ui) {
  return ui.clock().value_or(
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::function<std::string(const std::string&)> numbers(const FilmModel& film) {
  // Captures the film by reference, so the function must not outlive it. A note that is gone or
  // has no number reads as a dash.
  return [&film](const std::string& id) {
    const auto note = film.queries().note(id);
    return note && note->number ? std::to_string(*note->number) : std::string("–");
  };
}

// Empty when no start was recorded for this turnover, which differs from a start at 0.
std::optional<double> started(const FilmModel& film, const Turnover& t) {
  const auto& map = film.writing().notesUI().cuttingStarted();
  const auto found = map.find(t.id);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

std::optional<double> remaining(const FilmModel& film, const Turnover& t) {
  return remainingSeconds(t, started(film, t), presentMoment(film.writing().notesUI()));
}

std::optional<std::string> watchedName(const FilmModel& film) {
  const auto cut = film.queries().watchedCut();
  return cut ? std::optional(cut->name) : std::nullopt;
}

const char* statusWord(NoteProgress p, bool failed) {
  switch (p) {
    case NoteProgress::queued:
      // After a failure nothing is moving up the queue, so the same progress reads "Waiting".
      return failed ? "Waiting" : "Queued";
    case NoteProgress::working:
      return "Cutting";
    case NoteProgress::done:
      return "Done";
    case NoteProgress::cant:
      return "Needs you";
    case NoteProgress::stopped:
      return "Stopped";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new progress lacks a word.
  return "";
}

}  // namespace

CuttingModel::CuttingModel(QObject* parent) : QObject(parent) {}

QObject* CuttingModel::film() const {
  return film_.data();
}

// An object that isn't a FilmModel casts to null and so clears the film, as passing null does.
void CuttingModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // Without this the former film would go on sending `changed` and starting track() here.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) {
    links_.push_back(connect(model, &FilmModel::derivedChanged, this, &CuttingModel::changed));
    links_.push_back(connect(&model->state(), &FilmState::turnoversChanged, this, [this] {
      // The flag is read when the signal comes, so switching tracking on or off needs no
      // reconnecting.
      if (tracking_) track();
    }));
    NotesUI& ui = model->writing().notesUI();
    for (auto signal : {&NotesUI::clockChanged, &NotesUI::cuttingStartedChanged, &NotesUI::doneOrderChanged,
                        &NotesUI::dismissedConflictsChanged})
      links_.push_back(connect(&ui, signal, this, &CuttingModel::changed));
  }
  Q_EMIT filmChanged();
  // Sent even when the film was cleared, so views drop the old film's values.
  Q_EMIT changed();
  if (tracking_) track();
}

void CuttingModel::setTracking(bool value) {
  if (value == tracking_) return;
  tracking_ = value;
  Q_EMIT trackingChanged();
  // Catches up at once, since turnover changes that came while tracking was off were passed over.
  if (tracking_) track();
}

void CuttingModel::track() {
  if (!film_) return;
  if (const auto t = film_->writing().notesTurnover()) trackCutting(*film_, *t);
}

bool CuttingModel::present() const {
  return film_ && film_->writing().notesTurnover();
}

// The cut in progress is one past those that exist: three cuts give "Cut 4 in progress", and no
// film gives "Cut 1".
QString CuttingModel::title() const {
  return q("Cut " + std::to_string((film_ ? film_->cuts().size() : 0) + 1) + " in progress");
}

QString CuttingModel::subline() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t) return {};
  SublineInputs in;
  // Points into the local `t`, so `in` is good only inside this call.
  in.turnover = &*t;
  in.blockers = cuttingBlockers(film_->queries().openQuestions());
  in.conflict = bool(activeConflict(*t, !in.blockers.empty(), film_->writing().notesUI().dismissedConflicts()));
  in.started = started(*film_, *t);
  in.remaining = remaining(*film_, *t);
  in.number = numbers(*film_);
  return q(cuttingSubline(in));
}

bool CuttingModel::failed() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  return t && t->state == TurnoverState::failed;
}

QString CuttingModel::foot() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t) return {};
  return q(cuttingFoot(*t, film_->runs().startsEditor(), numbers(*film_), watchedName(*film_)));
}

QVariantList CuttingModel::menu() const {
  QVariantList out;
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  // The action strings are the ones act() compares against, so an entry needs its match there.
  const auto entry = [&](const char* title, const char* action, bool enabled, bool separator) {
    QVariantMap m;
    m["title"] = title;
    m["action"] = action;
    m["enabled"] = enabled;
    m["separatorBefore"] = separator;
    out.push_back(m);
  };
  // Without a read-back this entry stays in the menu but disabled, whereas the copy entry below is
  // left out altogether when the film starts its own editor.
  entry("Show Read-back", "showReadBack", t && !t->readBack.empty(), false);
  entry("Write Notes for the Next Turnover", "showNotes", true, false);
  if (film_ && !film_->runs().startsEditor()) entry("Copy Request for Your Editor", "copyEditorRequest", true, true);
  return out;
}

QVariantList CuttingModel::rows() const {
  QVariantList out;
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t) return out;
  const bool failedNow = t->state == TurnoverState::failed;
  for (const auto& [row_note, progress] : cuttingRows(*t, film_->notes(), film_->writing().notesUI().doneOrder())) {
    const ReviewComment& note = *row_note;
    QVariantMap row;
    row["id"] = q(note.id);
    // A note without a number gives an invalid QVariant, so the view can tell it from a note
    // numbered 0.
    row["number"] = note.number ? QVariant::fromValue(qlonglong(*note.number)) : QVariant();
    row["outside"] = note.isOutside();
    row["text"] = q(note.text);
    row["status"] = q(std::string(enumName(progress)));
    const std::string word = statusWord(progress, failedNow);
    row["statusText"] = q(word);
    std::string plan;
    // Only the note being cut shows its plan; other rows get an empty string, as does a working
    // note with no read-back line.
    if (progress == NoteProgress::working)
      if (const auto line = film_->writing().readBackLine(note.id, *t)) plan = line->plan;
    row["plan"] = q(plan);
    row["copyTitle"] = note.number ? q("Copy Link to Note " + std::to_string(*note.number)) : QString();
    // Note 3 in progress reads as "Note 3, ", its text, then " Cutting.".
    row["spoken"] =
        q("Note " + (note.number ? std::to_string(*note.number) : std::string()) + ", " + note.text + " " + word + ".");
    out.push_back(row);
  }
  return out;
}

// An invalid QVariant means no card. The actions turn it into a map and take an empty one as "no
// conflict".
QVariant CuttingModel::conflict() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t) return {};
  const auto line =
      activeConflict(*t, !film_->queries().openQuestions().empty(), film_->writing().notesUI().dismissedConflicts());
  if (!line) return {};
  const ConflictCard card = conflictCard(*film_, *t, *line);
  QVariantMap m;
  // This is the note whose read-back line holds the conflict. The ids in `segments` belong to the
  // card's choices, and follow() needs both kinds.
  m["noteID"] = q(line->noteID);
  m["title"] = q(card.title);
  m["words"] = q(card.words);
  m["small"] = q(card.small);
  m["help"] = q(card.help);
  m["choiceLabel"] = q(card.choiceLabel);
  QVariantList segments;
  for (const auto& s : card.segments)
    segments.push_back(
        QVariantMap{{"noteID", q(s.noteID)}, {"number", q(s.number)}, {"label", q(s.label)}, {"selected", s.selected}});
  m["segments"] = segments;
  return m;
}

QVariant CuttingModel::failure() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t || t->state != TurnoverState::failed) return {};
  const std::string message = failureMessage(*t, film_->cuts().size(), watchedName(*film_));
  QVariantMap m;
  m["title"] = q("Cut " + std::to_string(film_->cuts().size() + 1) + " stopped");
  m["time"] = q(clockTime(t->updatedAt));
  m["message"] = q(message);
  // Whether the failure concerns space is judged from the message's wording, so a change to that
  // text can change the card.
  const bool space = aboutSpace(message);
  m["aboutSpace"] = space;
  m["freeSpace"] = space ? q(freeSpaceLine(*film_).value_or("")) : QString();
  return m;
}

// Needs a failed turnover and also a run belonging to it; a failure with no such run shows only
// through failure().
QVariant CuttingModel::editorStopped() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t || t->state != TurnoverState::failed) return {};
  const auto run = EditorStopped::runFor(film_->runs(), t->id);
  if (!run) return {};
  QVariantMap m;
  m["title"] = q(EditorStopped::title(*run));
  m["detail"] = q(film_->runs().stopBody(*run, film_->runsLink()));
  // A run with no recorded end shows the time it was last updated.
  m["time"] = q(clockTime(run->endedAt.value_or(run->updatedAt)));
  return m;
}

bool CuttingModel::showsStatusFoot() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  return t && isCutting(*t) && !waitingReadBack(t);
}

QString CuttingModel::statusText() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  return t ? q(cuttingStatus(*t, film_->cuts().size(), film_->queries().openQuestions())) : QString();
}

bool CuttingModel::waitsForYou() const {
  return film_ && waitsForDirector(film_->queries().openQuestions());
}

// Empty while the director has something to answer, and also when no estimate can be made.
QString CuttingModel::timeLeft() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t || waitsForYou()) return {};
  const auto left = remaining(*film_, *t);
  return left ? q(minutesLeft(*left, false)) : QString();
}

double CuttingModel::fraction() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  return t ? cuttingFraction(*t) : 0;
}

QVariantList CuttingModel::footage() const {
  return film_ ? FootageEntry::toVariant(film_->director().footageNames()) : QVariantList();
}

bool CuttingModel::startsEditor() const {
  return film_ && film_->runs().startsEditor();
}

QString CuttingModel::turnedOverLine() const {
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t) return {};
  return q("Turned over at " + clockTime(t->createdAt) + " · " + std::string(label(t->latitude)));
}

// Lists what was turned over, without the progress that rows() adds.
QVariantList CuttingModel::handedOver() const {
  QVariantList out;
  const auto t = film_ ? film_->writing().notesTurnover() : std::nullopt;
  if (!t) return out;
  for (const auto& note : film_->writing().turnoverNotes(*t)) {
    QVariantMap row;
    row["id"] = q(note.id);
    row["number"] = note.number ? QVariant::fromValue(qlonglong(*note.number)) : QVariant();
    row["outside"] = note.isOutside();
    row["anchor"] = q(film_->writing().anchorStart(note));
    // A note with a person has the name added after its text, parted by a middle dot.
    row["words"] = q(note.person ? note.text + " · " + note.person->name : note.text);
    row["locked"] = false;
    row["kind"] = note.kind ? q(std::string(korvessan::label(*note.kind))) : QString();
    row["spoken"] = q(film_->writing().spokenNote(note));
    out.push_back(row);
  }
  return out;
}

void CuttingModel::startEditor() {
  if (film_ && film_->runs().startsEditor()) film_->runs().start(film_->runsLink());
}

// Writing in hand is saved before the notes are taken back, and any drawing is cancelled last.
void CuttingModel::takeNotesBack() {
  if (!film_) return;
  film_->writing().saveWriting(false);
  film_->changes().takeNotesBack();
  film_->writing().cancelDrawing();
}

// The menu's conditions are tested again here, because the film may have changed since the menu
// was built. An unknown action does nothing.
void CuttingModel::act(const QString& action) {
  if (!film_) return;
  NotesUI& ui = film_->writing().notesUI();
  if (action == "showReadBack") {
    const auto t = film_->writing().notesTurnover();
    if (t && !t->readBack.empty() && ui.cuttingSide() != CuttingSide::readBack)
      ui.setCuttingSide(CuttingSide::readBack);
  } else if (action == "showNotes") {
    if (ui.cuttingSide() != CuttingSide::notes) ui.setCuttingSide(CuttingSide::notes);
  } else if (action == "copyEditorRequest" && !film_->runs().startsEditor()) {
    film_->editor().copyEditorRequest();
  }
}

void CuttingModel::retry() {
  if (film_ && failed()) film_->editor().retryEditor();
}

void CuttingModel::seekNote(const QString& noteID) {
  if (!film_) return;
  const auto note = film_->queries().note(noteID.toStdString());
  if (!note) return;
  std::optional<double> t = film_->writing().noteTime(*note);
  // A note with no time of its own goes to the start of its scene; with neither, playback is left
  // as it was.
  if (!t)
    if (const auto scene = film_->writing().anchorScene(*note)) t = scene->start;
  if (!t) return;
  // Playback is stopped before the seek, so the picture rests on the note's moment. The player may
  // be absent, so the playing flag is cleared separately.
  if (film_->playback().player()) film_->playback().player()->pause();
  film_->playback().setPlaying(false);
  film_->playback().seek(*t);
}

void CuttingModel::playFrom(const QString& noteID) {
  if (!film_) return;
  const auto note = film_->queries().note(noteID.toStdString());
  if (!note) return;
  const auto t = film_->writing().noteTime(*note);
  // Unlike seekNote(), this doesn't fall back to the scene's start.
  if (!t) return;
  film_->playback().seek(*t);
  // togglePlayback() would stop a film that is already playing, so it is called only when playback
  // is off.
  if (!film_->playback().playing()) film_->playback().togglePlayback();
}

void CuttingModel::copyLink(const QString& noteID) {
  if (!film_ || !film_->platform) return;
  const auto note = film_->queries().note(noteID.toStdString());
  // The link is built from the id; the number is required because the menu title names the note by
  // it.
  if (!note || !note->number) return;
  film_->platform->setClipboard("korvessan://note/" + note->id);
}

// The clicked id only decides whether anything happens. What goes to the store is the conflict
// line's own note, whose choice is flipped.
void CuttingModel::follow(const QString& noteID) {
  if (!film_) return;
  const auto c = conflict().toMap();
  if (c.isEmpty()) return;
  // The selected half does nothing; the other switches this line's conflict.
  for (const auto& s : c.value("segments").toList())
    if (s.toMap().value("noteID") == noteID && s.toMap().value("selected").toBool()) return;
  // The flip applies to the open turnover, which is looked up separately from the notes turnover
  // that the card is drawn from.
  const auto open = film_->queries().openTurnover();
  if (!open || !film_->runtime()) return;
  const std::string lineNote = c.value("noteID").toString().toStdString();
  tryStore(*film_, [&] { film_->runtime()->store().turnovers().flipConflict(open->id, lineNote); });
  film_->refresh(true);
}

void CuttingModel::dismissConflict() {
  if (!film_) return;
  const auto c = conflict().toMap();
  if (c.isEmpty()) return;
  NotesUI& ui = film_->writing().notesUI();
  // Added to a copy of the set, so earlier dismissals stay and dismissing the same note twice
  // changes nothing.
  auto dismissed = ui.dismissedConflicts();
  dismissed.insert(c.value("noteID").toString().toStdString());
  ui.setDismissedConflicts(std::move(dismissed));
  // The card goes away under the pointer, so the highlight is ended here instead of waiting for
  // endHighlight().
  film_->writing().endStripHighlight();
}

void CuttingModel::beginHighlight() {
  if (!film_) return;
  const auto t = film_->writing().notesTurnover();
  const auto c = conflict().toMap();
  if (!t || c.isEmpty()) return;
  NotesUI& ui = film_->writing().notesUI();
  // A stretch that is already highlighted is kept, not replaced.
  if (ui.stripHighlight()) return;
  // The strip lights only if the line, its conflict and a range that can be parsed are all there;
  // otherwise nothing changes.
  if (const auto line = film_->writing().readBackLine(c.value("noteID").toString().toStdString(), *t))
    if (line->conflict && line->conflict->range)
      if (const auto range = parseRange(*line->conflict->range))
        ui.setStripHighlight(CutStretch{range->first, range->second});
}

void CuttingModel::endHighlight() {
  if (film_) film_->writing().endStripHighlight();
}

void CuttingModel::freeUpSpace() {
  if (film_) SettingsLink::open(*film_, "storage", std::nullopt);
}

void CuttingModel::copyDetails() {
  if (!film_ || !film_->platform) return;
  const auto t = film_->writing().notesTurnover();
  if (!t || t->state != TurnoverState::failed) return;
  // Made from the same inputs as in failure(), so the copied report matches the message on the
  // card.
  const std::string message = failureMessage(*t, film_->cuts().size(), watchedName(*film_));
  film_->platform->setClipboard(failureReport(*t, message, numbers(*film_)));
  film_->layers().setToast(Toast::make("Copied the details"));
}

void CuttingModel::announceFailure() {
  const auto f = failure().toMap();
  // Speaks the title and message as sentences, such as "Cut 4 stopped." and then the reason, and
  // stays silent when nothing has failed.
  if (film_ && !f.isEmpty())
    announce(*film_, (f.value("title").toString() + ". " + f.value("message").toString()).toStdString(),
             AnnouncementPriority::high);
}

}  // namespace korvessan
