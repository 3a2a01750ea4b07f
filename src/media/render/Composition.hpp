#pragma once

// Sources laid out on a cut's time line, in exact rational time: tracks made
// of segments, each a stretch of the time line showing a stretch of one file
// (scaled when the two lengths differ) or nothing. Insertion shifts what
// follows; scaling stretches a range and shifts what follows.

#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace korvessan {

struct CompositionSegment {
  MediaRange target;                 // on the cut's time line
  std::optional<MediaRange> source;  // in the file's time; absent: empty
};

enum class MediaKind { video, audio };

struct CompositionTrack {
  int32_t trackID = 0;
  MediaKind kind = MediaKind::video;
  std::filesystem::path file;  // the file every non-empty segment reads
  int stream = -1;             // the file's stream index
  std::vector<CompositionSegment> segments;

  MediaTime end() const;
  // Lays `source` of the file at `at`, shifting what lies at or after `at`;
  // a gap before `at` becomes an empty segment.
  void insert(const MediaRange& source, const MediaTime& at);
  void insertEmpty(const MediaRange& range);
  // Stretches what lies in `range` to last `duration`, shifting what follows.
  void scale(const MediaRange& range, const MediaTime& duration);
  // The segment playing at `t`, or none.
  const CompositionSegment* segmentAt(const MediaTime& t) const;
  // The file time shown at cut time `t`, or none in a gap or an empty segment.
  std::optional<MediaTime> sourceTime(const MediaTime& t) const;

private:
  void splitAt(const MediaTime& t);
};

class Composition {
public:
  CompositionTrack& addTrack(MediaKind kind, const std::filesystem::path& file, int stream);
  const std::vector<CompositionTrack>& tracks() const { return tracks_; }
  std::vector<CompositionTrack>& tracks() { return tracks_; }
  const CompositionTrack* track(int32_t trackID) const;
  // The latest end of any track; zero without tracks.
  MediaTime duration() const;
  void insertEmpty(const MediaRange& range);

private:
  std::vector<CompositionTrack> tracks_;
  int32_t nextID_ = 1;
};

// a × num ÷ den at num's timescale, rounded half away from zero; the invalid
// time when it cannot be held.
MediaTime mulRatio(const MediaTime& a, const MediaTime& num, const MediaTime& den);

}  // namespace korvessan

namespace korvessan {

// A time as an exact fraction (num ÷ den, den > 0), for comparisons that
// admit no rounding.
struct ExactTime {
  __int128 num = 0;
  __int128 den = 1;
};

// The file time shown at cut time `t` within `segment`, exactly; none when
// the segment is empty or the fraction cannot be held.
std::optional<ExactTime> exactSourceTime(const CompositionSegment& segment, const MediaTime& t);

}  // namespace korvessan
