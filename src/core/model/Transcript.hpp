#pragma once

// Word-timed transcripts: the words heard in one sound stream of an asset,
// and those words as they fall in a cut.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// One recognised word and where it is heard, in the asset's own time.
struct TranscriptWord {
  std::string id;    // "word-" and a lowercased UUID from the on-device engine
  std::string text;  // may carry punctuation
  MediaRange range;

  friend bool operator==(const TranscriptWord&, const TranscriptWord&) = default;
};

// Every word of one audio stream of one asset.
struct SourceTranscript {
  std::string assetID;
  int32_t audioTrackID = 0;
  std::string language;  // "en-US"
  std::string provider;  // "apple-speech-analyzer", "mlx-whisper:<model>", or an importer's
  std::vector<TranscriptWord> words;
  std::optional<double> selectedAt;  // when last stored as the one to use
  std::optional<int64_t> edges;      // word-edge tightening version the times went through

  static constexpr int64_t currentEdges = 1;

  SourceTranscript() = default;
  SourceTranscript(std::string assetID_, int32_t audioTrackID_, std::string language_, std::string provider_,
                   std::vector<TranscriptWord> words_)
      : assetID(std::move(assetID_)),
        audioTrackID(audioTrackID_),
        language(std::move(language_)),
        provider(std::move(provider_)),
        words(std::move(words_)) {}

  // Whether the recogniser seems to have repeated itself: some 60 consecutive
  // words (windows starting every 10 words) use at most 17 different words.
  bool looksLooped() const;

  friend bool operator==(const SourceTranscript&, const SourceTranscript&) = default;
};

// A source word heard through one clip, at sequence time (only the part the
// clip plays).
struct TimelineWord {
  std::string id;  // clip id, ":" and the source word's id
  std::string sourceWordID;
  std::string clipID;
  std::string assetID;
  std::string text;
  MediaRange range;

  friend bool operator==(const TimelineWord&, const TimelineWord&) = default;
};

void toJSON(JSONValue& out, const TranscriptWord& w);
void fromJSON(const JsonIn& in, TranscriptWord& w);
void feed(HashFeed& h, const TranscriptWord& w);
void toJSON(JSONValue& out, const SourceTranscript& t);
void fromJSON(const JsonIn& in, SourceTranscript& t);
void feed(HashFeed& h, const SourceTranscript& t);
void toJSON(JSONValue& out, const TimelineWord& w);
void fromJSON(const JsonIn& in, TimelineWord& w);
void feed(HashFeed& h, const TimelineWord& w);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::TranscriptWord);
KORVESSAN_STD_HASH(korvessan::SourceTranscript);
KORVESSAN_STD_HASH(korvessan::TimelineWord);
