#include "core/store/CommitChecks.hpp"

#include "core/edit/EditReducer.hpp"
#include "core/model/Project.hpp"
#include "core/store/LockRules.hpp"
#include "core/store/ProjectStore.hpp"

namespace korvessan {

void CommitChecks::checkLocks(Database& db, const Project& before, const Project& after) {
  // A stored value that doesn't decode fails the commit rather than pass as unlocked.
  Dailies dailies = ProjectStore::value<Dailies>(db, "dailies").value_or(Dailies());
  DirectingState state = ProjectStore::value<DirectingState>(db, "state").value_or(DirectingState());
  LockRules::check(before, after, dailies, state);
}

void CommitChecks::validate(const Project& after) {
  EditReducer::validate(after);
}

}  // namespace korvessan
