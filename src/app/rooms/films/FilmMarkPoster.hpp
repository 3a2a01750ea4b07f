#pragma once

#include <string_view>

namespace korvessan::FilmMarkPoster {

// The angle, in radians between 1.1π and 1.9π, of the light on a film's
// placeholder mark: the same film always gets the same light.
double light(std::string_view seed);

}  // namespace korvessan::FilmMarkPoster
