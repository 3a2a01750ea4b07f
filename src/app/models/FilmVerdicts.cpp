// The director's verdicts on the editor's answers: accept, put back, accept
// all, use or choose an option, and the reply that reopens a note. Each is
// one undo step, so one Undo takes back an accept-all pass or an option's
// use with its accept.

#include "app/models/FilmModel.hpp"

#include <QTimer>

#include <algorithm>

namespace korvessan {

namespace {

bool offersOptions(const std::optional<NoteAnswer>& a) {
  return a && a->options && !a->options->empty();
}

// The search from the back stops at the first kept character, so text of blanks alone gives an
// empty string instead of crossed iterators.
std::string replyTrimmed(const std::string& text) {
  const auto space = [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  auto begin = std::find_if_not(text.begin(), text.end(), space);
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space).base();
  return std::string(begin, end);
}

constexpr int optionPauseMs = 260;

}  // namespace

// Acts only while the answer is still to be looked at, so a repeated call on an accepted note does
// nothing. An answer with options and no pick opens the comparison instead of being accepted.
void FilmVerdicts::acceptAnswerFromChanges(const std::string& noteID, bool advance) {
  const auto held = film_.queries().note(noteID);
  if (!held || film_.changes().status(*held, std::nullopt) != AnswerStatus::toLook) return;
  const auto given = film_.queries().answer(*held, film_.queries().watchedCut());
  if (offersOptions(given) && !given->pick) {
    // An option has to be chosen first: show them.
    film_.changes().setComparingNoteID(noteID);
    film_.changes().setSelectedAnswerNoteID(noteID);
    return;
  }
  // Opened after the early returns and held to the end of the method, so the changes made below
  // fall into one step.
  UndoGroup group(film_.undoManager());
  film_.changes().holdList(noteID);
  if (film_.isPreview())
    previewAccept(noteID, std::nullopt);
  else
    film_.changes().acceptAnswer(noteID);
  if (advance) film_.changes().selectNext(noteID);
}

// Ends in the same accept as the changes room's, but checks neither the status nor open options
// and leaves the selection where it is.
void FilmVerdicts::putBack(const std::string& noteID) {
  if (film_.isPreview()) {
    previewAccept(noteID, std::nullopt);
    return;
  }
  UndoGroup group(film_.undoManager());
  film_.changes().acceptAnswer(noteID);
}

// Passes answers without options and those whose option is already picked; an answer that still
// needs a choice stays out, so accepting all never picks for the director.
std::vector<ReviewComment> FilmVerdicts::acceptableRemaining() const {
  std::vector<ReviewComment> out;
  const auto cut = film_.queries().watchedCut();
  for (auto& n : film_.changes().toReview()) {
    const auto given = film_.queries().answer(n, cut);
    if (!offersOptions(given) || given->pick) out.push_back(std::move(n));
  }
  return out;
}

void FilmVerdicts::acceptAllRemaining() {
  // The list is gathered in full before the first accept, since each accept can change what is
  // left to review. An empty list returns before an undo group is opened.
  const auto remaining = acceptableRemaining();
  if (remaining.empty()) return;
  UndoGroup group(film_.undoManager());
  for (const auto& n : remaining) {
    film_.changes().holdList(n.id);
    // A failure shows and the pass goes on.
    if (film_.isPreview())
      previewAccept(n.id, std::nullopt);
    else
      film_.changes().acceptAnswer(n.id);
  }
}

void FilmVerdicts::useOption(const std::string& noteID, const std::string& label) {
  UndoGroup group(film_.undoManager());
  film_.changes().holdList(noteID);
  if (film_.isPreview()) {
    previewAccept(noteID, label);
  } else {
    // A failed pick stops here, leaving the comparison open and the selection unmoved.
    if (!film_.changes().pickOption(noteID, label)) return;
    // The note is read afresh because the pick may already have left it accepted; only otherwise
    // is a separate accept made.
    if (auto held = film_.queries().note(noteID);
        held && film_.changes().status(*held, std::nullopt) != AnswerStatus::accepted)
      film_.changes().acceptAnswer(noteID);
  }
  if (film_.changes().comparingNoteID() == noteID) film_.changes().setComparingNoteID(std::nullopt);
  film_.changes().selectNext(noteID);
}

// The first choice in an open comparison waits out the pause; any other choice is used at once. If
// "A" is chosen and then "B" within 260 ms, the second call finds a choice already shown, stops
// the timer, drops "A" and uses "B".
void FilmVerdicts::chooseOption(const std::string& noteID, const std::string& label) {
  if (film_.changes().comparingNoteID() == noteID && !film_.changes().optionChosen()) {
    film_.changes().setOptionChosen(label);
    pendingOption_ = std::pair{noteID, label};
    // The timer is made on the first choice and kept; as a single shot it fires once for each
    // start.
    if (!optionPause_) {
      optionPause_ = std::make_unique<QTimer>();
      optionPause_->setSingleShot(true);
      QObject::connect(optionPause_.get(), &QTimer::timeout, &film_, [this] { runPendingOption(); });
    }
    optionPause_->start(optionPauseMs);
    return;
  }
  // A choice still waiting on another note is used now, not lost, before this one goes ahead.
  if (pendingOption_ && pendingOption_->first != noteID) runPendingOption();
  // The latest choice for a note wins: the one still waiting is dropped,
  // never put into the cut after this one.
  if (optionPause_) optionPause_->stop();
  const bool wasPending = pendingOption_.has_value();
  pendingOption_.reset();
  useOption(noteID, label);
  if (wasPending) film_.changes().setOptionChosen(std::nullopt);
}

// Runs from the timer or from a direct call, so it stops the timer first to keep it from firing
// later.
void FilmVerdicts::runPendingOption() {
  if (optionPause_) optionPause_->stop();
  if (!pendingOption_) return;
  // The pair is copied and cleared before use, so the strings outlive the reset and a nested call
  // finds nothing waiting.
  const auto [noteID, label] = *pendingOption_;
  pendingOption_.reset();
  useOption(noteID, label);
  film_.changes().setOptionChosen(std::nullopt);
}

// Changes a copy of the film's notes and hands it back to the state, without going to the store or
// adding an undo step. Only the note's last answer is marked; an unknown note or one without
// answers is left alone.
void FilmVerdicts::previewAccept(const std::string& noteID, const std::optional<std::string>& pick) {
  auto notes = film_.notes();
  auto found = std::find_if(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.id == noteID; });
  if (found == notes.end() || !found->answers || found->answers->empty()) return;
  auto& last = found->answers->back();
  last.state = "accepted";
  // A given pick replaces any earlier one. Without it an earlier pick stays, and an answer with
  // options but no pick takes the option already in the cut.
  if (pick)
    last.pick = pick;
  else if (last.options && !last.pick)
    last.pick = last.optionInCut();
  found->status = "accepted";
  found->noteState = NoteState::accepted;
  film_.state().setNotes(std::move(notes));
}

