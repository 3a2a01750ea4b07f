#pragma once

#include "core/json/Coding.hpp"

#include <cstdint>
#include <string>

namespace korvessan {

// One row of a film's event table. Readers follow other processes' changes
// by reading the rows after the highest id they have seen.
struct ProjectEvent {
  int64_t id = 0;
  std::string kind;  // dotted lower case: "edit.committed", "job.updated"
  int64_t revision = 0;
  std::string summary;
  double createdAt = 0;
};

void toJSON(JSONValue& out, const ProjectEvent& e);
void fromJSON(const JsonIn& in, ProjectEvent& e);

}  // namespace korvessan
