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

#include <unordered_set>

namespace korvessan {

namespace SheetAnswers {

std::vector<ReviewComment> sheetAnswers(const FilmModel& model) {
  // The answers state is only read here.
  const FilmChanges& changes = const_cast<FilmModel&>(model).changes();
  const bool showAll = changes.showAllAnswers() || model.queries().looksBack();
  const auto& sticky = changes.sticky();
  std::vector<ReviewComment> out;
  for (auto& note : model.queries().answers(model.queries().watchedCut()))
    if (showAll || sticky.count(note.id) || model.changes().status(note, std::nullopt) == AnswerStatus::toLook)
      out.push_back(std::move(note));
  return out;
}

std::vector<ReviewComment> notesBelow(const FilmModel& model) {
  std::unordered_set<std::string> listed;
  for (const auto& note : sheetAnswers(model)) listed.insert(note.id);
  std::vector<ReviewComment> out;
  for (auto& note : model.queries().sheetNotes())
    if (!listed.count(note.id)) out.push_back(std::move(note));
  return out;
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
