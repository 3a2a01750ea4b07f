#pragma once

// Fitting a song to a length of cut by its bars: whole where it can be, else
// jumping from the start of one bar to the start of an alike one, at most
// twice, perhaps starting at a later bar, trimming the ring-out and the
// lead-in, and fading the end when nothing cleaner reaches the length.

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

  double length() const;
  bool operator==(const MusicPlan&) const = default;
};

void toJSON(JSONValue& out, const MusicPlan& v);
void fromJSON(const JsonIn& in, MusicPlan& v);

namespace MusicFitting {

inline constexpr double crossfade = 0.01;
// Every cut lands this much before its bar line.
inline constexpr double early = 0.002;

// From the end of bar index `x` into bar index `y` (0-based bar starts).
struct Join {
  int64_t x = 0;
  int64_t y = 0;
  double cost = 0;
  bool operator==(const Join&) const = default;
};

struct Candidate {
  double start = 0;
  std::optional<int64_t> startBar;
  std::vector<Join> joins;
  double tail = 0;
  double cost = 0;
  std::vector<std::string> warnings;
};

// Every join between bars at least two apart, x rising, then y rising.
std::vector<Join> joinTable(const MusicMaterial& material);

// Pieces that last `length` seconds; `song` names the song in the texts.
// Throws "bad_argument" for a length not above 0 or one the bars can't make,
// "no_beat" when the song has too few bars or its measures don't match them.
MusicPlan plan(const MusicMaterial& material, double length, const std::string& song);

}  // namespace MusicFitting

}  // namespace korvessan
