// The cut room's keys: the decision over a press and the film's state, and
// the actions it names.

#include "app/rooms/cut/CutKeys.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/SubModels.hpp"
#include "app/pieces/ABPlayback.hpp"
#include "app/pieces/NoteStretchEdge.hpp"
#include "app/pieces/QuestionAnswers.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/cut/CutRoomRules.hpp"
#include "app/rooms/cut/StageRules.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan::CutKeys {

namespace {

// Alt with a digit: the note kind it names, or a consumed press past the last.
Decision kindDecision(int digit) {
  // Digits count from 1 and the list from 0, so Alt+1 takes entry 0. A digit past the end still
  // gives a setKind decision, but with no kind: the press counts as handled and runWriting leaves
  // the note's kind alone.
  if (digit < 1 || digit > int(allNoteKinds.size())) return Decision::ofKind(std::nullopt);
  return Decision::ofKind(allNoteKinds[size_t(digit - 1)]);
}

// A default Decision has handled false and no action. It differs from Decision::consumed() in that
// flag alone: both run nothing, but a consumed press is reported to the caller as handled.
Decision ignored() {
  return {};
}

bool isArrow(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

// Qt gives the main Return key and the keypad's Enter separate codes, so both are tested.
bool isReturn(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isDelete(int key) {
  return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

// The reel of changes: its own keys, the playing answer's decisions.
Decision reelKey(const Press& press, Qt::KeyboardModifiers m, const QString& c, const State& s) {
  // The modifiers have already been through mods(), so this turns away Ctrl, Alt and Meta
  // combinations. The letters below are matched in lower case and work with Shift held too.
  if (m != Qt::NoModifier && m != Qt::ShiftModifier) return ignored();
  const bool shift = m == Qt::ShiftModifier;
  if (press.key == Qt::Key_Space) return Decision::of(Action::togglePlayback);
  // Plain arrows move between changes. With Shift they move the playhead a second inside the film,
  // the same step the room's own Shift+arrows make.
  if (press.key == Qt::Key_Left)
    return shift ? Decision::stepping(Action::stepSecond, -1) : Decision::of(Action::previousChange);
  if (press.key == Qt::Key_Right)
    return shift ? Decision::stepping(Action::stepSecond, 1) : Decision::of(Action::nextChange);
  if (press.key == Qt::Key_Escape) return Decision::of(Action::closeReel);
  if (c == "j") return Decision::shuttling(-1);
  if (c == "k") return Decision::shuttling(0);
  if (c == "l") return Decision::shuttling(1);
  if (c == "n") return Decision::of(Action::mark);
  // The keys above drive the player and work at any time. Those below act on an answer, so they
  // need one playing and a picture that is not locked.
  if (!s.playingAnswer || s.pictureLocked) return ignored();
  // Accepting outright is for an undecided answer without options. Where there are options a side
  // has to be named, so Y is ignored there.
  const auto acceptY = [&] {
    return s.playingUndecided && !s.playingHasOptions ? Decision::of(Action::reelAccept) : ignored();
  };
  // A has two meanings. Without options it accepts, just like Y; with options it takes side A, and
  // once the answer is decided it does nothing.
  if (c == "a") {
    if (!s.playingHasOptions) return acceptY();
    return s.playingUndecided ? Decision::onSide(Action::reelUseOption, AnswerSide::a) : ignored();
  }
  if (c == "y") return acceptY();
  if (c == "b")
    return s.playingHasOptions && s.playingUndecided ? Decision::onSide(Action::reelUseOption, AnswerSide::b)
                                                     : ignored();
  // A reply does not depend on the verdict: an answer already decided can still be replied to.
  if (c == "r") return Decision::of(Action::reelReply);
  return ignored();
}

// Hearing and picking the sides of a comparison; none: not an option key.
std::optional<Decision> optionKey(const QString& c, Qt::KeyboardModifiers m, const State& s) {
  // An empty result does not mean ignored. It sends the press on through the rest of decide(),
  // where the same letter may have another meaning.
  if (!s.abPresent) return std::nullopt;
  const bool none = m == Qt::NoModifier;
  const bool shift = m == Qt::ShiftModifier;
  // Hearing a side works for options and for cuts alike; the picking keys below also need a note
  // under comparison.
  if (c == "1" && none) return Decision::onSide(Action::hear, AnswerSide::a);
  if (c == "2" && none) return Decision::onSide(Action::hear, AnswerSide::b);
  // The test is on typed text, so Shift+1 arrives as "!" on some layouts and as "1" on others, and
  // both are taken. When two cuts are compared there is no note to pick for, so the press falls
  // through.
  if (((c == "!" || c == "1") && shift) || (c == "a" && none))
    return s.comparingNote ? std::optional(Decision::onSide(Action::pickOption, AnswerSide::a)) : std::nullopt;
  if (((c == "@" || c == "2") && shift) || (c == "b" && none))
    return s.comparingNote ? std::optional(Decision::onSide(Action::pickOption, AnswerSide::b)) : std::nullopt;
  return std::nullopt;
}

// The first match wins. A question may be waiting while the sheet tab is open, and a choice made
// on it then comes before the sheet's own answer or note.
Decision enterKey(const State& s) {
  if (s.tab == Tab::outside && s.selectedOutside) return Decision::of(Action::acceptOutside);
  if (s.waitingQuestion && s.questionHasChoice) return Decision::of(Action::answerQuestion);
  // A selected answer ends the search even without options: Return is then ignored and does not go
  // on to open the note for writing.
  if (s.tab == Tab::sheet && s.selectedAnswer)
    return s.answerHasOptions ? Decision::of(Action::compareOptions) : ignored();
  if (s.tab == Tab::sheet && s.composerShown && s.selectedNote) return Decision::of(Action::beginWriting);
  return ignored();
}

// Each press closes one thing, in this order. With a reply open over an older cut, the first
// Escape cancels the reply and a later one goes back to the latest cut. Moving a line changes
// which layer closes first. With nothing left to close the press is ignored.
Decision escapeKey(const State& s) {
  // The unlock question stands over the stage: Escape answers it "Cancel".
  if (s.unlockAsked) return Decision::of(Action::cancelUnlock);
  if (s.replying) return Decision::of(Action::cancelReply);
  if (s.comparingCuts) return Decision::of(Action::endCompareCuts);
  if (s.comparingNote) return Decision::of(Action::endCompareOptions);
  if (s.drawing) return Decision::of(Action::cancelDrawing);
  if (s.correcting) return Decision::of(Action::cancelCorrection);
  if (s.writing) return Decision::of(Action::stopWriting);
  // Leaving the other tabs comes before leaving a chosen cut, so from the Questions tab it takes
  // two presses to get back to the latest cut.
  if (s.tab != Tab::sheet) return Decision::of(Action::showSheet);
  if (s.watchingChosenCut) return Decision::of(Action::watchLatest);
  if (s.lockingScenes) return Decision::of(Action::endLockingScenes);
  return ignored();
}

// A drawing in progress takes the key first, so deleting a half-drawn box cannot drop the selected
// note beneath it.
Decision deleteKey(const State& s) {
  if (s.drawing) return Decision::of(Action::cancelDrawing);
  if (s.tab == Tab::outside && s.selectedOutside) return Decision::of(Action::declineOutside);
  if (s.tab == Tab::sheet && s.selectedNote && s.selectedBeforeTurnover) return Decision::of(Action::dropNote);
  return ignored();
}

}  // namespace

// Qt also sets flags such as KeypadModifier, which macOS adds to arrow keys. Masking them out lets
// the exact comparisons with NoModifier and ShiftModifier hold for those presses.
Qt::KeyboardModifiers mods(Qt::KeyboardModifiers modifiers) {
  return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The key code is read and not the text, because Alt can change the character typed. The match is
// exact, so Alt+Shift+1 gives none. Qt's digit codes run in sequence: Key_3 minus Key_0 is 3.
std::optional<int> optionDigit(const Press& press) {
  if (mods(press.modifiers) != Qt::AltModifier) return std::nullopt;
  if (press.key >= Qt::Key_1 && press.key <= Qt::Key_5) return press.key - Qt::Key_0;
  return std::nullopt;
}

bool printable(const Press& press) {
  // Qt gives special keys codes from Key_Escape up.
  if (press.key >= Qt::Key_Escape && press.key != Qt::Key_unknown) return false;
  // The key code has only ruled out special keys by now; a key Qt could not name gets this far and
  // is judged by its text.
  return CutRoomRules::printable(press.text);
}

// A pure function of the press and the state: it changes nothing, and the order of its tests is
// the precedence of the keys. A test moved up takes its key away from those below it.
Decision decide(const Press& press, const State& s) {
  // This comes before the repeat rule, so a key held down in a text field is ignored here and not
  // consumed.
  if (s.textHasFocus) return ignored();
  if (s.overlayOpen) return ignored();
  const auto m = mods(press.modifiers);
  // Lower case makes the letter keys work alike with Shift or Caps Lock. Text that is to be
  // written into a note comes from the press itself and keeps its case.
  const QString c = press.text.toLower();
  // Held arrows repeat; every other key acts once per press.
  if (press.autoRepeat && !isArrow(press.key)) return Decision::consumed();
  // The reel takes over completely: whatever it does not know is ignored and never reaches the
  // room's keys below.
  if (s.reelOpen) return reelKey(press, m, c, s);
  // Comparison keys go before everything else in the room, so A picks a side here and neither
  // accepts the selected answer nor starts text in a draft.
  if (s.abPresent && (s.comparingNote || s.comparingCuts))
    if (auto answer = optionKey(c, m, s)) return *answer;
  // This has to stand before the next test, which turns away every remaining press with Alt.
  // Alt+7, for example, names no digit from 1 to 5 and ends there.
  if (m == Qt::AltModifier)
    if (auto digit = optionDigit(press)) return kindDecision(*digit);
  if (m != Qt::NoModifier && m != Qt::ShiftModifier) return ignored();

  const bool shift = m == Qt::ShiftModifier;
  switch (press.key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int step = press.key == Qt::Key_Up ? -1 : 1;
      // The outside tab is asked first, since a question may be waiting while that tab is open;
      // its arrows must still move through the outside notes. Shift makes no difference to Up and
      // Down.
      if (s.tab == Tab::outside) return Decision::stepping(Action::selectOutside, step);
      if (s.waitingQuestion) return Decision::stepping(Action::moveChoice, step);
      return Decision::stepping(Action::selectAdjacentNote, step);
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int step = press.key == Qt::Key_Left ? -1 : 1;
      return shift ? Decision::stepping(Action::stepSecond, step) : Decision::stepping(Action::stepFrames, step);
    }
    case Qt::Key_Home:
      return m == Qt::NoModifier ? Decision::of(Action::goToStart) : ignored();
    case Qt::Key_End:
      return m == Qt::NoModifier ? Decision::of(Action::goToEnd) : ignored();
    case Qt::Key_Space:
      // While a comparison's players exist, Space drives them and leaves the film's own player
      // alone. Since Space always returns here, it can never begin a draft's text.
      if (s.abPresent) return Decision::of(s.abPlaying ? Action::abPause : Action::abPlay);
      return Decision::of(Action::togglePlayback);
    case Qt::Key_Escape:
      return escapeKey(s);
    // Letters, Return and the delete keys have no case above and are handled after the switch.
    default:
      break;
  }
  if (isDelete(press.key)) return deleteKey(s);
  if (isReturn(press.key)) return enterKey(s);

  // N and R are tested before the rule that types into a draft, so on the sheet neither letter can
  // begin a draft's text by itself.
  if (c == "n") return Decision::of(Action::mark);
  if (c == "r") {
    // With the picture locked no reply is possible, and R falls to the region tool if the composer
    // is shown.
    if (s.selectedAnswer && !s.pictureLocked) return Decision::of(Action::reply);
    if (s.tab == Tab::sheet && s.composerShown) return Decision::of(Action::beginRegion);
  }
  // Without options A and Y both accept, and B is consumed so that it does nothing further. With
  // options A and B take their side while Y still accepts. If the answer is decided or the picture
  // locked, the letters go on to the tests below.
  if ((c == "a" || c == "b" || c == "y") && s.selectedAnswer && !s.pictureLocked && s.answerUndecided) {
    if (!s.answerHasOptions || c == "y") return c == "b" ? Decision::consumed() : Decision::of(Action::accept);
    return Decision::onSide(Action::useOption, c == "a" ? AnswerSide::a : AnswerSide::b);
  }
  const bool stretchKey = (c == "i" || c == "o") && s.anchorEditable && s.selectedHasRange;
  // With a draft selected on the sheet, any printable key that gets this far opens it for writing.
  // W, J, K and L therefore have their player meaning below just when this rule does not apply.
  if (s.tab == Tab::sheet && s.composerShown && !s.looksBack && s.selectedNote && s.selectedDraft &&
      !press.text.isEmpty() && printable(press) && !stretchKey)
    return Decision::of(Action::write);
  if (c == "w") return Decision::of(Action::watchThrough);
  if ((c == "i" || c == "o") && s.composerShown) return Decision::atEdge(c == "i" ? Edge::in : Edge::out);
  // With nothing selected E is still consumed on this tab.
  if (c == "e" && s.tab == Tab::outside)
    return s.selectedOutside ? Decision::of(Action::editOutsideFirst) : Decision::consumed();
  if (c == "j") return Decision::shuttling(-1);
  if (c == "k") return Decision::shuttling(0);
  if (c == "l") return Decision::shuttling(1);
  return ignored();
}

namespace {

Tab tabOf(NotesTab tab) {
  switch (tab) {
    case NotesTab::sheet:
      return Tab::sheet;
    case NotesTab::questions:
      return Tab::questions;
    case NotesTab::outside:
      return Tab::outside;
  }
  // Reached by a value that has no case above; the sheet is the fallback.
  return Tab::sheet;
}

// On the Questions tab the first open question; beside the cutting panel
// the latest asked; else none.
std::optional<EditorQuestion> waitingQuestion(const FilmModel& film) {
  const auto open = film.queries().openQuestions();
  // This return also guards front() and the dereference of latest below, which need at least one
  // question.
  if (open.empty()) return std::nullopt;
  if (film.writing().notesTab() == NotesTab::questions) return open.front();
  if (!film.writing().showsCuttingPanel()) return std::nullopt;
  // The strict comparison keeps the earlier entry on a tie: with times 5, 9 and 9 the second
  // question is returned.
  auto latest = open.begin();
  for (auto it = open.begin(); it != open.end(); ++it)
    if (it->createdAt > latest->createdAt) latest = it;
  return *latest;
}

// Options are looked up in the answer for the cut being watched, so the result can change with the
// cut. No answer, no options and an empty list all count as having none.
bool hasOptions(const FilmModel& film, const ReviewComment& note) {
  const auto answer = film.queries().answer(note, film.queries().watchedCut());
  return answer && answer->options && !answer->options->empty();
}

bool undecided(const FilmModel& film, const ReviewComment& note) {
  return film.changes().status(note, std::nullopt) == AnswerStatus::toLook;
}

// state() and runAnswers() both ask here, so the answer a key was decided on is found by the same
// rule when the action runs. Off the sheet tab there is none.
std::optional<ReviewComment> selectedAnswerOnSheet(const FilmModel& film) {
  if (film.writing().notesTab() != NotesTab::sheet) return std::nullopt;
  return film.changes().selectedAnswer();
}

// Moves the outside selection one step, no wrapping, and shows the note.
void selectOutside(FilmModel& film, int step) {
  const auto inbox = film.queries().inbox();
  // An empty inbox would give the clamp below an upper bound of -1, under its lower bound of 0,
  // which std::clamp does not allow.
  if (inbox.empty()) return;
  const auto& selected = film.writing().notesUI().selectedOutsideID();
  auto found = std::find_if(inbox.begin(), inbox.end(), [&](const ReviewComment& n) { return selected == n.id; });
  // With no selection, or one no longer in the inbox, Down starts at the first note and Up at the
  // last. With four notes and index 3 selected, Down gives 4, which the clamp brings back to 3.
  long target = found != inbox.end() ? long(found - inbox.begin()) + step : (step < 0 ? long(inbox.size()) - 1 : 0);
  target = std::clamp(target, 0L, long(inbox.size()) - 1);
  const ReviewComment& note = inbox[size_t(target)];
  film.writing().notesUI().setSelectedOutsideID(note.id);
  std::optional<double> time = film.writing().noteTime(note);
  if (!time)
    if (const auto scene = film.writing().anchorScene(note)) time = scene->start;
  // A note with neither a time nor a scene is still selected; playback and the playhead are then
  // left as they are.
  if (!time) return;
  if (film.playback().player()) film.playback().player()->pause();
  film.playback().setPlaying(false);
  film.playback().seek(*time);
}

// One store call on an outside note; whether the store took it. A preview
// has no store and takes nothing.
bool outsideCall(FilmModel& film, const std::function<void(ProjectStore&)>& call) {
  if (!film.runtime()) return false;
  ToolRuntime* runtime = film.runtime();
  const bool took = tryStore(film, [&] { call(runtime->store()); });
  // The refresh runs after a refusal as well as after a success.
  film.refresh(true);
  return took;
}

}  // namespace

// Read afresh for each press. Fields set inside a condition keep the defaults from State when it
// fails, so answerHasOptions, for one, is false without a selected answer.
State state(FilmModel& film, bool textHasFocus) {
  State s;
  s.textHasFocus = textHasFocus;
  s.overlayOpen = film.sheet().has_value() || film.layers().showCommandMenu() || film.layers().showShortcuts();
  auto& changes = film.changes();
  s.reelOpen = changes.reelOpen();
  // The cast gives null when there is no player or it is of another type, and both then read as no
  // comparison.
  if (ABPlayback* ab = qobject_cast<ABPlayback*>(changes.ab())) {
    s.abPresent = true;
    s.abPlaying = ab->playing();
  }
  s.comparingNote = film.changes().comparingNoteID().has_value();
  s.comparingCuts = changes.comparingCuts();
  s.tab = tabOf(film.writing().notesTab());
  const auto question = waitingQuestion(film);
  s.waitingQuestion = question.has_value();
  s.questionHasChoice = question && film.writing().notesUI().choices().count(question->id) > 0;
  if (const auto answer = selectedAnswerOnSheet(film)) {
    s.selectedAnswer = true;
    s.answerHasOptions = hasOptions(film, *answer);
    s.answerUndecided = undecided(film, *answer);
  }
  s.pictureLocked = film.directing().pictureLocked;
  s.composerShown = CutRoomRules::composerShown(film);
  s.looksBack = film.queries().looksBack();
  if (const auto note = film.queries().note(film.writing().selectedNoteID())) {
    s.selectedNote = true;
    const auto life = note->lifecycle();
    s.selectedDraft = life == NoteState::draft;
    // A draft counts here too, so selectedDraft implies selectedBeforeTurnover.
    s.selectedBeforeTurnover = life == NoteState::draft || life == NoteState::written || life == NoteState::reopened;
    s.selectedHasRange = note->range.has_value();
  }
  s.anchorEditable = film.writing().selectedAnchorEditable();
  s.selectedOutside = CutRoomRules::selectedOutside(film).has_value();
  s.replying = changes.replyingNoteID().has_value();
  s.drawing = film.writing().drawingRegion() || film.writing().drawingStretch();
  s.correcting = film.writing().notesUI().correctingNoteID().has_value();
  s.writing = film.writing().notesUI().editingNoteID().has_value();
  s.watchingChosenCut = film.playback().watchedCutID().has_value();
  s.lockingScenes = changes.lockingScenes();
  // The scene alone is not enough: the stage must also be showing the lock view, or Escape would
  // cancel a question that is not on screen.
  s.unlockAsked = changes.unlockSceneID().has_value() && CutRoomRules::stage(film) == CutRoomRules::Stage::lockScenes;
  // The reel's answer is read separately from the sheet's selection, and the two may differ.
  if (const auto playing = film.changes().playingAnswer()) {
    s.playingAnswer = true;
    s.playingHasOptions = hasOptions(film, *playing);
    s.playingUndecided = undecided(film, *playing);
  }
  return s;
}

namespace {

std::string sideLabel(AnswerSide side) {
  return side == AnswerSide::a ? "A" : "B";
}

// The player: playing, stepping, shuttling, watching and marking.
void runPlayback(FilmModel& film, const Decision& d) {
  switch (d.action) {
    case Action::stepFrames:
      film.playback().step(d.step);
      return;
    case Action::stepSecond:
      // step() counts frames, so a second is the frame rate times the direction: at 24 frames a
      // second, Shift+Left moves by -24.
      film.playback().step(d.step * StageRules::frameRate(film));
      return;
    case Action::goToStart:
    case Action::goToEnd:
      // Playback is stopped before the jump so that it does not run on from the new position. The
      // player may be absent; the playing flag and the position are set either way.
      if (film.playback().player()) film.playback().player()->pause();
      film.playback().setPlaying(false);
      film.playback().seek(d.action == Action::goToStart ? 0 : film.playback().lastFrameTime());
      return;
    case Action::togglePlayback:
      film.playback().togglePlayback();
      return;
    case Action::shuttle:
      film.playback().shuttle(d.rate);
      return;
    case Action::watchLatest:
      // back() is undefined on an empty list, so a film without cuts passes none.
      film.playback().watch(film.cuts().empty() ? std::nullopt : std::optional(film.cuts().back()));
      return;
    case Action::mark:
      film.screenings().mark();
      return;
    case Action::watchThrough:
      film.screenings().watchThrough();
      return;
    default:
      return;
  }
}

// The notes being written: choosing, opening, drawing, marking a stretch.
void runWriting(FilmModel& film, const Decision& d, const Press& press) {
  switch (d.action) {
    case Action::selectAdjacentNote:
      film.writing().selectAdjacentNote(d.step);
      return;
    case Action::cancelDrawing:
      film.writing().cancelDrawing();
      return;
    case Action::dropNote:
      // The decision carries no note, so the selected one is looked up again here, and nothing
      // happens if it is gone.
      if (const auto note = film.queries().note(film.writing().selectedNoteID())) film.writing().dropFromSheet(*note);
      return;
    case Action::beginWriting:
      if (const auto note = film.queries().note(film.writing().selectedNoteID())) film.writing().beginWriting(*note);
      return;
    case Action::cancelCorrection:
      // The note and the typed text are held apart, so both are cleared; otherwise the text would
      // outlast its correction.
      film.writing().notesUI().setCorrectingNoteID(std::nullopt);
      film.writing().notesUI().setCorrection("");
      return;
    case Action::stopWriting:
      film.writing().stopWriting();
      return;
    case Action::showSheet:
      film.writing().setNotesTab(NotesTab::sheet);
      return;
    case Action::beginRegion:
      film.writing().beginRegion();
      return;
    case Action::write: {
      const auto note = film.queries().note(film.writing().selectedNoteID());
      if (!note) return;
      // The note is opened first, because the draft text read on the next line belongs to the note
      // being written. The typed character is then added at its end, in its original case, so the
      // key that opened the note is not lost.
      film.writing().beginWriting(*note);
      film.writing().setDraftText(film.writing().draftText() + press.text.toStdString());
      return;
    }
    case Action::stretchEdge:
      setStretchEdge(film, d.edge == Edge::in);
      return;
    case Action::setKind:
      // Alt with a digit past the last kind arrives here without one.
      if (d.kind) film.writing().setKind(*d.kind);
      return;
    default:
      return;
  }
}

// The notes from outside the film: choosing, taking, declining.
void runOutside(FilmModel& film, const Decision& d) {
  switch (d.action) {
    case Action::selectOutside:
      selectOutside(film, d.step);
      return;
    case Action::declineOutside: {
      const auto note = CutRoomRules::selectedOutside(film);
      if (!note) return;
      const std::string id = note->id;
      // In a preview this is false, as there is no store to call, yet the toast below is shown
      // there all the same.
      const bool took = outsideCall(film, [&](ProjectStore& store) { store.turnovers().declineOutside(id); });
      // A refusal leaves the note waiting: only the error line tells of it.
      if (took || film.isPreview()) {
        const std::string name = note->person ? note->person->name : std::string("their");
        film.layers().setToast(Toast::make("Declined " + name + "’s note"));
      }
      return;
    }
    case Action::acceptOutside: {
      const auto note = CutRoomRules::selectedOutside(film);
      if (!note) return;
      const std::string id = note->id;
      // The result is not used: accepting shows no toast, whether or not the store took it.
      outsideCall(film, [&](ProjectStore& store) { store.turnovers().acceptOutside(id, std::nullopt); });
      return;
    }
    case Action::editOutsideFirst:
      if (const auto note = CutRoomRules::selectedOutside(film)) film.writing().editOutsideFirst(*note);
      return;
    default:
      return;
  }
}

// The editor's questions and answers: choosing, comparing, hearing, replying.
void runAnswers(FilmModel& film, const Decision& d) {
  auto& changes = film.changes();
  switch (d.action) {
    case Action::moveChoice:
      if (const auto question = waitingQuestion(film)) moveChoice(film, *question, d.step);
      return;
    case Action::answerQuestion:
      if (const auto question = waitingQuestion(film)) answerOrConfirm(film, *question);
      return;
    case Action::abPlay:
    case Action::abPause:
      if (ABPlayback* ab = qobject_cast<ABPlayback*>(changes.ab()))
        d.action == Action::abPlay ? ab->play() : ab->pause();
      return;
    case Action::compareOptions:
      // Setting this note is what state() reads as comparingNote, so from the next press the
      // picking keys can apply.
      if (const auto answer = selectedAnswerOnSheet(film)) film.changes().setComparingNoteID(answer->id);
      return;
    case Action::cancelReply:
      film.verdicts().cancelReply();
      return;
    case Action::endCompareCuts:
      changes.setComparingCuts(false);
      return;
    case Action::endCompareOptions:
      film.changes().setComparingNoteID(std::nullopt);
      return;
    case Action::endLockingScenes:
      changes.setLockingScenes(false);
      return;
    case Action::cancelUnlock:
      changes.setUnlockSceneID(std::nullopt);
      return;
    case Action::reply:
      if (const auto answer = selectedAnswerOnSheet(film)) film.verdicts().replyToAnswer(answer->id);
      return;
    case Action::accept:
      if (const auto answer = selectedAnswerOnSheet(film)) film.verdicts().acceptAnswerFromChanges(answer->id, true);
      return;
    case Action::useOption:
      if (const auto answer = selectedAnswerOnSheet(film)) film.verdicts().useOption(answer->id, sideLabel(d.side));
      return;
    case Action::hear: {
      ABPlayback* ab = qobject_cast<ABPlayback*>(changes.ab());
      if (!ab) return;
      const int side = d.side == AnswerSide::a ? 0 : 1;
      ab->setAudible(side);
      // Players that are not in sync are paused when the side changes; synced ones play on through
      // the switch.
      if (!ab->synced() && ab->playing()) ab->pause();
      changes.setOptionFocus(side);
      return;
    }
    case Action::pickOption:
      // The note comes from the comparison itself and not from the sheet's selection.
      if (const auto& id = film.changes().comparingNoteID()) film.verdicts().chooseOption(*id, sideLabel(d.side));
      return;
    default:
      return;
  }
}

// The reel of changes.
void runReel(FilmModel& film, const Decision& d) {
  switch (d.action) {
    case Action::previousChange:
      film.changes().previousChange();
      return;
    case Action::nextChange:
      film.changes().nextChange();
      return;
    case Action::closeReel:
      film.changes().closeReel();
      return;
    case Action::reelUseOption:
      if (const auto playing = film.changes().playingAnswer())
        film.verdicts().useOption(playing->id, sideLabel(d.side));
      return;
    case Action::reelAccept:
      // The answer is fetched once, before the verdict, and the reel then moves on to the next
      // change. Without a playing answer the reel stays where it is. Choosing an option above
      // makes no such move.
      if (const auto playing = film.changes().playingAnswer()) {
        film.verdicts().acceptAnswerFromChanges(playing->id, false);
        film.changes().nextChange();
      }
      return;
    case Action::reelReply:
      if (const auto playing = film.changes().playingAnswer()) film.verdicts().replyToAnswer(playing->id);
      return;
    default:
      return;
  }
}

}  // namespace

// Every action is listed and there is no default, so a compiler that checks switches can point out
// a new one left unrouted. The helpers do have a default: an action sent to a helper that lacks a
// case for it silently does nothing.
void run(FilmModel& film, const Decision& d, const Press& press) {
  switch (d.action) {
    case Action::none:
      return;
    case Action::stepFrames:
    case Action::stepSecond:
    case Action::goToStart:
    case Action::goToEnd:
    case Action::togglePlayback:
    case Action::shuttle:
    case Action::watchLatest:
    case Action::mark:
    case Action::watchThrough:
      return runPlayback(film, d);
    case Action::selectAdjacentNote:
    case Action::cancelDrawing:
    case Action::dropNote:
    case Action::beginWriting:
    case Action::cancelCorrection:
    case Action::stopWriting:
    case Action::showSheet:
    case Action::beginRegion:
    case Action::write:
    case Action::stretchEdge:
    case Action::setKind:
      return runWriting(film, d, press);
    case Action::selectOutside:
    case Action::declineOutside:
    case Action::acceptOutside:
    case Action::editOutsideFirst:
      return runOutside(film, d);
    case Action::moveChoice:
    case Action::answerQuestion:
    case Action::abPlay:
    case Action::abPause:
    case Action::compareOptions:
    case Action::cancelReply:
    case Action::endCompareCuts:
    case Action::endCompareOptions:
    case Action::endLockingScenes:
    case Action::cancelUnlock:
    case Action::reply:
    case Action::accept:
    case Action::useOption:
    case Action::hear:
    case Action::pickOption:
      return runAnswers(film, d);
    case Action::previousChange:
    case Action::nextChange:
    case Action::closeReel:
    case Action::reelUseOption:
    case Action::reelAccept:
    case Action::reelReply:
      return runReel(film, d);
  }
}

// The state is taken before anything runs, so an action's effects count from the next press on.
// The decision is returned for its handled flag, which tells the caller whether the key was used.
Decision press(FilmModel& film, const Press& p, bool textHasFocus) {
  const Decision d = decide(p, state(film, textHasFocus));
  run(film, d, p);
  return d;
}

}  // namespace korvessan::CutKeys
