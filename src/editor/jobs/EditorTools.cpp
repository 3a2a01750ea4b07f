/*
 * Builds tool invokers in two stages: calling the maker creates a runtime, and the invoker it
 * returns shares ownership of it, so calls through one invoker use one runtime.
 */
#include "editor/jobs/EditorTools.hpp"

#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan::EditorTools {

ToolInvokerMaker runtimeOver(std::shared_ptr<ProjectStore> store) {
  return [store] {
    std::shared_ptr<ToolRuntime> runtime = ToolRuntime::make(store);
    return ToolInvoker([runtime](const std::string& name, const JSONValue& arguments, std::stop_token stop) {
      CallScope scope(CallContext{std::nullopt, false, stop, nullptr});
      return runtime->invoke(name, arguments).value;
    });
  };
}

}  // namespace korvessan::EditorTools
