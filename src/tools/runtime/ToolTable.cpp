/*
 * Each tool name maps to a position in the handler list, so one stored handler serves its whole
 * family.
 */
#include "tools/runtime/ToolTable.hpp"

#include <stdexcept>

namespace korvessan {

void ToolTable::add(const std::vector<ToolDefinition>& definitions, FamilyHandler handler) {
  // Read before the push, so it is the new handler's own position: the first family gets 0, the
  // next 1.
  const size_t index = handlers_.size();
  handlers_.push_back(std::move(handler));
  for (const ToolDefinition& definition : definitions)
    if (!byName_.emplace(definition.name, index).second)
      throw std::logic_error("Two tool families hold " + definition.name + ".");
}

std::optional<ToolResponse> ToolTable::invoke(const std::string& name, const JSONValue& arguments) const {
  auto held = byName_.find(name);
  if (held == byName_.end()) return std::nullopt;
  return handlers_[held->second](name, arguments);
}

}  // namespace korvessan
