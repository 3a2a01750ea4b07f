/*
 * Holds one empty function, so calling it changes nothing.
 */
#include "app/shell/MoveToApplications.hpp"

namespace korvessan::MoveToApplications {

void offerIfNeeded() {}

}  // namespace korvessan::MoveToApplications
