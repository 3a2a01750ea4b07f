#pragma once

// What fitting a song to a length of cut knows of the song. The edit tool
// measures it; the reducer only carries it to the music operation.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/BeatGrid.hpp"

#include <vector>

namespace korvessan {

struct MusicMaterial {
  BeatGrid grid;
  double seconds = 0;
  // One feature vector per bar; only the angles between them matter.
  std::vector<std::vector<float>> bars;
  std::vector<float> levels;  // one per bar
  double lastHit = 0;
  bool operator==(const MusicMaterial&) const = default;
};

void toJSON(JSONValue& out, const MusicMaterial& v);
void fromJSON(const JsonIn& in, MusicMaterial& v);
void feed(HashFeed& h, const MusicMaterial& v);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::MusicMaterial);
