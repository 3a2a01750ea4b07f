#pragma once

// One cut as the editor reads it: a compact text outline (a row per clip with
// the ids edits refer to) and the same cut as an OpenTimelineIO document.
// Pure value code; never fails.

#include "core/assets/Looks.hpp"
#include "core/directing/Dailies.hpp"
#include "core/json/Json.hpp"
#include "core/model/MediaTime.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/model/Sequence.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::TimelineExport {

struct Input {
  const Project& project;
  const Sequence& sequence;
  std::string cutName;
  const Dailies& dailies;
  const std::vector<ReviewComment>& notes;
  std::optional<LookContext> looks;
  // Only the items overlapping it, when given (cut time).
  std::optional<MediaRange> range;
};

struct TimelineDocument {
  JSONValue otio;
  std::string outline;
};

TimelineDocument document(const Input& input);

}  // namespace korvessan::TimelineExport
