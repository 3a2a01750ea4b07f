#pragma once

// The values of the assemble and turnover prompts: the turnover, how freely
// to read it, the cut it starts from and the one it makes, the circles, the
// rules for takes recorded in sync and every note as one line.

#include "core/directing/Dailies.hpp"
#include "core/directing/FootageNames.hpp"
#include "core/model/FrameLayout.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/model/Sequence.hpp"
#include "core/store/EditorRun.hpp"
#include "core/styles/LibraryCatalog.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "editor/jobs/EditorJobs.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::EditorJobs {

// What a note's line needs to explain the footage it names.
struct FootageMention {
  std::vector<FootageName> names;
  Dailies dailies;
  std::vector<MediaAsset> assets;
  std::optional<Sequence> cut;
};

// The "## Takes in sync" section, or "" without sync groups.
std::string syncRules(const Dailies& dailies, const std::vector<MediaAsset>& assets,
                      const std::vector<FrameLayout>& styleLayouts);
// The layout wording inside the sync section.
std::string layoutChoice(const std::vector<FrameLayout>& styleLayouts);
// "- Note 3 (Pace, 00:01:00–00:02:00): …" with what it names explained.
std::string noteLine(const ReviewComment& note, const std::vector<LibraryEntry>& library,
                     const FootageMention* footage);

namespace TurnoverValues {
// Adds turnoverID, turnoverNumber, latitude, cutName, baseCut, noteCount,
// circles, sync, notes and waitForOK; "turnover_not_found" for a run without
// a turnover, and any failing read, are thrown.
void add(Values& values, const EditorRun& run, ProjectStore& store, const Project& film, const Dailies& dailies,
         const AppliedStyle& applied);
}  // namespace TurnoverValues

}  // namespace korvessan::EditorJobs
