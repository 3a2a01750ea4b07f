#pragma once

// Times written in seconds, for the fixtures that lay clips and cuts; one
// definition, so fixtures that meet in one unit don't define it twice.

#include "core/model/Project.hpp"

namespace korvessan::testing {

inline MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

}  // namespace korvessan::testing
