#pragma once

// The film window's one main button: the dispatch asks each room's own rules,
// so it stands above the rooms.

#include "app/models/FilmValues.hpp"

#include <optional>

namespace korvessan {

class FilmModel;

namespace PrimaryActions {

// The editor's own button first, then onboarding, the assembly waiting to
// be screened, then the room's; none for no button.
std::optional<PrimaryAction> primary(FilmModel& film);

}  // namespace PrimaryActions

}  // namespace korvessan
