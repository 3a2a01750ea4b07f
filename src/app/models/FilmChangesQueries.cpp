// How each answer stands in a cut, the answers lists by tab, where an answer
// changed the cut, and selecting answers one after another.

#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace korvessan {

// With no cut given, the watched one is used. The state recorded on the answer held for that cut
// decides first, and only when that is neither "accepted" nor "reopened" does the note's own
// lifecycle get a say. A missing cut, a missing answer and an undecided one all come out as
// toLook, which is what puts an answer in the review lists.
AnswerStatus FilmChanges::status(const ReviewComment& note, const std::optional<ReviewCut>& given) const {
  const auto cut = given ? given : film_.queries().watchedCut();
  const auto held = film_.queries().answer(note, cut);
  if (!cut || !held) return AnswerStatus::toLook;
  if (held->state == "accepted") return AnswerStatus::accepted;
  if (held->state == "reopened") return AnswerStatus::reopened;
  // The note's own standing counts only in the cut of its latest answer.
  const auto latest = note.latestAnswer();
  // So a note accepted on its answer in a third cut still reads toLook in the second, unless the
  // second cut's answer carries its own state.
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

// A sticky note stays listed after its status moves on from toLook, so the row does not vanish
// while the user is on it.
std::vector<ReviewComment> FilmChanges::sheetAnswers() const {
  const bool showAll = showAllAnswers() || film_.queries().looksBack();
  std::vector<ReviewComment> out;
  for (auto& note : film_.queries().answers(film_.queries().watchedCut()))
    if (showAll || sticky().count(note.id) || status(note, std::nullopt) == AnswerStatus::toLook)
      out.push_back(std::move(note));
  return out;
}

// Built as what sheetAnswers() leaves out, by note id, so no note shows in both parts of the
// sheet. A change to the filter there moves notes here by itself.
std::vector<ReviewComment> FilmChanges::sheetNotesBelow() const {
  std::unordered_set<std::string> listed;
  for (const auto& note : sheetAnswers()) listed.insert(note.id);
  std::vector<ReviewComment> out;
  for (const auto& note : film_.queries().sheetNotes())
    if (!listed.count(note.id)) out.push_back(note);
  return out;
}

std::vector<ReviewComment> FilmChanges::toReview() const {
  std::vector<ReviewComment> out;
  // The status is read before the note is moved out, since a moved-from note can no longer be
  // judged.
  for (auto& n : film_.queries().answers(film_.queries().watchedCut()))
    if (status(n, std::nullopt) == AnswerStatus::toLook) out.push_back(std::move(n));
  return out;
}

std::vector<ReviewComment> FilmChanges::acceptedAnswers() const {
  std::vector<ReviewComment> out;
  for (auto& n : film_.queries().answers(film_.queries().watchedCut()))
    if (status(n, std::nullopt) == AnswerStatus::accepted) out.push_back(std::move(n));
  return out;
}

// A chosen tab wins. Otherwise review is the tab while an answer is still to look at, accepted
// once none is, and review again when the cut has no answers at all.
AnswersTab FilmChanges::answersTab() const {
  if (const auto& chosen = chosenTab()) return *chosen;
  if (!toReview().empty()) return AnswersTab::review;
  return film_.queries().answers(film_.queries().watchedCut()).empty() ? AnswersTab::review : AnswersTab::accepted;
}

std::vector<ReviewComment> FilmChanges::answers(AnswersTab tab) const {
  switch (tab) {
    case AnswersTab::accepted:
      return acceptedAnswers();
    case AnswersTab::all:
      return film_.queries().answers(film_.queries().watchedCut());
    case AnswersTab::review:
      break;
  }
  // The review tab is toReview() plus the sticky notes, in the order the cut's answers come.
  std::vector<ReviewComment> out;
  const auto& sticky = sticky_;
  for (auto& n : film_.queries().answers(film_.queries().watchedCut()))
    if (sticky.count(n.id) || status(n, std::nullopt) == AnswerStatus::toLook) out.push_back(std::move(n));
  return out;
}

// The selection is kept as an id and looked up among the watched cut's answers, so it gives
// nothing in a cut that does not answer the note.
std::optional<ReviewComment> FilmChanges::selectedAnswer() const {
  if (!film_.changes().selectedAnswerNoteID()) return std::nullopt;
  for (auto& n : film_.queries().answers(film_.queries().watchedCut()))
    if (n.id == *film_.changes().selectedAnswerNoteID()) return std::move(n);
  return std::nullopt;
}

std::optional<CutStretch> FilmChanges::answerRange(const ReviewComment& note,
                                                   const std::optional<ReviewCut>& given) const {
  const auto held = film_.queries().answer(note, given ? given : film_.queries().watchedCut());
  if (!held || !held->range) return std::nullopt;
  const double lower = held->range->start.seconds();
  // A start without seconds places the change nowhere.
  if (!std::isfinite(lower)) return std::nullopt;
  const double end = held->range->end().seconds();
  // A change with an end that is unknown or before its start shrinks to a point: start 12 and end
  // 9.5 give 12 to 12, so upper is never below lower.
  return CutStretch{lower, std::isfinite(end) && end >= lower ? end : lower};
}

std::vector<StripMark> FilmChanges::answerMarks() const {
  std::vector<StripMark> marks;
  for (const auto& n : film_.queries().answers(film_.queries().watchedCut()))
    if (auto r = answerRange(n, std::nullopt)) marks.push_back(StripMark{n.id, r->lower, StripMarkKind::editor, false});
  return marks;
}

// Where the change sits in the cut counts before the scene the note was written on. Once the
// answer has a range, the lookup at its start is final, and the note's scene id serves only an
// answer without one.
std::optional<StripScene> FilmChanges::answerScene(const ReviewComment& note) const {
  if (auto r = answerRange(note, std::nullopt)) return film_.queries().stripScene(r->lower);
  if (!note.sceneID) return std::nullopt;
  for (auto& entry : film_.queries().stripScenes())
    if (entry.id == *note.sceneID) return std::move(entry);
  return std::nullopt;
}

std::optional<std::string> FilmChanges::answerSceneTitle(const ReviewComment& note) const {
  if (auto entry = answerScene(note))
    return entry->title.empty() ? "Scene " + std::to_string(entry->number) : entry->title;
  // The strip has no entry for the scene here, but the film may still know its title.
  if (note.sceneID)
    if (auto known = film_.queries().scene(note.sceneID)) return known->title;
  return std::nullopt;
}

void FilmChanges::selectAnswer(const ReviewComment& note, bool cue) {
  film_.changes().setSelectedAnswerNoteID(note.id);
  film_.writing().setSelectedNoteID(std::nullopt);
  if (!cue) return;
  const auto r = answerRange(note, std::nullopt);
  if (!r) return;
  if (film_.playback().player()) film_.playback().player()->pause();
  // Set outside the player check, so the playing flag drops even when there is no player to pause.
  film_.playback().setPlaying(false);
  // Starts a handle early so the change is seen coming. With a handle of 2, a change at 1.5 would
  // seek to 0, not to -0.5.
  film_.playback().seek(std::max(r->lower - film_.handleSeconds(), 0.0));
}

// Pins the tab before the answer is decided. Were the last open answer decided first, answersTab()
// would already have gone to accepted and the list would switch under the user.
void FilmChanges::holdList(const std::string& noteID) {
  if (!chosenTab()) setChosenTab(answersTab());
  insertSticky(noteID);
}

void FilmChanges::selectNext(const std::string& afterNoteID) {
  const auto list = answers(answersTab());
  if (list.empty()) return;
  const auto n = list.size();
  // Just before the start when the note is not in the list.
  size_t at = n - 1;
  for (size_t i = 0; i < n; ++i)
    if (list[i].id == afterNoteID) at = i;
  // Goes once round the list, wrapping at the end. With four answers and the note at index 1 it
  // tries 2, 3, 0, 1; with the note absent it starts from 3 and tries 0, 1, 2, 3. Sticky answers
  // already decided fail the status test, and the note itself is passed over even if still to look
  // at.
  for (size_t step = 1; step <= n; ++step) {
    const auto& candidate = list[(at + step) % n];
    if (candidate.id != afterNoteID && status(candidate, std::nullopt) == AnswerStatus::toLook) {
      selectAnswer(candidate, true);
      return;
    }
  }
}

}  // namespace korvessan
