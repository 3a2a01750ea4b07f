#pragma once

// The two guards the commit step runs on every changed film document, in one
// place: the director's picture and scene locks, and the validation of the
// film as the edit engine validates an edited document.

#include "core/db/Database.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"

#include <exception>

namespace korvessan {

struct Project;

namespace CommitChecks {

// The stored dailies and directing state, read inside the commit's
// transaction before its change. A value that can't be read is kept as its
// failure, which the check throws: a lock that can't be read never passes as
// unlocked, and the change's own failure still comes first.
struct Locks {
  Dailies dailies;
  DirectingState state;
  std::exception_ptr unreadable;

  // Whether a change has anything to answer to; without it the film as it
  // was before the change needn't be kept for the check.
  bool hold() const;
};
Locks locks(Database& db);

// Refuses a change that breaks a lock ("picture_locked", "scene_locked").
void checkLocks(const Locks& locks, const Project& before, const Project& after);

// Refuses a film document that is not valid.
void validate(const Project& after);

}  // namespace CommitChecks
}  // namespace korvessan