// Every check comes before the first change, so a refused reply leaves the reel, the room and the
// selection as they were.
void FilmVerdicts::replyToAnswer(const std::optional<std::string>& noteID) {
  const auto id = noteID ? noteID : film_.changes().selectedAnswerNoteID();
  if (!id) return;
  const auto held = film_.queries().note(*id);
  if (!held || !film_.queries().answer(*held, film_.queries().watchedCut())) return;
  // A locked picture takes no replies.
  if (film_.directing().pictureLocked) return;
  if (film_.changes().reelOpen()) film_.changes().closeReel();
  if (film_.room() != Room::cut) film_.rooms().go(Room::cut, false);
  film_.changes().setComparingNoteID(std::nullopt);
  film_.changes().selectAnswer(*held, true);
  film_.changes().setReplyingNoteID(*id);
}

void FilmVerdicts::sendReply(const std::string& noteID) {
  const auto& drafts = film_.changes().drafts();
  const auto draft = drafts.find(noteID);
  // The trimmed text is a copy, so it stays valid when the draft is removed below. A missing or
  // blank draft sends nothing and leaves the reply open.
  const std::string text = draft == drafts.end() ? std::string() : replyTrimmed(draft->second);
  if (text.empty()) return;
  UndoGroup group(film_.undoManager());
  film_.changes().holdList(noteID);
  // The draft goes once the store has the reply: an error line left from
  // before must not keep a sent draft to be sent again, and a refused reply
  // keeps its words.
  const bool stored = film_.changes().reopen(noteID, text);
  if (stored || film_.isPreview()) film_.changes().removeDraft(noteID);
  film_.changes().setReplyingNoteID(std::nullopt);
  film_.changes().selectNext(noteID);
}

// The draft is left in place, so the words are still there if the reply is opened again.
void FilmVerdicts::cancelReply() {
  film_.changes().setReplyingNoteID(std::nullopt);
}

// Walks back from the newest reply, skipping other authors, and lets the director's latest one
// decide. If that is "Too slow", the result is none even when an older reply asked to put the
// change back.
std::optional<FeedbackReply> FilmVerdicts::revertReply(const ReviewComment& note) const {
  if (note.lifecycle() != NoteState::reopened && note.noteState != NoteState::turnedOver) return std::nullopt;
  for (auto it = note.replies.rbegin(); it != note.replies.rend(); ++it) {
    if (it->author != "Director") continue;
    if (it->text.rfind("Put this back the way it was in", 0) == 0) return *it;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korvessan
