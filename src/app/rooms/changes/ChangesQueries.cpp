// How each answer stands in a cut, the answers lists by tab, where an answer
// changed the cut, and selecting answers one after another.

#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

// The answer held for the cut decides first; the note's lifecycle counts only if that answer is
// neither accepted nor reopened. With answers in cuts 3 and 4 and the note itself accepted, an
// undecided answer in cut 3 still reads toLook there, because the latest answer belongs to cut 4.
AnswerStatus FilmModel::status(const ReviewComment& note, const std::optional<ReviewCut>& given) const {
  const auto cut = given ? given : watchedCut();
  const auto held = answer(note, cut);
  if (!cut || !held) return AnswerStatus::toLook;
  if (held->state == "accepted") return AnswerStatus::accepted;
  if (held->state == "reopened") return AnswerStatus::reopened;
  // The note's own standing counts only in the cut of its latest answer.
  const auto latest = note.latestAnswer();
  if (!latest || latest->cutID != cut->id) return AnswerStatus::toLook;
  switch (note.lifecycle()) {
    case NoteState::accepted:
      return AnswerStatus::accepted;
    case NoteState::reopened:
      return AnswerStatus::reopened;
    default:
      return AnswerStatus::toLook;
  }
}

std::vector<ReviewComment> FilmModel::toReview() const {
  std::vector<ReviewComment> out;
  for (auto& n : answers(watchedCut()))
    if (status(n, std::nullopt) == AnswerStatus::toLook) out.push_back(std::move(n));
  return out;
}

std::vector<ReviewComment> FilmModel::acceptedAnswers() const {
  std::vector<ReviewComment> out;
  for (auto& n : answers(watchedCut()))
    if (status(n, std::nullopt) == AnswerStatus::accepted) out.push_back(std::move(n));
  return out;
}

// A chosen tab wins. Otherwise review is used while something is left to look at or when there are
// no answers; a cut whose answers are all reopened therefore falls to accepted.
AnswersTab FilmModel::answersTab() const {
  if (const auto& chosen = changes_->chosenTab()) return *chosen;
  if (!toReview().empty()) return AnswersTab::review;
  return answers(watchedCut()).empty() ? AnswersTab::review : AnswersTab::accepted;
}

std::vector<ReviewComment> FilmModel::answers(AnswersTab tab) const {
  switch (tab) {
    case AnswersTab::accepted:
      return acceptedAnswers();
    case AnswersTab::all:
      return answers(watchedCut());
    case AnswersTab::review:
      break;
  }
  std::vector<ReviewComment> out;
  // Sticky ids keep an answer in the review list after it has been judged, but only while the
  // watched cut still has that answer.
  const auto& sticky = changes_->sticky();
  for (auto& n : answers(watchedCut()))
    if (sticky.count(n.id) || status(n, std::nullopt) == AnswerStatus::toLook) out.push_back(std::move(n));
  return out;
}

// The search covers just the watched cut's answers, so an id left over from another cut gives
// none.
std::optional<ReviewComment> FilmModel::selectedAnswer() const {
  if (!selectedAnswerNoteID_) return std::nullopt;
  for (auto& n : answers(watchedCut()))
    if (n.id == *selectedAnswerNoteID_) return std::move(n);
  return std::nullopt;
}

std::optional<SecondsRange> FilmModel::answerRange(const ReviewComment& note,
                                                   const std::optional<ReviewCut>& given) const {
  const auto held = answer(note, given ? given : watchedCut());
  if (!held || !held->range) return std::nullopt;
  const double lower = held->range->start.seconds();
  // A start without seconds places the change nowhere.
  if (!std::isfinite(lower)) return std::nullopt;
  const double end = held->range->end().seconds();
  // An end that is not finite or lies before the start shrinks the range to a point: a start of 12
  // with an end of 10 gives 12 to 12, which can still be marked and cued.
  return SecondsRange{lower, std::isfinite(end) && end >= lower ? end : lower};
}

std::vector<StripMark> FilmModel::answerMarks() const {
  std::vector<StripMark> marks;
  for (const auto& n : answers(watchedCut()))
    if (auto r = answerRange(n, std::nullopt)) marks.push_back(StripMark{n.id, r->lower, StripMarkKind::editor, false});
  return marks;
}

std::optional<StripScene> FilmModel::answerScene(const ReviewComment& note) const {
  // Where the change lies in the cut outranks the scene stored on the note, which is used only
  // when there is no range.
  if (auto r = answerRange(note, std::nullopt)) return stripScene(r->lower);
  if (!note.sceneID) return std::nullopt;
  for (auto& entry : stripScenes())
    if (entry.id == *note.sceneID) return std::move(entry);
  return std::nullopt;
}

// An untitled strip scene is named by its number, as in "Scene 3". The film's own scene list is
// asked only when the strip has no entry for the answer.
std::optional<std::string> FilmModel::answerSceneTitle(const ReviewComment& note) const {
  if (auto entry = answerScene(note))
    return entry->title.empty() ? "Scene " + std::to_string(entry->number) : entry->title;
  if (note.sceneID)
    if (auto known = scene(note.sceneID)) return known->title;
  return std::nullopt;
}

// Selecting an answer clears the selected note. Without a range the selection still changes, but
// playback is left as it was.
void FilmModel::selectAnswer(const ReviewComment& note, bool cue) {
  setSelectedAnswerNoteID(note.id);
  setSelectedNoteID(std::nullopt);
  if (!cue) return;
  const auto r = answerRange(note, std::nullopt);
  if (!r) return;
  if (playback_->player()) playback_->player()->pause();
  playback_->setPlaying(false);
  // Starts early by the handle, held at 0: with a handle of 1 s, a change at 0.5 s cues to 0.
  playback_->seek(std::max(r->lower - handleSeconds(), 0.0));
}

// Fixes the tab before anything is judged. Left unchosen, answersTab would move from review to
// accepted once the last open answer is settled, and the list would change under the user.
void FilmModel::holdList(const std::string& noteID) {
  if (!changes_->chosenTab()) changes_->setChosenTab(answersTab());
  changes_->insertSticky(noteID);
}

void FilmModel::selectNext(const std::string& afterNoteID) {
  const auto list = answers(answersTab());
  if (list.empty()) return;
  const auto n = list.size();
  // Just before the start when the note is not in the list.
  size_t at = n - 1;
  for (size_t i = 0; i < n; ++i)
    if (list[i].id == afterNoteID) at = i;
  // Goes once round the list from the entry after at: with 4 entries and at 2, the order is 3, 0,
  // 1, 2. If no other answer is left to look at, the selection stays put.
  for (size_t step = 1; step <= n; ++step) {
    const auto& candidate = list[(at + step) % n];
    if (candidate.id != afterNoteID && status(candidate, std::nullopt) == AnswerStatus::toLook) {
      selectAnswer(candidate, true);
      return;
    }
  }
}

}  // namespace korvessan
