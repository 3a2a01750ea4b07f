#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/AudioSettings.hpp"
#include "core/model/Clip.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

// Settings of one track ("V2", "A1"); a track without an entry behaves like
// one whose every field is absent.
struct TrackSettings {
  std::optional<std::vector<ClipEffect>> effects;
  std::optional<bool> aboveLook;
  std::optional<double> gainDB;
  std::optional<std::vector<Keyframe>> gainKeys;  // t in seconds of the cut, v in dB
  std::optional<DuckSettings> ducked;

  // Says nothing: every field absent, or an empty list. A present value that
  // changes nothing (aboveLook false, gainDB 0) still says something.
  bool isEmpty() const;

  friend bool operator==(const TrackSettings&, const TrackSettings&) = default;
};

// A stretch of the cut laid out with one layout (seconds of the cut).
struct LayoutSpan {
  double start = 0;
  double end = 0;
  FrameLayout layout;
  bool byDirector = false;

  bool operator==(const LayoutSpan&) const = default;
};

// One cut of the film.
struct Sequence {
  std::string id;
  std::string name;
  int64_t width = 0;
  int64_t height = 0;
  FrameRate frameRate;
  std::vector<Clip> clips;  // every clip of every track
  std::optional<std::map<std::string, TrackSettings>> tracks;
  std::optional<double> mixGainDB;  // absent: 0 dB

  Sequence() = default;
  Sequence(std::string id, std::string name, int64_t width, int64_t height, FrameRate frameRate,
           std::vector<Clip> clips);

  // Where the last clip ends, measured from time zero.
  MediaTime duration() const;
  TrackSettings track(std::string_view name) const;
  // The lowest layer of a video clip with an asset; 0 (V1) when there is none.
  int64_t storyLayer() const;
  // Where the cut is laid out: the laid-out clips by start, one span while
  // the layout stays the same and the clips meet.
  std::vector<LayoutSpan> layoutSpans() const;
  // The layout of the first laid-out clip, in clip order, playing at `t` seconds.
  std::optional<FrameLayout> layout(double t) const;

  friend bool operator==(const Sequence&, const Sequence&) = default;
};

void toJSON(JSONValue& out, const TrackSettings& t);
void fromJSON(const JsonIn& in, TrackSettings& t);
void feed(HashFeed& h, const TrackSettings& t);
void toJSON(JSONValue& out, const Sequence& s);
void fromJSON(const JsonIn& in, Sequence& s);
void feed(HashFeed& h, const Sequence& s);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::TrackSettings);
KORVESSAN_STD_HASH(korvessan::Sequence);
