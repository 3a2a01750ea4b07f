#pragma once

// The model version and effort of a run: a built-in table by agent, job and
// film quality, narrowed by Codex's own model list, overridden by
// KORVESSAN_EDITOR_VERSION and KORVESSAN_EDITOR_EFFORT, and the effort fitted
// to what the version offers.

#include "core/model/FilmQuality.hpp"
#include "editor/programs/EditorProgram.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::EditorPicks {

struct Pick {
  std::string version;
  std::string effort;
  bool operator==(const Pick&) const = default;
};

Pick listed(EditorProgram program, EditorJob job, FilmQuality quality);
Pick pick(EditorProgram program, EditorJob job, FilmQuality quality,
          const std::map<std::string, std::string>& environment,
          const std::optional<std::vector<std::string>>& codexVersions = std::nullopt);

// The effort to use when only `allowed` are accepted: itself, else the
// nearest lower rung of low, medium, high, xhigh, max, else "".
std::string fitted(const std::string& effort, const std::vector<std::string>& allowed);

// The process's own environment as a map.
std::map<std::string, std::string> processEnvironment();

}  // namespace korvessan::EditorPicks
