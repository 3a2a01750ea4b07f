#pragma once

// A note pinned to the source material it was written on, and that material
// found again in later cuts. Pure functions over film values.

#include "core/model/NoteAnchor.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"

#include <optional>
#include <vector>

namespace korvessan::ReviewAnchoring {

// The clips a note touches: over its stretch, at its moment (one frame), or
// the whole cut when it has neither; in clip order.
std::vector<SourceAnchor> anchors(const Project& project, const Sequence& sequence,
                                  const std::optional<MediaRange>& range, const std::optional<MediaTime>& time);

// Where an anchor's material plays in a sequence.
AnchorProjection project(const SourceAnchor& anchor, const Sequence& sequence);

// Where a note's marker goes in a sequence of a given revision, in seconds.
std::optional<double> markerTime(const ReviewComment& note, const Sequence& sequence, int64_t revision);

}  // namespace korvessan::ReviewAnchoring
