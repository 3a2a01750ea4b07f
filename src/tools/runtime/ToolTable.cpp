#include "tools/runtime/ToolTable.hpp"

#include "tools/catalog/ToolCatalog.hpp"

#include <stdexcept>

namespace korvessan {

std::string_view ToolTable::name(ToolFamily family) {
  static constexpr std::string_view names[] = {"index", "sync",     "timeline",  "looks",   "graphics",
                                               "made",  "style",    "technique", "library", "prep",
                                               "check", "cutPoint", "copy",      "script"};
  return names[static_cast<size_t>(family)];
}

void ToolTable::add(const std::vector<std::string_view>& names, FamilyHandler handler) {
  const size_t index = handlers_.size();
  handlers_.push_back(std::move(handler));
  for (std::string_view tool : names)
    if (!byName_.emplace(std::string(tool), index).second)
      throw std::logic_error("Two tool families hold " + std::string(tool) + ".");
}

void ToolTable::add(const std::vector<ToolDefinition>& definitions, FamilyHandler handler) {
  std::vector<std::string_view> names;
  names.reserve(definitions.size());
  for (const ToolDefinition& definition : definitions) names.push_back(definition.name);
  add(names, std::move(handler));
}

void ToolTable::add(ToolFamily family, FamilyHandler handler) {
  for (const ToolCatalog::Family& listed : ToolCatalog::families())
    if (listed.name == name(family)) return add(listed.definitions(), std::move(handler));
  throw std::logic_error("The catalog lists no tool family " + std::string(name(family)) + ".");
}

FamilyHandler ToolTable::looks(std::function<ToolResponse()> looks,
                               std::function<ToolResponse(const JSONValue& arguments)> makeLook) {
  return [looks = std::move(looks), makeLook = std::move(makeLook)](
             const std::string& name, const JSONValue& arguments) -> std::optional<ToolResponse> {
    if (name == "korvessan_looks") return looks();
    if (name == "korvessan_make_look") return makeLook(arguments);
    return std::nullopt;
  };
}

std::optional<ToolResponse> ToolTable::invoke(const std::string& name, const JSONValue& arguments) const {
  auto held = byName_.find(name);
  if (held == byName_.end()) return std::nullopt;
  return handlers_[held->second](name, arguments);
}

}  // namespace korvessan
