#pragma once

// The director's default latitude ("defaultLatitude") and how a change of it
// reaches the open film.

#include "core/directing/DirectingState.hpp"

namespace korvessan {

class FilmModel;

namespace LatitudeSetting {

// "exact" and "free" as written; anything else reads as faithful.
Latitude current();
// Always writes the preference; then, for a film whose latitude differs,
// stores the new one with its "Freedom: …" summary and refreshes the film.
// A store that refuses shows on the film's error line; nothing throws.
void set(Latitude latitude, FilmModel* film);

}  // namespace LatitudeSetting
}  // namespace korvessan
