#pragma once

// An answered note's row in the cut room's notes sheet, worked out from the
// film on every read: its status and how it shows, the sentence of what the
// editor did, its actions, its done mark and its spoken text. Hover is the
// view's own: the facts say what hover may reveal.

#include "app/models/AnswerKinds.hpp"
#include "app/rooms/cut/AnswerThumb.hpp"
#include "core/model/ReviewComment.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

struct AnsweredRowFacts {
  std::string id;
  std::optional<int64_t> number;
  AnswerStatus status = AnswerStatus::toLook;
  bool selected = false;
  bool replying = false;
  bool partly = false;
  bool reverting = false;  // the director asked for the change to be reverted
  bool unasked = false;
  std::string words;  // "Unasked" for an unasked change
  // The sentence's runs: the scene title (with its full stop, or empty), the
  // summary (the note's words without an answer) and the delta (or empty).
  std::string sceneRun;
  std::string summaryRun;
  std::string deltaRun;
  std::string sentenceHelp;  // where the change sits, else the plain sentence
  int sentenceLines = 4;
  double replyOpacity = 1;
  bool showsThumb = true;
  AnswerThumbPicture thumb;  // the picture of the changed scene
  // The actions: none while the picture is locked or an older cut is watched.
  bool showsActions = false;
  bool compare = false;  // "Pick A or B" in place of "Accept"
  bool accept = false;
  std::string acceptSpoken;
  bool replyNormal = false;
  bool play = false;
  // The done mark.
  std::string keptRuleStyle;  // non-empty: the "Kept as a rule" chip, in this style
  bool mayKeepRule = false;   // "Keep as a Rule…" while hovered
  std::string ruleText;       // the suggestion's text, the keep button's tooltip
  std::string doneLabel;
  std::string reopenedChip;  // "Reverting" or "Reopened"
  bool mayPutBack = false;   // "Put back" while hovered
  std::string spoken;
  // The first made piece answering the note in the watched cut, for its
  // "Made" chip under the sentence; empty for none.
  std::string madeAssetID;
};

AnsweredRowFacts answeredRowFacts(const FilmModel& model, const ReviewComment& note);
// The scene title with a full stop and the summary, joined by a space.
std::string plainSentence(const FilmModel& model, const ReviewComment& note);
// The row's spoken text: its items joined by ", ", empty ones left out.
std::string answeredSpoken(const FilmModel& model, const ReviewComment& note);

}  // namespace korvessan
