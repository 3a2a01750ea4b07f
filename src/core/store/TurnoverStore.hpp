#pragma once

// Turnovers of notes to the editor, the editor's questions, and the
// director's operations on single notes and their answers.

#include "core/directing/AnswerInput.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/directing/EditorQuestion.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/FrameRegion.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/store/ProjectStore.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class TurnoverStore {
public:
  explicit TurnoverStore(ProjectStore& store) : store_(store) {}

  using TurnoverChange = std::function<void(Turnover&)>;

  // Every turnover, oldest first.
  std::vector<Turnover> turnovers();
  Turnover turnover(const std::string& id);
  // Stores the turnover whole, with one "turnover.updated" event.
  static void saveTurnover(Database& db, const Turnover& turnover, const std::string& summary, int64_t revision);
  // Loads, changes, stamps and saves one turnover at the current revision.
  Turnover modifyTurnover(const std::string& id, const std::string& summary, const TurnoverChange& change);
  Turnover turnOver(const std::vector<std::string>& noteIDs, const std::string& kind, Latitude latitude, bool waitForOK,
                    const std::optional<std::string>& cutID, const std::optional<std::string>& sequenceID);
  Turnover approveReadBack(const std::string& turnoverID);
  Turnover adjustReadBack(const std::string& turnoverID, const std::string& noteID, const std::string& text);
  Turnover flipConflict(const std::string& turnoverID, const std::string& noteID);
  void cancelTurnover(const std::string& id);
  Turnover reportTurnover(const std::string& id, const std::optional<TurnoverState>& state,
                          const std::optional<std::vector<ReadBackLine>>& readBack,
                          const std::optional<std::map<std::string, NoteProgress>>& progress,
                          const std::optional<std::string>& phase, const std::optional<double>& percent,
                          const std::optional<std::string>& message);
  struct Delivery {
    Turnover turnover;
    ReviewCut cut;
  };
  // Keeps the new cut, answers the notes and delivers the turnover, all in
  // one write transaction.
  Delivery completeTurnover(const std::string& id, std::optional<int64_t> revision,
                            const std::optional<std::string>& sequenceID, const std::vector<AnswerInput>& answers);

  // `kind` and `region`: absent leaves them, a present none clears them.
  ReviewComment editNote(const std::string& id, const std::optional<std::string>& text,
                         const std::optional<std::optional<NoteKind>>& kind,
                         const std::optional<std::optional<FrameRegion>>& region,
                         const std::optional<MediaRange>& range);
  void dropNote(const std::string& id);
  void restoreNote(const std::string& id);
  void acceptOutside(const std::string& id, const std::optional<std::string>& text);
  void declineOutside(const std::string& id);
  void acceptAnswer(const std::string& noteID);
  void reopenAnswer(const std::string& noteID, const std::string& text);
  void unacceptAnswer(const std::string& noteID);
  void undoReopen(const std::string& noteID, const std::optional<std::string>& turnoverID);
  // Puts an answer's option into the latest kept cut.
  void pickOption(const std::string& noteID, const std::string& label, bool record);

  // Every editor question, oldest first.
  std::vector<EditorQuestion> questions();
  EditorQuestion ask(const EditorQuestion& question);
  EditorQuestion answerQuestion(const std::string& id, const std::optional<std::string>& choiceID,
                                const std::optional<std::string>& text);
  static void validateSpendQuestion(const EditorQuestion& question);

private:
  ProjectStore& store_;
};

inline TurnoverStore ProjectStore::turnovers() {
  return TurnoverStore(*this);
}

}  // namespace korvessan
