#include "tools/runtime/ToolFamilyChain.hpp"

namespace korvessan {

std::string_view ToolFamilyChain::name(ToolFamily family) {
  static constexpr std::string_view names[] = {"index", "sync",     "timeline",  "looks",   "graphics",
                                               "made",  "style",    "technique", "library", "prep",
                                               "check", "cutPoint", "copy",      "script"};
  return names[static_cast<size_t>(family)];
}

FamilyHandler ToolFamilyChain::looks(std::function<ToolResponse()> looks,
                                     std::function<ToolResponse(const JSONValue& arguments)> makeLook) {
  return [looks = std::move(looks), makeLook = std::move(makeLook)](
             const std::string& name, const JSONValue& arguments) -> std::optional<ToolResponse> {
    if (name == "korvessan_looks") return looks();
    if (name == "korvessan_make_look") return makeLook(arguments);
    return std::nullopt;
  };
}

std::optional<ToolResponse> ToolFamilyChain::invoke(const std::string& name, const JSONValue& arguments) const {
  for (ToolFamily family : order) {
    const auto& handler = handlers_[static_cast<size_t>(family)];
    if (!handler) continue;
    if (auto response = handler(name, arguments)) return response;
  }
  return std::nullopt;
}

}  // namespace korvessan
