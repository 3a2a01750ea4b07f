#pragma once

// Fitting a song to a length of cut by joining it from the start of one bar
// to the start of another that sounds alike: out to shorten it, back to
// lengthen it, once or twice.

#include "core/edit/EditResult.hpp"
#include "core/extensions/MusicMaterial.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct MusicPlan {
  std::vector<SecondsRange> pieces;  // stretches of the song, played one after another
  double crossfade = 0.01;
  std::optional<double> fadeIn;   // on the first piece
  std::optional<double> fadeOut;  // on the last piece
  std::string said;
  std::vector<std::string> joins;
  std::vector<std::string> warnings;

  bool operator==(const MusicPlan&) const = default;
};

namespace MusicFitting {

// The bar starts of the material's grid, in song seconds, inside the song.
std::vector<double> barStarts(const MusicMaterial& material);

// Pieces that last `length` seconds; `song` names the song in the texts.
// Throws "bad_argument" for a length not above 0 or one the bars can't make,
// "no_beat" when the song has too few bars.
MusicPlan plan(const MusicMaterial& material, double length, const std::string& song);

}  // namespace MusicFitting

}  // namespace korvessan
