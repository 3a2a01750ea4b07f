#pragma once

// Offering to move the application out of a disk image has no place here:
// Korvessan is installed by the package manager, never run from an image.

namespace korvessan::MoveToApplications {

// Called once at launch; does nothing.
void offerIfNeeded();

}  // namespace korvessan::MoveToApplications
