#pragma once

// One sync pass over a film's takes: each take's sound curve (cached by the
// file's recorded identity and muting), every pair of takes with a curve
// compared once (cached by the two curve keys), pairs recorded hours apart
// passed over, and the matches grouped and saved as the film's sync groups.
// Runs on its caller's thread and stops at the next check once the calling
// job is cancelled.

#include "core/json/Coding.hpp"
#include "core/model/MediaAsset.hpp"
#include "media/sound/SoundSync.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

namespace SyncPass {

// The cached outcome of one pair in cache order: all three values for a
// match, none for a pair that did not match or was passed over by date.
struct PairResult {
  std::optional<double> offset;
  std::optional<double> match;
  std::optional<double> overlap;

  bool isMatch() const { return offset && match && overlap; }
  bool operator==(const PairResult&) const = default;
};

// Absent values are left out; a missing or null key reads as no value.
void toJSON(JSONValue& out, const PairResult& r);
void fromJSON(const JsonIn& in, PairResult& r);

// The digest of "path:size:modifiedAt:muted ids:sync-v1".
std::string curveKey(const MediaAsset& take);

// The take's curve from "<cache>/<curve key>.json" when that file reads,
// else made from the sound and written there; none without usable sound.
std::optional<SoundSync::Curve> curve(const MediaAsset& take, const std::filesystem::path& cache);

// A closed range of seconds since 1970 in which the take may have been
// recorded: the file's birth and modification times, widened by the take's
// length and six hours. None when the file's times cannot be read.
struct Window {
  double lower = 0;
  double upper = 0;

  bool meets(const Window& other) const { return !(other.upper < lower || upper < other.lower); }
};
std::optional<Window> recordingWindow(const MediaAsset& take);

// "In sync by sound: A001 +0.000 s (1.0), B003 -2.417 s (0.91); sound from
// A001", each take named by its name among `takes` (its id when absent).
std::string logLine(const SyncGroup& group, const std::vector<MediaAsset>& takes);

// The pass: {"syncGroups", "compared", "skippedByDate"}. The takes come in
// the film's order, which orders the pairs.
JSONValue run(ProjectStore& store, const std::vector<MediaAsset>& takes, const std::filesystem::path& cache);

// Writes a cache file whole: a hidden temporary sibling renamed over the old
// one, so a reader sees the old file or the new one. Failures are ignored.
void replaceCacheFile(const std::filesystem::path& file, const std::string& text);

}  // namespace SyncPass
}  // namespace korvessan
