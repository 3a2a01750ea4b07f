#pragma once

// The scenes of the editor's runs: the set-up sheet over a new film as the
// agent programs are found, the activity popover while the editor cuts, and
// a run stopped because its program isn't signed in. Also the sample run, its
// activity and the fixed clock they are measured against.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"
#include "core/store/EditorRun.hpp"

#include <optional>
#include <vector>

namespace korvessan::RunsFixtures {

SceneFrames frames();

// 28 October 2026 14:06:50, local time.
double now();
// The turnover run "run-cut-4" in the given state.
EditorRun run(EditorRunState state, std::optional<EditorRunReason> reason);
// Its five steps, newest first.
std::vector<EditorActivity> activity();

}  // namespace korvessan::RunsFixtures
