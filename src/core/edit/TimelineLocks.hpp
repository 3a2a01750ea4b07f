#pragma once

// Picture lock and scene locks as the reducer applies them around each
// operation of a batch.

#include "core/edit/EditContext.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/model/Project.hpp"

#include <optional>
#include <set>
#include <string>

namespace korvessan {

struct EditWork;

namespace TimelineLocks {

// Before an operation: refuses what picture lock closes (each operation's
// `EditOperations::AfterLock`).
void gate(const EditOperation& op, const EditWork& work, const EditContext& context);

// After an operation: refuses a change of picture timing under picture lock,
// and any change while a scene is locked (scene comparison is not built yet).
void check(const Project& before, const Project& after, size_t si, const EditContext& context);

// Whether two sequences show the same picture; clips over the picture that are
// titles or graphics are left out when `graphics` is given.
bool samePicture(const Sequence& a, const Sequence& b, const std::optional<std::set<std::string>>& graphics);
std::set<std::string> graphics(const Project& project);
// The graphics a change may lay over a locked picture: those that were
// graphics before it and those it brings in new. An existing asset turned
// into a graphic by the change itself lifts no lock from its clips.
std::set<std::string> exemptGraphics(const Project& before, const Project& after);

}  // namespace TimelineLocks
}  // namespace korvessan
