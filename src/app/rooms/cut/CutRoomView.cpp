/*
 * Offers the cut room's decisions to QML as properties worked out from the film on each read. The
 * film's changes come in by two routes: many are gathered into one queued changed(), while edges
 * such as a sheet closing are found at once by comparing with remembered values. The accept-all
 * question makes a round trip, in which a flag on the film schedules an alert and its answer
 * clears the flag before anything is accepted. Keys and shortcuts are handed on to CutKeys,
 * CutPrimary and the film's models.
 */
#include "app/rooms/cut/CutRoomView.hpp"

#include "app/kit/MotionTransaction.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/SubModels.hpp"
#include "app/rooms/cut/CutKeys.hpp"
#include "app/rooms/cut/CutPrimary.hpp"
#include "app/rooms/cut/CutRoomRules.hpp"
#include "app/rooms/cut/RevertPopover.hpp"

#include <QQmlEngine>
#include <QTimer>

namespace korvessan {

QObject* CutRoomView::filmObject() const {
  return film_.data();
}

void CutRoomView::setFilmObject(QObject* film) {
  // An object of another type casts to null, which detaches the current film just as passing null
  // does.
  setFilm(qobject_cast<FilmModel*>(film));
}

void CutRoomView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // The old film's links go first, or its signals would still drive react and changed() after the
  // switch.
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
  film_ = film;
  if (film_) {
    // The first values are where the reactions start from; they never react.
    hadSheet_ = film_->sheet().has_value();
    hadTurnover_ = film_->writing().notesTurnover().has_value();
    wasPlayingChanges_ = film_->changes().playingChanges();
    hadReply_ = film_->changes().replyingNoteID().has_value();
    wasReelOpen_ = film_->changes().reelOpen();
    wasWatching_ = film_->screenings().watchingCut();
    knownNotes_.clear();
    for (const auto& note : film_->notes()) knownNotes_.insert(note.id);
    shownStage_ = CutRoomRules::stageName(CutRoomRules::stage(*film_));
    pendingMotion_.clear();
    stageMotion_.clear();
    follow();
    // A film that already has the flag set sends no change signal for it, so the question is
    // checked for here.
    questionAcceptAll();
  }
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

void CutRoomView::follow() {
  auto tell = [this] {
    // Many fields change in one turn; the views read once.
    if (pending_) return;
    // Three signals in one turn find this set after the first and add nothing, so one changed()
    // follows.
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          pending_ = false;
          // The motion is settled before the views are told, so the stage and stageMotion they
          // read belong to the same move.
          noteStage();
          Q_EMIT changed();
        },
        Qt::QueuedConnection);
  };
  FilmModel* f = film_.data();
  links_.push_back(connect(f, &FilmModel::derivedChanged, this, tell));
  for (auto signal : {&FilmState::sheetChanged, &FilmState::turnoversChanged})
    links_.push_back(connect(&f->state(), signal, this, [this] { react(); }));
  links_.push_back(connect(&f->state(), &FilmState::notesChanged, this, [this] { listArrivals(); }));
  links_.push_back(connect(&f->changes(), &FilmChanges::playingChangesChanged, this, [this] { react(); }));
  links_.push_back(connect(&f->screenings(), &FilmScreenings::watchingCutChanged, this, [this] { react(); }));
  auto& changes = f->changes();
  for (auto signal :
       {&FilmChanges::comparingCutsChanged, &FilmChanges::lockingScenesChanged, &FilmChanges::confirmAcceptAllChanged,
        &FilmChanges::reelOpenChanged, &FilmChanges::replyingNoteIDChanged, &FilmChanges::revertNoteIDChanged})
    links_.push_back(connect(&changes, signal, this, tell));
  // Done and "Lock scenes" move the stage as an animated change; Escape and
  // the film's own changes move it at once.
  links_.push_back(connect(&changes, &FilmChanges::lockingScenesChanged, this,
                           [this] { pendingMotion_ = MotionTransaction::current(); }));
  for (auto signal : {&FilmChanges::replyingNoteIDChanged, &FilmChanges::reelOpenChanged})
    links_.push_back(connect(&changes, signal, this, [this] { react(); }));
  links_.push_back(connect(&changes, &FilmChanges::confirmAcceptAllChanged, this, [this] { questionAcceptAll(); }));
  auto& notes = f->writing().notesUI();
  for (auto signal : {&NotesUI::cuttingSideChanged, &NotesUI::selectedOutsideIDChanged})
    links_.push_back(connect(&notes, signal, this, tell));
}

