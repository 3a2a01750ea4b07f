#pragma once

// Puts another version of a stretch into the cut. Given three versions of
// one sequence (the current one, the option in the cut, the option picked),
// the story clips cut each into units; the run of units where the two
// options differ is found, the same run is found unchanged in the current
// cut, and the picked option's run takes its place, later units moving by
// the change of length. Beds (clips on tracks that run across story cuts,
// such as music) stay unless the option changed them. Pure functions on
// values: nothing read, written or kept.

#include "core/model/Sequence.hpp"

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

struct OptionSwap {
  // One story clip with the clips on other tracks, beds aside, that start
  // with it or before the next story clip (those before the first story
  // clip go with the first).
  struct Unit {
    Clip story;
    std::vector<Clip> over;
  };

  struct Result {
    Sequence sequence;
    MediaTime at;        // where the swapped stretch starts, before and after
    MediaTime removed;   // the length taken out
    MediaTime inserted;  // the length put in
  };

  // Half-open index range into a list of units.
  using Span = std::pair<size_t, size_t>;
  using Tracks = std::optional<std::map<std::string, TrackSettings>>;

  // None when the options are alike and their beds the same. "option_moved"
  // when the current cut no longer holds the stretch as the option left it.
  static std::optional<Result> swap(const Sequence& current, const Sequence& from, const Sequence& to);

  // The tracks, story track aside, on which some clip runs across a story
  // cut of its own sequence by more than a millisecond at both ends.
  static std::set<std::string> bedTracks(std::initializer_list<const Sequence*> sequences);
  static std::vector<Unit> units(const Sequence& sequence, const std::set<std::string>& beds);
  // The smallest runs, in `a` and in `b`, outside which the units are alike.
  static std::optional<std::pair<Span, Span>> window(const std::vector<Unit>& a, const std::vector<Unit>& b);
  static std::pair<MediaTime, MediaTime> bounds(const std::vector<Unit>& units, Span span);
  // The bed clips in plain form from time zero, in plain order.
  static std::vector<Clip> plain(const Sequence& sequence, const std::set<std::string>& beds);
  // Clips as they compare: no ids, times as whole milliseconds from `origin`.
  static std::vector<Clip> plain(const std::vector<Clip>& clips, const MediaTime& origin);
  // Keyframe times rounded to milliseconds, for comparing.
  static Tracks rounded(const Tracks& tracks);
};

}  // namespace korvessan
