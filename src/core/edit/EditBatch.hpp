#pragma once

// One requested change of the cut: operations applied in order, all or
// nothing, on top of a named revision.

#include "core/edit/EditOperation.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct EditBatch {
  int64_t baseEditRevision = 0;
  std::optional<std::string> sequenceID;
  std::string idempotencyKey;
  std::string summary;
  std::optional<std::vector<int64_t>> notes;
  std::vector<EditOperation> operations;
  std::optional<bool> byDirector;

  bool operator==(const EditBatch&) const = default;

  // A batch as the outside (the agent) sends it. Its operations go through the
  // outside reader, so no measured values come in, and whether the director
  // made it is never taken from there: only the application's own paths mark
  // a batch as the director's. A refused operation carries its position.
  static EditBatch readOutside(const JSONValue& value);
};

void toJSON(JSONValue& out, const EditBatch& v);
void fromJSON(const JsonIn& in, EditBatch& v);

}  // namespace korvessan
