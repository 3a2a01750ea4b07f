#pragma once

// The values of the script and breakdown jobs' prompts: what the director
// did, what this run is for, and how the two columns are written.

#include "core/prep/PrepDocuments.hpp"
#include "core/store/EditorRun.hpp"
#include "editor/jobs/EditorJobs.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::EditorJobs {

// task, notes, columns, write, whole, done, theirs and story for the script
// job; task and notes for the breakdown job; nothing for the others. A failing
// read of the script or breakdown is thrown.
Values prepValues(EditorJob job, ProjectStore& store);
// For a continued run: the director's answers to prep questions since `since`.
std::vector<std::string> prepAnswers(EditorJob job, const std::optional<AVScript>& script,
                                     const std::optional<Breakdown>& breakdown, double since);

// "1 note", "3 beats".
std::string count(int64_t n, const std::string& noun);
// "1–3, 5 and 8–9".
std::string rowList(std::vector<int64_t> numbers);
// One line per note, or "None this pass.".
std::string notes(const std::vector<PrepNote>& notes, const std::function<std::string(const PrepNote&)>& anchor);

}  // namespace korvessan::EditorJobs
