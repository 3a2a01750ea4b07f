#pragma once

// On-device transcription with pocketsphinx and its US English model. The
// decoded copy of a track is heard at 16 kHz mono; utterances end where the
// recogniser hears silence, and every word it places becomes a timed word.

#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::LocalTranscriber {

inline constexpr const char* providerName = "pocketsphinx-en-us";

// {"provider", "available", "language", "installedLocales"}.
JSONValue availability(const std::string& language);

// The locale the engine hears for a language: "en-US" for any English, else none.
std::optional<std::string> supportedLocale(const std::string& language);
// ["en-US"] when the English model's files are here, else empty.
std::vector<std::string> installedLocales();

// Throws "transcription_unavailable" (before any decoding), "no_speech",
// "cancelled", or what decoding throws.
SourceTranscript transcribe(const MediaAsset& asset, int32_t trackID, const std::string& language,
                            const std::filesystem::path& directory, std::stop_token stop = {});

// Frees the decoders kept between takes; the next take makes a new one.
void releaseDecoders();

// One recognised run of text over [start, end) seconds, shared out evenly
// over its words and clamped to `duration`, appended to `words`.
void collect(const std::string& text, double start, double end, const MediaTime& duration,
             std::vector<TranscriptWord>& words);

}  // namespace korvessan::LocalTranscriber