// Looks for edges, not states: each part compares the current value with the remembered one, then
// stores it. A sheet that stays open through several calls does nothing; the first call that finds
// it gone asks for the keyboard.
void CutRoomView::react() {
  FilmModel* f = film_.data();
  if (!f) return;
  bool focus = false;
  const bool sheet = f->sheet().has_value();
  if (hadSheet_ && !sheet) focus = true;
  hadSheet_ = sheet;

  const bool turnover = f->writing().notesTurnover().has_value();
  // Once a turnover ends the panel goes back to its progress side, so the next turnover does not
  // open on the notes side left from this one.
  if (hadTurnover_ && !turnover && f->writing().notesUI().cuttingSide() != CuttingSide::progress)
    f->writing().notesUI().setCuttingSide(CuttingSide::progress);
  hadTurnover_ = turnover;

  // The reel opens whenever playback of the changes starts.
  const bool playingChanges = f->changes().playingChanges();
  // Setting reelOpen can signal and run react again before wasPlayingChanges_ is stored; the test
  // for a closed reel keeps that inner run from opening it twice.
  if (playingChanges && !wasPlayingChanges_ && !f->changes().reelOpen()) f->changes().setReelOpen(true);
  wasPlayingChanges_ = playingChanges;

  const bool reply = f->changes().replyingNoteID().has_value();
  if (hadReply_ && !reply) focus = true;
  hadReply_ = reply;

  const bool reel = f->changes().reelOpen();
  // Unlike the sheet and the reply, the reel asks for the keyboard both when it opens and when it
  // closes.
  if (reel != wasReelOpen_) focus = true;
  wasReelOpen_ = reel;

  const bool watching = f->screenings().watchingCut();
  if (wasWatching_ && !watching) focus = true;
  wasWatching_ = watching;

  // Sent once however many overlays ended, and last, when the remembered values are up to date.
  if (focus) Q_EMIT takeFocus();
}

void CutRoomView::listArrivals() {
  FilmModel* f = film_.data();
  if (!f) return;
  std::set<std::string> seen;
  for (const auto& note : f->notes()) seen.insert(note.id);
  bool arrived = false;
  // Compared with every note of the film, not only those on the sheet: if a and b were known and
  // the sheet now lists a and c, only c has arrived. A known note that merely moves onto the sheet
  // is no arrival.
  for (const auto& note : f->queries().sheetNotes()) arrived = arrived || !knownNotes_.count(note.id);
  // Stored before listNewNotes is called, so a notes change it sets off does not find the same
  // arrivals again.
  knownNotes_ = std::move(seen);
  // While a turnover waits its view lists only the notes handed over: a note
  // the sheet gained meanwhile takes the side to the notes list, as one the
  // director marks here does. A screening's marks wait for its end.
  if (arrived && !f->screenings().watchingCut()) f->writing().listNewNotes();
}

QString CutRoomView::stage() const {
  if (!film_) return "film";
  return q(CutRoomRules::stageName(CutRoomRules::stage(*film_)));
}

// Runs in the queued round, after the signals of the turn. The motion kept when lockingScenes
// changed is used only if the stage's name really differs from the one last shown.
void CutRoomView::noteStage() {
  if (!film_) return;
  std::string now = CutRoomRules::stageName(CutRoomRules::stage(*film_));
  if (now != shownStage_) {
    stageMotion_ = pendingMotion_;
    shownStage_ = std::move(now);
  }
  // Dropped even when the stage stood still, or a later, unrelated move would borrow this motion.
  pendingMotion_.clear();
}

QString CutRoomView::stageMotion() const {
  return q(stageMotion_);
}

QString CutRoomView::side() const {
  if (!film_) return "notes";
  switch (CutRoomRules::side(*film_)) {
    case CutRoomRules::Side::cutting:
      return "cutting";
    case CutRoomRules::Side::notes:
      return "notes";
  }
  return "notes";
}

QVariantList CutRoomView::stageMarks() const {
  QVariantList out;
  if (!film_) return out;
  // Indexed by the number of the mark's kind, so the order must follow StripMarkKind and a new
  // kind needs an entry here.
  static const char* kinds[] = {"director", "outside", "editor"};
  const auto& fresh = film_->screenings().freshMarkID();
  for (const auto& mark : CutRoomRules::stageMarks(*film_))
    out.append(QVariantMap{{"id", q(mark.id)},
                           {"time", mark.time},
                           {"kind", kinds[int(mark.kind)]},
                           {"fresh", mark.fresh || fresh == mark.id}});
  return out;
}

