#pragma once

// What the reducer and the operations may consult about the film beside the
// film document itself. Built by the store inside each edit transaction;
// never encoded.

#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/model/Transcript.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace korvessan {

struct EditContext {
  std::vector<SourceTranscript> transcripts;
  Dailies dailies;
  DirectingState state;
  std::optional<Latitude> turnoverLatitude;
  std::set<int64_t> noteNumbers;
  std::optional<std::filesystem::path> filmURL;
};

}  // namespace korvessan
