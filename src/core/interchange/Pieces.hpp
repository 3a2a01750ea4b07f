#pragma once

// A cut laid out as the pieces another editing application places: the
// stretches of picture no render covers, sound that travels on its own, the
// sound clips, and one piece per render.

#include "core/interchange/Plan.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::Interchange {

struct Piece {
  Clip clip;  // already holding the piece's own start and source range
  bool picture = false;
  bool sound = false;
  std::optional<Render> render;
  std::optional<ClipTransition> dissolve;  // the dissolve into it, on its first piece
  std::string group;                       // "V1", "A2", "V3 sound", …
  int64_t order = 0;
};

std::vector<Piece> pieces(const Project& project, const Sequence& sequence, const std::vector<Render>& renders);

// The clip with its sound lead and tail kept inside its media.
Clip fitted(const Clip& clip, const MediaAsset* asset);

}  // namespace korvessan::Interchange
