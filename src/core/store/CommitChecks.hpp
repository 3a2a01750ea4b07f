#pragma once

// The two guards the commit step runs on every changed film document, in one
// place: the director's picture and scene locks, and the validation of the
// film as the edit engine validates an edited document.

#include "core/db/Database.hpp"

namespace korvessan {

struct Project;

namespace CommitChecks {

// Reads the stored dailies and directing state inside the commit's
// transaction and refuses a change that breaks a lock ("picture_locked",
// "scene_locked").
void checkLocks(Database& db, const Project& before, const Project& after);

// Refuses a film document that is not valid.
void validate(const Project& after);

}  // namespace CommitChecks
}  // namespace korvessan
