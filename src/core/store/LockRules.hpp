#pragma once

// The guard that keeps a whole-film change away from what the director has
// locked: the timing of a locked picture and the clips of locked scenes.

#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"

#include <string>

namespace korvessan {

struct Clip;
struct Project;

namespace LockRules {

// Throws "picture_locked" or "scene_locked" when `after` breaks a lock that
// `before` was under; reads only its arguments.
void check(const Project& before, const Project& after, const Dailies& dailies, const DirectingState& state);

// The clip's picture timing as one text: asset, start, source start and
// duration, speed and layer.
std::string timingKey(const Clip& clip);

}  // namespace LockRules
}  // namespace korvessan
