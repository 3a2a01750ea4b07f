/*
 * Defines the default constructor and a rest() that changes nothing.
 */
#include "app/models/Part.hpp"

namespace korvessan {

Part::Part() = default;

void Part::rest() {}

}  // namespace korvessan
