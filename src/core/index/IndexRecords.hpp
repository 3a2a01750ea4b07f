#pragma once

// The footage index's records: a take's shots, sounds, screen text, search
// rows and the record of how far looking at it has come, with their stored
// JSON form and the small rules that belong to them.

#include "core/index/IndexState.hpp"
#include "core/json/Coding.hpp"
#include "core/store/SharedSettings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct MediaAsset;
struct SourceTranscript;

// What a describer saw in one shot.
struct ShotLook {
  std::string description;
  std::optional<std::string> size;
  std::optional<std::string> movement;
  std::vector<std::string> people;
  std::optional<std::string> setting;
  std::vector<std::string> flags;
  bool operator==(const ShotLook&) const = default;

  // The words a stored look keeps; the order decides ties.
  static constexpr std::array<std::string_view, 4> sizes{"wide", "medium", "close", "insert"};
  static constexpr std::array<std::string_view, 6> movements{"static", "pan", "tilt", "push", "pull", "handheld"};
  static constexpr std::array<std::string_view, 4> flagValues{"soft", "shaky", "overexposed", "underexposed"};
  static constexpr size_t maxWords = 18;
  static constexpr size_t maxPeople = 6;
  // The look as it may be stored, or none when the description has no word.
  static std::optional<ShotLook> validated(const ShotLook& look);
  // The shape a model is asked to answer in.
  static JSONValue jsonSchema();
};

struct Shot {
  std::string id;  // "shot-" and a lower-case UUID
  std::string assetID;
  int64_t number = 0;  // from 1 within its take
  double start = 0;    // seconds in the take
  double end = 0;
  std::vector<std::string> keyframes;  // image file paths
  std::optional<ShotLook> look;
  std::optional<std::string> engine;
  double duration() const { return end - start; }
  double middle() const { return (start + end) * 0.5; }
  bool operator==(const Shot&) const = default;
};

enum class SoundKind { speech, laughter, music, applause, wind, traffic, silence };

template <>
struct EnumNames<SoundKind> {
  static constexpr std::pair<SoundKind, std::string_view> names[] = {
      {SoundKind::speech, "speech"},     {SoundKind::laughter, "laughter"}, {SoundKind::music, "music"},
      {SoundKind::applause, "applause"}, {SoundKind::wind, "wind"},         {SoundKind::traffic, "traffic"},
      {SoundKind::silence, "silence"}};
};

// Every sound kind, in the order above.
inline constexpr std::array<SoundKind, 7> soundKinds = {SoundKind::speech,   SoundKind::laughter, SoundKind::music,
                                                        SoundKind::applause, SoundKind::wind,     SoundKind::traffic,
                                                        SoundKind::silence};

// A stretch of one kind of sound in a take.
struct IndexSound {
  std::string assetID;
  double start = 0;
  double end = 0;
  SoundKind kind = SoundKind::speech;
  std::string label;
  double confidence = 0;
  bool operator==(const IndexSound&) const = default;
};

// Text that stood on screen during a stretch of one shot.
struct ScreenText {
  std::string assetID;
  std::string shotID;
  double start = 0;
  double end = 0;
  std::vector<std::string> lines;  // top to bottom

  std::string text() const;  // the lines, one a line
  // The lines cut to at most `words` space-separated words, joined by " · ".
  std::string gist(size_t words) const;
  // Of many stretches: the longest first, each line kept once whatever its case.
  static std::string gist(std::vector<ScreenText> items, size_t words);
  bool operator==(const ScreenText&) const = default;
};

// One searchable text of a shot; kept in table columns, not as JSON.
struct IndexSearchRow {
  enum class Kind { picture, words, screen };
  std::string shotID;
  std::string assetID;
  Kind kind = Kind::picture;
  std::string text;
  double start = 0;
  std::optional<std::vector<float>> vector;
  bool operator==(const IndexSearchRow&) const = default;
};

std::string_view kindText(IndexSearchRow::Kind kind);
// Any text but "words" and "screen" reads as a picture row.
IndexSearchRow::Kind searchKindOf(std::string_view text);

// The record of one take's index.
struct TakeIndex {
  std::string assetID;
  IndexState state = IndexState::waiting;
  std::optional<std::string> step;
  std::string fingerprint;
  int64_t shotCount = 0;
  int64_t described = 0;
  std::optional<std::string> contactSheet;
  std::vector<double> sheetTimes;
  std::vector<float> loudness;  // dBFS a second, never below −90
  std::optional<std::string> engine;
  std::optional<std::string> describeSkipped;
  std::optional<std::string> error;
  std::optional<double> spend;
  std::optional<std::string> wordsFingerprint;
  bool firstPassDone = false;
  std::optional<std::string> triedEngine;
  std::optional<int64_t> screenTextVersion;
  double updatedAt = 0;  // seconds since 1970

  TakeIndex() = default;
  TakeIndex(std::string assetID_, IndexState state_, std::string fingerprint_, double updatedAt_)
      : assetID(std::move(assetID_)), state(state_), fingerprint(std::move(fingerprint_)), updatedAt(updatedAt_) {}

  // The fingerprints are named apart from the fields that keep them.
  // "<path>|<fileSize>|<modifiedAt>": another value means the file changed.
  static std::string fingerprintOf(const MediaAsset& asset);
  // Names the transcript a take's word rows are built from; empty for none.
  static std::string wordsFingerprintOf(const std::vector<SourceTranscript>& transcripts);
  bool needsDescriptions(const std::optional<std::string>& engine) const;
  bool operator==(const TakeIndex&) const = default;
};

// The transcript word rows and lines are made from: the latest selected,
// then the one with more words, then the first.
const SourceTranscript* chosenTranscript(const std::vector<SourceTranscript>& transcripts);

// The shortest text that reads back as the same double, whole numbers with ".0".
std::string decimalText(double value);

namespace SourceTimecode {
// "mm:ss:ff" below an hour, "h:mm:ss:ff" from one; "--:--:--" when not finite or 100 hours or more.
std::string format(double seconds, double fps);
// The two formats joined by an en dash.
std::string range(double start, double end, double fps);
}  // namespace SourceTimecode

// A stretch of the cut that was watched through the watch tool: seconds on
// the cut, and when (seconds since 1970).
struct WatchedRange {
  int64_t revision = 0;  // the cut's revision when watched
  double start = 0;
  double end = 0;
  double at = 0;
  bool operator==(const WatchedRange&) const = default;
};

void toJSON(JSONValue& out, const ShotLook& v);
void fromJSON(const JsonIn& in, ShotLook& v);
void toJSON(JSONValue& out, const Shot& v);
void fromJSON(const JsonIn& in, Shot& v);
void toJSON(JSONValue& out, const IndexSound& v);
void fromJSON(const JsonIn& in, IndexSound& v);
void toJSON(JSONValue& out, const ScreenText& v);
void fromJSON(const JsonIn& in, ScreenText& v);
void toJSON(JSONValue& out, const TakeIndex& v);
void fromJSON(const JsonIn& in, TakeIndex& v);
void toJSON(JSONValue& out, const WatchedRange& v);
void fromJSON(const JsonIn& in, WatchedRange& v);

}  // namespace korvessan
