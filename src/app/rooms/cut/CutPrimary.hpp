#pragma once

// The cut room's main button: the one next step of the note cycle, or none
// when nothing in the titlebar should compete with the screen; and when the
// latest cut's scenes may be locked.

#include "app/models/FilmValues.hpp"

#include <optional>

namespace korvessan {

class FilmModel;

namespace CutPrimary {

std::optional<PrimaryAction> primary(FilmModel& film);
// Whether the latest cut's scenes may be locked now, and the lock command
// on the scene the lock stage offers or the one under the playhead.
bool canLockScenes(const FilmModel& film);
void toggleLockOnCurrentScene(FilmModel& film);

}  // namespace CutPrimary

}  // namespace korvessan
