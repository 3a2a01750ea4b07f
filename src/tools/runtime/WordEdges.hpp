#pragma once

// The tool runtime's way to tighten a transcript's word edges: the sound
// analysis of media/sound, run under the current call's cancellation. Tests
// may put another tightener in its place.

#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"
#include "media/sound/WordEdges.hpp"

#include <filesystem>
#include <functional>

namespace korvessan::WordEdges {

using Tightener = std::function<SourceTranscript(const SourceTranscript& transcript, const MediaAsset& asset,
                                                 const std::filesystem::path& audioFolder)>;

// The transcript with each word moved to its sound and `edges` set; throws
// when the take's sound cannot be read.
SourceTranscript tighten(const SourceTranscript& transcript, const MediaAsset& asset,
                         const std::filesystem::path& audioFolder);

// Puts another tightener in place (a test); an empty function restores the sound analysis.
void setTightener(Tightener tightener);

}  // namespace korvessan::WordEdges
