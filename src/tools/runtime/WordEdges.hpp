#pragma once

// Tightening a transcript's word edges to the take's own sound. The sound
// analysis that measures where speech begins and ends is not part of this
// copy of Korvessan yet: until it is, `tighten` fails with what is missing,
// and every transcript keeps its word times as given.

#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <filesystem>
#include <functional>

namespace korvessan::WordEdges {

inline constexpr int64_t version = 1;

using Tightener = std::function<SourceTranscript(const SourceTranscript& transcript, const MediaAsset& asset,
                                                 const std::filesystem::path& audioFolder)>;

// The transcript with each word moved to its sound and `edges` set; throws
// when the take's sound cannot be read (or cannot be analysed here at all).
SourceTranscript tighten(const SourceTranscript& transcript, const MediaAsset& asset,
                         const std::filesystem::path& audioFolder);

// Puts another tightener in place (the sound subsystem, or a test); an empty
// function restores the default.
void setTightener(Tightener tightener);

}  // namespace korvessan::WordEdges
