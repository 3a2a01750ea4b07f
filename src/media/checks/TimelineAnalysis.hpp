#pragma once

// Measurements of a cut made from its clips' own sound and pictures.

#include "core/model/MediaTime.hpp"
#include "core/model/Project.hpp"
#include "core/model/Sequence.hpp"

#include <filesystem>
#include <stop_token>
#include <vector>

namespace korvessan::TimelineAnalysis {

// The stretches of at least 60 ms inside `range` (cut time) where the story's
// own sound is quiet, clip by clip in the sequence's order: each clip's sound
// measured every 20 ms against a threshold 8 dB over its quietest tenth, held
// within -60…-30 dB. Decoded sound is cached in `cacheDirectory`/Audio.
std::vector<MediaRange> quietRanges(const Project& project, const Sequence& sequence, const MediaRange& range,
                                    const std::filesystem::path& cacheDirectory, std::stop_token stop = {});

}  // namespace korvessan::TimelineAnalysis