bool CutRoomView::showsMarkButton() const {
  return film_ && !film_->writing().showsCuttingPanel();
}

bool CutRoomView::composerShown() const {
  return film_ && CutRoomRules::composerShown(*film_);
}

QString CutRoomView::selectedOutside() const {
  if (!film_) return {};
  const auto note = CutRoomRules::selectedOutside(*film_);
  return note ? q(note->id) : QString();
}

QString CutRoomView::comparingNoteID() const {
  return film_ && film_->changes().comparingNoteID() ? q(*film_->changes().comparingNoteID()) : QString();
}

QString CutRoomView::replyingNoteID() const {
  return film_ && film_->changes().replyingNoteID() ? q(*film_->changes().replyingNoteID()) : QString();
}

bool CutRoomView::reelOpen() const {
  return film_ && film_->changes().reelOpen();
}

bool CutRoomView::covered() const {
  return film_ && (film_->sheet().has_value() || film_->layers().showCommandMenu() || film_->layers().showShortcuts() ||
                   film_->screenings().watchingCut());
}

bool CutRoomView::watchingCut() const {
  return film_ && film_->screenings().watchingCut();
}

bool CutRoomView::confirmAcceptAll() const {
  return film_ && film_->changes().confirmAcceptAll();
}

void CutRoomView::setConfirmAcceptAll(bool value) {
  if (film_) film_->changes().setConfirmAcceptAll(value);
}

void CutRoomView::leave() {
  if (film_) CutRoomRules::leave(*film_);
}

void CutRoomView::questionAcceptAll() {
  // asking_ stays set from here until the alert has ended, so raising the flag again meanwhile
  // does not stack a second alert.
  if (!film_ || asking_ || !film_->changes().confirmAcceptAll()) return;
  asking_ = true;
  // Asked from a key press or a click: the alert's own loop runs after it.
  QTimer::singleShot(0, this, [this] { questionAcceptAllNow(); });
}

void CutRoomView::questionAcceptAllNow() {
  QPointer<FilmModel> film = film_;
  // Checked again because the flag may have been lowered, or the film gone, between the timer's
  // start and this turn.
  if (!film || !film->changes().confirmAcceptAll() || !film->platform) {
    asking_ = false;
    return;
  }
  const auto question = CutRoomRules::acceptAllAlert(*film);
  AlertRequest alert;
  alert.message = question.title;
  alert.informative = question.message;
  // The order matters: the alert's result is an index into this list, and 0 is taken as accept
  // below.
  alert.buttons = {question.accept, "Cancel"};
  // The alert runs an event loop of its own: the film or the room may be gone when it ends.
  QPointer<CutRoomView> self = this;
  const int chosen = film->platform->alert(alert);
  if (film) {
    // Cleared for either answer and before accepting, so the next request is again a change from
    // false to true.
    film->changes().setConfirmAcceptAll(false);
    if (chosen == 0) film->verdicts().acceptAllRemaining();
  }
  if (self) asking_ = false;
}

bool CutRoomView::key(int key, const QString& text, int modifiers, bool autoRepeat, bool textHasFocus) {
  if (!film_) return false;
  CutKeys::Press press{key, text, Qt::KeyboardModifiers(modifiers), autoRepeat};
  return CutKeys::press(*film_, press, textHasFocus).handled;
}

void CutRoomView::replyToAnswer() {
  if (film_) film_->verdicts().replyToAnswer(std::optional<std::string>());
}

// Only raises the flag, and only with something to accept and the picture unlocked; the alert
// follows from the flag's change signal.
void CutRoomView::askAcceptAll() {
  if (!film_) return;
  if (!film_->verdicts().acceptableRemaining().empty() && !film_->directing().pictureLocked)
    film_->changes().setConfirmAcceptAll(true);
}

// Names the note whose change is to be reverted; the film is not reverted here.
void CutRoomView::revertChange() {
  if (film_ && film_->changes().selectedAnswerNoteID())
    film_->changes().setRevertNoteID(*film_->changes().selectedAnswerNoteID());
}

void CutRoomView::lockScene() {
  if (film_) CutPrimary::toggleLockOnCurrentScene(*film_);
}

namespace Cut {

void registerTypes() {
  // Lets registerTypes be called more than once while the types are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<CutRoomView>("Korvessan.Cut", 1, 0, "CutRoomView");
  qmlRegisterType<RevertView>("Korvessan.Cut", 1, 0, "RevertView");
}

}  // namespace Cut

}  // namespace korvessan
