#pragma once

// Moves each word of a transcript onto the sound of the word: the track's
// level every 10 ms, a loudness threshold from the whole track, and each long
// enough word shrunk to its last loud stretch with a little margin. Words
// never grow; the transcript is marked as checked with `version`.

#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace korvessan::WordEdges {

inline constexpr int64_t version = 1;
inline constexpr double every = 0.01;

// The transcript with tightened words, clamped to the take, and `edges` set.
// Throws when the take's sound cannot be read, or "cancelled".
SourceTranscript tighten(const SourceTranscript& transcript, const MediaAsset& asset,
                         const std::filesystem::path& directory, std::stop_token stop);

// The level in dB of every 10 ms window of one track, floored at -120.
std::vector<double> level(const MediaAsset& asset, int32_t trackID, const std::filesystem::path& directory,
                          std::stop_token stop = {});

// The loudness threshold of a level series; none for under 0.6 s of sound or
// too little contrast.
std::optional<double> threshold(const std::vector<double>& levels);

// The words with edges moved onto the level series (windows of `window` s).
std::vector<TranscriptWord> tighten(std::vector<TranscriptWord> words, const std::vector<double>& rms, double window);

}  // namespace korvessan::WordEdges
