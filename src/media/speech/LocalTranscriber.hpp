#pragma once

// On-device transcription. English is heard by wav2vec2-base-960h, a speech
// model from the Hugging Face hub run on this computer's processor, which
// the first transcription fetches into the hub cache; where it can't be had,
// by pocketsphinx and its US English model. The decoded copy of a track is
// heard at 16 kHz mono, and every word the recogniser places becomes a
// timed word.

#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::LocalTranscriber {

// The provider every transcript of this engine names, whichever recogniser
// heard it: stored transcripts and their readers know the engine by it.
inline constexpr const char* providerName = "apple-speech-analyzer";
// Where nobody speaks, the model still names a character now and then (a
// gust of wind is "nn"), with less than even odds; the words of a voice it
// hears, even under music or traffic, score 0.6 and more. A word the model
// gives a lower score is left out.
inline constexpr double leastWordScore = 0.5;
// A word it is this sure of stays where the sound says no one speaks.
inline constexpr double sureWordScore = 0.8;

// The hub repository of the English model and the files it is heard from.
inline constexpr const char* englishModel = "facebook/wav2vec2-base-960h";
extern const std::vector<std::string> modelFiles;

// The folder of a language's model in the hub cache, or none.
std::optional<std::filesystem::path> installedModel(const std::string& language);
// The locale step: fetches the language's model into the hub cache when it
// isn't there. Throws "transcription_unavailable" for a language without
// one, "download_failed" and "cancelled".
std::filesystem::path installModel(const std::string& language, std::stop_token stop = {},
                                   const std::function<void(double)>& progress = {});

// The sentence that says the hub refused the language's model when it last
// asked, while the model isn't here; none otherwise.
std::optional<std::string> refusedModel(const std::string& language);

// {"provider", "available", "language", "installedLocales"}.
JSONValue availability(const std::string& language);

// The locale the engine hears for a language: "en-US" for any English, else none.
std::optional<std::string> supportedLocale(const std::string& language);
// ["en-US"] when the English model is in the hub cache or pocketsphinx's is here, else empty.
std::vector<std::string> installedLocales();

// Throws "transcription_unavailable" (before any decoding), "no_speech",
// "cancelled", or what decoding throws; a model that can't be fetched is
// heard by pocketsphinx instead, else its failure passes through. Where
// pocketsphinx heard the take for a model that couldn't be had, `why` (when
// given) gets the sentence that says so, as the log does.
// What the engine is doing, for `progress`, with its share done from 0 to 1.
enum class Step { downloading, hearing };
using Progress = std::function<void(Step, double)>;
SourceTranscript transcribe(const MediaAsset& asset, int32_t trackID, const std::string& language,
                            const std::filesystem::path& directory, std::stop_token stop = {},
                            const Progress& progress = {}, std::optional<std::string>* why = nullptr);

// Frees the decoders kept between takes; the next take makes a new one.
void releaseDecoders();

// One recognised run of text over [start, end) seconds, shared out evenly
// over its words and clamped to `duration`, appended to `words`.
void collect(const std::string& text, double start, double end, const MediaTime& duration,
             std::vector<TranscriptWord>& words);

}  // namespace korvessan::LocalTranscriber
