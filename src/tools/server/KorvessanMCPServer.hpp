#pragma once

#include "core/KorvessanError.hpp"
#include "tools/catalog/JobToolSets.hpp"
#include "tools/server/JsonRpcServer.hpp"
#include "tools/server/MessageTransport.hpp"
#include "tools/server/ToolRouter.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvessan {

// The MCP tool server: lists the tools and answers their calls over standard
// input and output, each call bounded in time and its answer shaped as MCP
// content. Process-wide settings are set by the host before `run`.
struct KorvessanMCPServer {
  static constexpr const char* name = "Korvessan";
  static constexpr const char* version = "0.2.0";

  // Told when a limited call has been running for 5 minutes; any thread.
  static inline std::function<void(const std::string& tool, int minutes)> onStuck;
  // Seconds one limited call may run.
  static inline double callLimit = 600;
  // Tools that run without a time limit and without the 5-minute watch.
  static inline std::set<std::string> unlimited = {"korvessan_import"};
  // When the watch speaks up; fixed at 5 minutes, lowered only by tests.
  static inline double watchAfter = 300;

  // Serves standard input and output until the input ends, then cancels the
  // router's jobs. Throws only when the server cannot start.
  static void run(std::shared_ptr<ToolRouter> router, std::optional<EditorJob> job,
                  ToolLister lister = ToolCatalog::listed);
  // The same over a given transport (wrapped like standard input and output).
  static void serve(std::shared_ptr<ToolRouter> router, std::optional<EditorJob> job, ToolLister lister,
                    std::unique_ptr<MessageTransport> transport);

  // Runs one call under the time limit and the 5-minute watch. At the limit
  // the call is cancelled, left to end on its own, and "tool_stuck" thrown.
  static ToolResponse limited(const std::string& tool, std::function<ToolResponse()> operation);

  // The "tool_stuck" error of a call that outlived callLimit.
  static KorvessanError stuckError(const std::string& tool);

  // The pieces of the two handlers, for the server and its tests.
  static JSONValue listResult(const std::vector<ToolDefinition>& tools);
  static JSONValue callResult(const std::shared_ptr<ToolRouter>& router, std::optional<EditorJob> job, JSONValue params,
                              const RequestInfo& info);
  static JSONValue successResult(const ToolResponse& response, const std::string& protocolVersion);
  static JSONValue failureResult(const KorvessanError& error);

  // Limited operations still running, those given up at the limit included.
  static int runningCalls();
};

}  // namespace korvessan
