#pragma once

// The director's verdicts on the editor's answers: accepting from the changes
// room, putting back, accepting all that remain, choosing an option (shown for
// a short pause, then used), replying and reverting, and the conversation
// they make. Each store change runs as one undo step on the window's undo
// manager. Owned by the film model and reached as
// `film.verdicts()`; the answers views' fields they change are the changes
// part's.

#include "core/model/ReviewComment.hpp"

#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class FilmModel;

// One message of a note's conversation.
struct ThreadMessage {
  std::string id;  // the note's id, "answer-" and the cut id, or the reply's id
  bool editor = false;
  bool outside = false;
  std::string who;
  std::string text;
  friend bool operator==(const ThreadMessage&, const ThreadMessage&) = default;
};

class FilmVerdicts {
public:
  explicit FilmVerdicts(FilmModel& film) : film_(film) {}

  void acceptAnswerFromChanges(const std::string& noteID, bool advance);
  void putBack(const std::string& noteID);
  // The answers still to look at that need no choice of option first.
  std::vector<ReviewComment> acceptableRemaining() const;
  void acceptAllRemaining();
  void useOption(const std::string& noteID, const std::string& label);
  // Shows the choice for a short pause, then uses it; a later choice wins.
  void chooseOption(const std::string& noteID, const std::string& label);
  bool optionPending() const { return pendingOption_.has_value(); }
  // Uses the choice waiting out its pause now, if any.
  void runPendingOption();
  void previewAccept(const std::string& noteID, const std::optional<std::string>& pick);
  // None: the selected answer.
  void replyToAnswer(const std::optional<std::string>& noteID);
  void replyToAnswer(const std::string& noteID);
  void sendReply(const std::string& noteID);
  void cancelReply();
  std::optional<FeedbackReply> revertReply(const ReviewComment& note) const;
  // The note first, then its answers and replies in time order
  // (FilmVerdictsThread.cpp).
  std::vector<ThreadMessage> threadMessages(const ReviewComment& note) const;

private:
  FilmModel& film_;
  // The chosen option waiting out its pause, and the pause.
  std::optional<std::pair<std::string, std::string>> pendingOption_;  // note, label
  std::unique_ptr<QTimer> optionPause_;
};

}  // namespace korvessan
