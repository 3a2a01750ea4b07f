#pragma once

// The views several rooms derive from the film model's fields and parts,
// computed afresh on each call: the cuts, notes and answers as the rooms list
// them, the scene strip, the questions, the editor pill. Owned by the film
// model and reached as `film.queries()`; it keeps no state of its own.

#include "app/kit/KitValues.hpp"
#include "app/models/FilmValues.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/EditorQuestion.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"
#include "editor/programs/EditorProgram.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class FilmQueries {
public:
  explicit FilmQueries(const FilmModel& film) : film_(film) {}

  std::optional<ReviewCut> latestCut() const;
  std::optional<ReviewCut> watchedCut() const;
  std::optional<Sequence> sequence() const;
  // What a note written now is stamped with: the watched cut's own revision,
  // sequence and id, which the store checks against each other. After picture
  // lock the screen may show a later revision of that cut (only sound, colour
  // or graphics changed), but the note still belongs to the cut. Without a
  // kept cut, the revision and sequence on screen and no cut. None without a
  // film.
  struct NoteBasis {
    std::optional<std::string> sequenceID;
    int64_t revision = 0;
    std::optional<std::string> cutID;
  };
  std::optional<NoteBasis> noteBasis() const;
  // "New film" for an untitled film, the project's name, else "Film".
  std::string filmTitle() const;
  // "Untitled film", alone or followed by a space and a number.
  bool isUntitled() const;
  std::string cutName(const std::optional<std::string>& id) const;
  std::optional<MediaAsset> asset(const std::optional<std::string>& id) const;
  std::optional<DailiesScene> scene(const std::optional<std::string>& id) const;
  std::optional<ReviewComment> note(const std::optional<std::string>& id) const;
  std::vector<MediaAsset> footage() const;
  // Held by the film's state until its notes change: read it, never keep it.
  const std::vector<ReviewComment>& sheetNotes() const;
  std::vector<ReviewComment> readyNotes() const;
  std::vector<ReviewComment> draftNotes() const;
  std::vector<ReviewComment> inbox() const;
  std::vector<StripMark> noteMarks() const;
  std::optional<NoteAnswer> answer(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;
  std::vector<ReviewComment> answers(const std::optional<ReviewCut>& cut) const;
  std::vector<ReviewComment> unreviewedAnswers() const;
  std::vector<EditorQuestion> openQuestions() const;
  PrepQuestions prepQuestions() const;
  std::optional<Turnover> openTurnover() const;
  // The scene strip of the sequence on screen, in time order, and the entry
  // under a time (the last one when none holds it).
  std::vector<StripScene> stripScenes() const;
  std::optional<StripScene> stripScene(double seconds) const;
  // The director watches a kept cut older than the latest.
  bool looksBack() const;

  EditorPillState pill() const;
  // An editor run is active, or the director's own session worked within the
  // last seconds: only then does a "working" finishing item show as at work.
  bool editorAtWork() const;
  // Whether a finishing item the editor left "working" is still at work: the
  // pill and the finishing list both read it here, so they never disagree.
  bool finishingAtWork() const;
  // The agent program the pill names.
  std::optional<EditorProgram> editorProgram() const;
  // The assembly was delivered and the director has not screened it yet.
  bool assemblyAwaitsScreening() const;
  // Some footage is not logged yet.
  bool isLogging() const;
  int loggedCount() const;

private:
  const FilmModel& film_;
};

}  // namespace korvessan
