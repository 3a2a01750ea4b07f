#pragma once

// A take's sound, decoded once per recorded file state into a cached copy
// that every measure and transcript reads: 32-bit float at 48 kHz, mono or
// stereo, as a CAF file whose frame n is the sound at n / 48000 s of the
// take. Built on the copy: processed sound, track measures and level series.
//
// Every operation runs on its caller's thread and stops with "cancelled"
// soon after `stop` is requested.

#include "core/json/Json.hpp"
#include "core/model/AudioSettings.hpp"
#include "core/model/MediaAsset.hpp"
#include "media/sound/Levels.hpp"

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

namespace korvessan::AudioProcessor {

inline constexpr int rate = 48000;

// The cached copy of one audio track, decoded when missing. Throws
// "audio_track_not_found", "audio_decode_failed", "source_changed",
// "media_stalled", "cancelled", or the file system's error.
std::filesystem::path extract(const MediaAsset& asset, int32_t trackID, const std::filesystem::path& directory,
                              std::stop_token stop = {});

// The cache key text of a track and the copy's file name.
std::string keyText(const MediaAsset& asset, int32_t trackID);
std::string cacheName(const MediaAsset& asset, int32_t trackID);

// A recorded number as cache keys write it: the shortest decimal that reads
// back to the same double, in plain notation, with ".0" for whole numbers.
std::string decimalKey(double value);

// Lowercase hexadecimal SHA-256.
std::string digest(std::string_view bytes);

// Moves a finished temporary file to its cache name unless another writer
// got there first, in which case ours is dropped without an error.
void install(const std::filesystem::path& temp, const std::filesystem::path& at);

// A temporary name beside the cache files: a new upper-case UUID and ".caf".
std::filesystem::path temporaryFile(const std::filesystem::path& directory);

// The track through the clip's corrective effects, rendered once into its own
// cached file; the decoded copy itself when no effect is active.
std::filesystem::path processed(const MediaAsset& asset, int32_t trackID, const AudioEffects& effects,
                                const std::filesystem::path& directory, std::stop_token stop = {});

// {"assetID", "audioTrackID", "samplePeakDBFS", "rmsDBFS", "waveformPeaks", "note"}.
JSONValue measure(const MediaAsset& asset, int32_t trackID, const std::filesystem::path& directory,
                  std::stop_token stop = {});

// Peak and RMS of the track every `every` seconds from `start` to `end`
// (cut to the take's length). Throws "invalid_range" for a stretch outside it.
Levels levels(const MediaAsset& asset, int32_t trackID, double start, double end, double every,
              const std::filesystem::path& directory, std::stop_token stop = {});

}  // namespace korvessan::AudioProcessor
