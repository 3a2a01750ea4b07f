// The answered notes at the head of the cut room's notes sheet: which are
// listed, which are left for the notes below, the header's count line; and
// keeping an answer's suggested rule in a style.
#include "app/pieces/SheetAnswers.hpp"

#include "app/models/SubModels.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

namespace SheetAnswers {

std::vector<ReviewComment> sheetAnswers(const FilmModel& model) {
  return model.changes().sheetAnswers();
}

std::vector<ReviewComment> notesBelow(const FilmModel& model) {
  return model.changes().sheetNotesBelow();
}

std::string answersLine(const FilmModel& model) {
  const auto left = static_cast<int64_t>(model.changes().toReview().size());
  const auto done = static_cast<int64_t>(model.queries().answers(model.queries().watchedCut()).size()) - left;
  if (left > 0) {
    std::string line = std::to_string(left) + " to look at";
    if (done > 0) line += " · " + std::to_string(done) + " done";
    return line;
  }
  if (done == 1) return "1 answered";
  if (done > 1) return "all " + std::to_string(done) + " answered";
  return {};
}

std::optional<RuleSuggestion> suggestion(const FilmModel& model, const std::string& noteID) {
  const auto found = model.queries().note(noteID);
  const auto held = found ? model.queries().answer(*found, model.queries().watchedCut()) : std::nullopt;
  return held ? held->rule : std::nullopt;
}

}  // namespace SheetAnswers

}  // namespace korvessan
