/*
 * Hashes a seed string to one of a thousand steps and scales it to an angle, with no state, so
 * equal seeds give equal angles.
 */
#include "app/rooms/films/FilmMarkPoster.hpp"

#include <cstdint>
#include <numbers>

namespace korvessan::FilmMarkPoster {

double light(std::string_view seed) {
  // 64-bit FNV-1a over the seed's bytes.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : seed) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // Bucket 0 gives 1.1π and bucket 999 gives 1.9π.
  const double bucket = double(h % 1000);
  return ((bucket * 0.8) / 999 + 1.1) * std::numbers::pi;
}

}  // namespace korvessan::FilmMarkPoster
