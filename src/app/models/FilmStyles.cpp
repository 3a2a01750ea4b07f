// Studying a brief's reference video; the study itself comes with the styles
// views, so a reference that would be studied says so on its card.

#include "app/models/FilmModel.hpp"
#include "app/models/FilmWindow.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <filesystem>

namespace korvessan {

void FilmModel::studyReference(const BriefReference& reference) {
  // The card asks only for references whose path names a video.
  if (isPreview() || !runtime() || !reference.path) return;
  // Once studying or studied, drawing the card again starts nothing.
  if (window().studyingReferences().contains(reference.id)) return;
  std::error_code ignored;
  const auto study = runtime()->store().url() / "Editor" / "References" / reference.id / "study.json";
  if (std::filesystem::exists(study, ignored)) return;
  auto problems = window().referenceProblems();
  const std::string why = "Studying a reference needs the styles views, which aren’t in this copy of Korvessan yet.";
  if (problems[reference.id] == why) return;
  problems[reference.id] = why;
  window().setReferenceProblems(std::move(problems));
}

}  // namespace korvessan
