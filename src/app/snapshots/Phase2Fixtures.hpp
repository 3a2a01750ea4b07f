#pragma once

// The later views' scene sets gathered into one, which the registry merges
// last: editor runs, the footage index, looks, graphics, made media, and
// styles and the library. It holds no scene of its own.

#include "app/fixtures/SnapshotScene.hpp"

namespace korvessan::Phase2Fixtures {

// Read anew on every call; a name given by two sets keeps the first set's builder.
SceneFrames frames();

}  // namespace korvessan::Phase2Fixtures
