#pragma once

// What fitting a song to a length of cut knows of the song. The edit tool
// measures it; the reducer only carries it to the music operation.

#include "core/json/Coding.hpp"

#include <vector>

namespace korvessan {

struct MusicMaterial {
  JSONValue grid;  // the beat grid, as the music analysis wrote it
  double seconds = 0;
  std::vector<std::vector<float>> bars;
  std::vector<float> levels;
  double lastHit = 0;
  bool operator==(const MusicMaterial&) const = default;
};

void toJSON(JSONValue& out, const MusicMaterial& v);
void fromJSON(const JsonIn& in, MusicMaterial& v);

}  // namespace korvessan
