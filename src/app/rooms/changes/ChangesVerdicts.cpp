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

std::string trimmed(const std::string& text) {
  const auto space = [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  auto begin = std::find_if_not(text.begin(), text.end(), space);
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space).base();
  return std::string(begin, end);
}

constexpr int optionPauseMs = 260;

}  // namespace

void FilmModel::acceptAnswerFromChanges(const std::string& noteID, bool advance) {
  const auto held = note(noteID);
  if (!held || status(*held, std::nullopt) != AnswerStatus::toLook) return;
  const auto given = answer(*held, watchedCut());
  if (offersOptions(given) && !given->pick) {
    // An option has to be chosen first: show them.
    changes_->setComparingNoteID(noteID);
    setSelectedAnswerNoteID(noteID);
    return;
  }
  UndoGroup group(undoManager());
  holdList(noteID);
  if (isPreview_)
    previewAccept(noteID, std::nullopt);
  else
    changes_->acceptAnswer(noteID);
  if (advance) selectNext(noteID);
}

void FilmModel::putBack(const std::string& noteID) {
  if (isPreview_) {
    previewAccept(noteID, std::nullopt);
    return;
  }
  UndoGroup group(undoManager());
  changes_->acceptAnswer(noteID);
}

std::vector<ReviewComment> FilmModel::acceptableRemaining() const {
  std::vector<ReviewComment> out;
  const auto cut = watchedCut();
  for (auto& n : toReview()) {
    const auto given = answer(n, cut);
    if (!offersOptions(given) || given->pick) out.push_back(std::move(n));
  }
  return out;
}

void FilmModel::acceptAllRemaining() {
  const auto remaining = acceptableRemaining();
  if (remaining.empty()) return;
  UndoGroup group(undoManager());
  for (const auto& n : remaining) {
    holdList(n.id);
    // A failure shows and the pass goes on.
    if (isPreview_)
      previewAccept(n.id, std::nullopt);
    else
      changes_->acceptAnswer(n.id);
  }
}

void FilmModel::useOption(const std::string& noteID, const std::string& label) {
  UndoGroup group(undoManager());
  holdList(noteID);
  if (isPreview_) {
    previewAccept(noteID, label);
  } else {
    if (!changes_->pickOption(noteID, label)) return;
    if (auto held = note(noteID); held && status(*held, std::nullopt) != AnswerStatus::accepted)
      changes_->acceptAnswer(noteID);
  }
  if (changes_->comparingNoteID() == noteID) changes_->setComparingNoteID(std::nullopt);
  selectNext(noteID);
}

void FilmModel::chooseOption(const std::string& noteID, const std::string& label) {
  if (changes_->comparingNoteID() == noteID && !changes_->optionChosen()) {
    changes_->setOptionChosen(label);
    pendingOption_ = std::pair{noteID, label};
    if (!optionPause_) {
      optionPause_ = std::make_unique<QTimer>();
      optionPause_->setSingleShot(true);
      QObject::connect(optionPause_.get(), &QTimer::timeout, this, [this] { runPendingOption(); });
    }
    optionPause_->start(optionPauseMs);
    return;
  }
  if (pendingOption_ && pendingOption_->first != noteID) runPendingOption();
  // The latest choice for a note wins: the one still waiting is dropped,
  // never put into the cut after this one.
  if (optionPause_) optionPause_->stop();
  const bool wasPending = pendingOption_.has_value();
  pendingOption_.reset();
  useOption(noteID, label);
  if (wasPending) changes_->setOptionChosen(std::nullopt);
}

void FilmModel::runPendingOption() {
  if (optionPause_) optionPause_->stop();
  if (!pendingOption_) return;
  const auto [noteID, label] = *pendingOption_;
  pendingOption_.reset();
  useOption(noteID, label);
  changes_->setOptionChosen(std::nullopt);
}

void FilmModel::previewAccept(const std::string& noteID, const std::optional<std::string>& pick) {
  auto notes = notes_;
  auto found = std::find_if(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.id == noteID; });
  if (found == notes.end() || !found->answers || found->answers->empty()) return;
  auto& last = found->answers->back();
  last.state = "accepted";
  if (pick)
    last.pick = pick;
  else if (last.options && !last.pick)
    last.pick = last.optionInCut();
  found->status = "accepted";
  found->noteState = NoteState::accepted;
  setNotes(std::move(notes));
}

void FilmModel::replyToAnswer(const std::optional<std::string>& noteID) {
  const auto id = noteID ? noteID : selectedAnswerNoteID_;
  if (!id) return;
  const auto held = note(*id);
  if (!held || !answer(*held, watchedCut())) return;
  // A locked picture takes no replies.
  if (directing_.pictureLocked) return;
  if (changes_->reelOpen()) changes_->closeReel();
  if (room_ != Room::cut) go(Room::cut, false);
  changes_->setComparingNoteID(std::nullopt);
  selectAnswer(*held, true);
  changes_->setReplyingNoteID(*id);
}

void FilmModel::sendReply(const std::string& noteID) {
  const auto& drafts = changes_->drafts();
  const auto draft = drafts.find(noteID);
  const std::string text = draft == drafts.end() ? std::string() : trimmed(draft->second);
  if (text.empty()) return;
  UndoGroup group(undoManager());
  holdList(noteID);
  // The draft goes once the store has the reply: an error line left from
  // before must not keep a sent draft to be sent again, and a refused reply
  // keeps its words.
  const bool stored = changes_->reopen(noteID, text);
  if (stored || isPreview_) changes_->removeDraft(noteID);
  changes_->setReplyingNoteID(std::nullopt);
  selectNext(noteID);
}

void FilmModel::cancelReply() {
  changes_->setReplyingNoteID(std::nullopt);
}

std::optional<FeedbackReply> FilmModel::revertReply(const ReviewComment& note) const {
  if (note.lifecycle() != NoteState::reopened && note.noteState != NoteState::turnedOver) return std::nullopt;
  for (auto it = note.replies.rbegin(); it != note.replies.rend(); ++it) {
    if (it->author != "Director") continue;
    if (it->text.rfind("Put this back the way it was in", 0) == 0) return *it;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korvessan
