#pragma once

// Where locked scenes of the dailies sit in a cut, and the test that an edit
// left each of them as it was, apart from moving it whole along the timeline.

#include "core/directing/Dailies.hpp"
#include "core/model/Project.hpp"
#include "core/model/Sequence.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

struct LockedScene {
  int64_t number = 0;
  std::string title;
  std::optional<double> start;  // seconds in the cut, to 0.0001; absent when not in the cut
  std::optional<double> end;

  // "Scene 4 Kitchen (0:12–0:47)" or "Scene 9 Roof, not in the cut".
  std::string line() const;
  bool operator==(const LockedScene&) const = default;
};

void toJSON(JSONValue& out, const LockedScene& v);
void fromJSON(const JsonIn& in, LockedScene& v);

namespace SceneLocks {

// In-cut scenes by start, then those not in the cut by number.
std::vector<LockedScene> inCut(const Sequence& sequence, const Dailies& dailies);

// The asset ids of the takes of every locked scene.
std::set<std::string> lockedAssetIDs(const Dailies& dailies);

// Refuses ("scene_locked") an edit of `before` into `after` that recut a locked scene.
// `windowsKept` says the caller found every clip and track the windows read unchanged.
void check(const Sequence& before, const Sequence& after, const Project& beforeFilm, const Project& afterFilm,
           const Dailies& dailies, bool pictureLocked, bool windowsKept = false);

}  // namespace SceneLocks

namespace TimelineLocks {

struct Span {
  double start = 0;
  double end = 0;
  std::vector<std::string> clipIDs;
  std::optional<std::string> assetID;
  bool operator==(const Span&) const = default;
};

// Stretches of layer 0 covered by clips of the given assets, touching clips joined.
std::vector<Span> spans(const Sequence& sequence, const std::set<std::string>& assetIDs);

// The clip with its finishing fields (place, grade, sound settings, gain, fades, sync) reset.
Clip cut(const Clip& clip);

}  // namespace TimelineLocks

}  // namespace korvessan
