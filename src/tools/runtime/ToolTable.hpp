#pragma once

#include "core/json/Json.hpp"
#include "tools/runtime/ToolResponse.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

// A tool family's handler: the answer for one of the family's own tool
// names, none for every other name.
using FamilyHandler = std::function<std::optional<ToolResponse>(const std::string& name, const JSONValue& arguments)>;

// The later tool families, in the one order in which a call is offered to
// them and in which the catalog lists their tools.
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

// Offers a call to each family in turn until one claims it. A family joins by
// setting its handler; a family not built yet is passed over.
class ToolFamilyChain {
public:
  static constexpr std::array<ToolFamily, 14> order = {
      ToolFamily::index, ToolFamily::sync,     ToolFamily::timeline,  ToolFamily::looks,   ToolFamily::graphics,
      ToolFamily::made,  ToolFamily::style,    ToolFamily::technique, ToolFamily::library, ToolFamily::prep,
      ToolFamily::check, ToolFamily::cutPoint, ToolFamily::copy,      ToolFamily::script};

  // The family's name as the catalog's family table spells it.
  static std::string_view name(ToolFamily family);

  void set(ToolFamily family, FamilyHandler handler) { handlers_[static_cast<size_t>(family)] = std::move(handler); }
  bool has(ToolFamily family) const { return static_cast<bool>(handlers_[static_cast<size_t>(family)]); }

  // The looks family has no handler of its own: its two names are matched
  // here and always answered, "korvessan_looks" without the arguments.
  static FamilyHandler looks(std::function<ToolResponse()> looks,
                             std::function<ToolResponse(const JSONValue& arguments)> makeLook);

  // The claiming family's answer, or none when no family claims the name.
  // A family's failure ends the chain and reaches the caller.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments) const;

private:
  std::array<FamilyHandler, order.size()> handlers_;
};

}  // namespace korvessan
