#pragma once

// The film window's main button while the Dailies room is shown.

#include "app/models/FilmValues.hpp"

#include <optional>

namespace korvessan {

class FilmModel;

// Always a button: the assembly before the first cut, new circles after it.
std::optional<PrimaryAction> dailiesPrimary(FilmModel& film);

}  // namespace korvessan
