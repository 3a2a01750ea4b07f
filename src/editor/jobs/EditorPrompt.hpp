#pragma once

// The job prompt of a run: the film read through its store into one set of
// placeholder values (those every job shares, then the job's own) and
// filled into the job's template. The values' wording is fixed here.

#include "core/directing/Brief.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/prep/PrepDocuments.hpp"
#include "core/store/EditorRun.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/styles/VideoStudy.hpp"
#include "editor/jobs/EditorJobs.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::EditorJobs {

// The filled job prompt of a run; a failing store read is thrown, and so
// are "turnover_not_found" (a turnover or assembly run without one) and
// "prep_unavailable" (the script and breakdown jobs, whose prep values
// aren't in this copy yet).
std::string text(const EditorRun& run, ProjectStore& store);

// The study of a brief reference by its id, or none.
using StudyLookup = std::function<std::optional<VideoStudy>(const std::string& referenceID)>;

// film, skill, skillPath, brief, latitude, preferences.
Values common(EditorJob job, const std::string& film, const Brief& brief, const DirectingState& state,
              const AppliedStyle& applied, const StudyLookup& studied);

// "Do what I wrote. Change only what each note names. No options."
std::string latitudeText(Latitude latitude);
// The film style's line and the house rules, as lines of the brief.
std::vector<std::string> styleLines(const AppliedStyle& applied);
// The director's answered prep questions, one line each.
std::vector<std::string> decisions(const std::optional<AVScript>& script, const std::optional<Breakdown>& breakdown);
// How music under dialogue is treated at `dB`.
std::string ducking(double dB);
// The reference videos of a style run, from their study folders.
std::string videos(const std::vector<std::string>& studies, const std::filesystem::path& editor);

}  // namespace korvessan::EditorJobs
