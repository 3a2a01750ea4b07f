#pragma once

#include "core/json/Json.hpp"
#include "core/store/EditorRun.hpp"
#include "tools/catalog/ToolDefinition.hpp"
#include "tools/runtime/ToolResponse.hpp"
#include "tools/server/CallPlace.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// Where the tool server sends every call: the film router, which checks the
// arguments and hands the call to the runtime of the film it names. Calls
// arrive concurrently, each on its own thread with its CallContext bound.
class ToolRouter {
public:
  virtual ~ToolRouter() = default;
  // The tool's answer; failures are thrown (KorvessanError, or anything else).
  virtual ToolResponse invoke(const std::string& name, const JSONValue& arguments) = 0;
  // Cancels every job still running in the films this router opened.
  virtual void cancelAll() = 0;
  // Told once the client has its list of tools: a router with slow set-up
  // may begin it now, in the background, ahead of the first call.
  virtual void prepare() {}
  // Returns once calls can be taken, before a call's time limit starts;
  // throws when the router cannot take any.
  virtual void ready() {}
  // Where the call would wait on other calls of this process: the film it
  // names, while another call opens it or waits for another program's lock
  // of it. None for a call that meets nothing of the kind, or fails its
  // checks first (so it is answered at once).
  virtual std::optional<CallPlace> place(const std::string& /*name*/, const JSONValue& /*arguments*/) {
    return std::nullopt;
  }
};

// The tools listed to a client, for the editor job the server runs for.
using ToolLister = std::function<std::vector<ToolDefinition>(std::optional<EditorJob> job)>;

}  // namespace korvessan
