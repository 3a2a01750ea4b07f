#pragma once

#include "core/json/Json.hpp"
#include "tools/catalog/ToolDefinition.hpp"
#include "tools/runtime/ToolResponse.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

// A tool family's handler: the answer for one of the family's own tool
// names, none for every other name.
using FamilyHandler = std::function<std::optional<ToolResponse>(const std::string& name, const JSONValue& arguments)>;

// Which family answers each tool name, built once when a film's runtime is
// made: a call goes straight to the one family that holds its name.
class ToolTable {
public:
  // Joins a family under the names of its catalog list. A name some family
  // already holds is a fault in how the families are joined, and throws
  // std::logic_error.
  void add(const std::vector<ToolDefinition>& definitions, FamilyHandler handler);

  // The answer of the family that holds the name, none when none holds it.
  // The family's failure reaches the caller.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments) const;
  bool holds(std::string_view name) const { return byName_.count(name) > 0; }
  size_t size() const { return byName_.size(); }

private:
  std::vector<FamilyHandler> handlers_;
  std::map<std::string, size_t, std::less<>> byName_;
};

}  // namespace korvessan
