/*
 * Reads the director's stored locks, compares the film before and after a change against them, and
 * has the edit engine validate the result. The locks must be read before the change and checked
 * after it; a failed read is carried along between the two as an exception.
 */
#include "core/store/CommitChecks.hpp"

#include "core/edit/EditReducer.hpp"
#include "core/model/Project.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/LockRules.hpp"

namespace korvessan {

bool CommitChecks::Locks::hold() const {
  // An unreadable value must count as holding. Commit runs the lock check only when this is true,
  // and that check is where the kept failure is thrown.
  return unreadable || state.pictureLocked || !dailies.lockedAssetIDs().empty();
}

CommitChecks::Locks CommitChecks::locks(Database& db) {
  Locks locks;
  try {
    locks.dailies = DirectingValues::value<Dailies>(db, "dailies").value_or(Dailies());
    locks.state = DirectingValues::value<DirectingState>(db, "state").value_or(DirectingState());
  } catch (...) {
    locks.unreadable = std::current_exception();
  }
  return locks;
}

void CommitChecks::checkLocks(const Locks& locks, const Project& before, const Project& after) {
  if (locks.unreadable) std::rethrow_exception(locks.unreadable);
  LockRules::check(before, after, locks.dailies, locks.state);
}

void CommitChecks::validate(const Project& after) {
  EditReducer::validate(after);
}

}  // namespace korvessan
