#pragma once

#include "core/json/Json.hpp"
#include "tools/catalog/ToolDefinition.hpp"
#include "tools/runtime/ToolResponse.hpp"

#include <array>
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

// The later tool families, in the order the catalog lists their tools.
enum class ToolFamily {
  index,
  sync,
  timeline,
  looks,
  graphics,
  made,
  style,
  technique,
  library,
  prep,
  check,
  cutPoint,
  copy,
  script
};

// Which family answers each tool name, built once when a film's runtime is
// made: a call goes straight to the one family that holds its name.
class ToolTable {
public:
  static constexpr std::array<ToolFamily, 14> order = {
      ToolFamily::index, ToolFamily::sync,     ToolFamily::timeline,  ToolFamily::looks,   ToolFamily::graphics,
      ToolFamily::made,  ToolFamily::style,    ToolFamily::technique, ToolFamily::library, ToolFamily::prep,
      ToolFamily::check, ToolFamily::cutPoint, ToolFamily::copy,      ToolFamily::script};

  // The family's name as the catalog's family table spells it.
  static std::string_view name(ToolFamily family);

  // Joins a family under each of its names. A name some family already holds
  // is a fault in how the families are joined, and throws std::logic_error.
  void add(const std::vector<std::string_view>& names, FamilyHandler handler);
  void add(const std::vector<ToolDefinition>& definitions, FamilyHandler handler);
  // A later family, under the names its catalog list gives it.
  void add(ToolFamily family, FamilyHandler handler);

  // The looks family has no handler of its own: its two names are matched
  // here, "korvessan_looks" answered without the arguments.
  static FamilyHandler looks(std::function<ToolResponse()> looks,
                             std::function<ToolResponse(const JSONValue& arguments)> makeLook);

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
