#pragma once

// Keys the editor gives in seconds of the cut, as the sound operations store
// them.

#include "core/model/Clip.hpp"

#include <algorithm>
#include <vector>

namespace korvessan::soundkeys {

// In the clip's source seconds when a clip is given (s + speed × (t − start)),
// sorted by time, equal times in the order given.
inline std::vector<Keyframe> stored(std::vector<Keyframe> keys, const Clip* clip) {
  if (clip) {
    double c = clip->start.seconds();
    double s = clip->sourceRange.start.seconds();
    for (Keyframe& k : keys) k.t = s + clip->speed * (k.t - c);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.t < b.t; });
  return keys;
}

}  // namespace korvessan::soundkeys
