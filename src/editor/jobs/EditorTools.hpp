#pragma once

// How the application's own passes before a run (the opening read, the
// finishing pass) call the film's tools: through a runtime of their own over
// the film's store, one call at a time, each bound to the caller's stop.

#include "core/json/Json.hpp"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace korvessan {

class ProjectStore;

// Runs one tool and answers its value; a tool's failure is thrown.
using ToolInvoker = std::function<JSONValue(const std::string& name, const JSONValue& arguments, std::stop_token stop)>;
// Makes the invoker of one pass; throws when the runtime cannot be set up.
using ToolInvokerMaker = std::function<ToolInvoker()>;

namespace EditorTools {
// A fresh ToolRuntime over the store for each pass.
ToolInvokerMaker runtimeOver(std::shared_ptr<ProjectStore> store);
}  // namespace EditorTools

}  // namespace korvessan
