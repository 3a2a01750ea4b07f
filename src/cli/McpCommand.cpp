// `korvessan mcp [--project <film>] [--job <kind>]`: the MCP tool server on
// standard input and output.
#include "cli/Commands.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/server/KorvessanMCPServer.hpp"

#include <fmt/format.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace korvessan::cli {

namespace {

// Stands in for the film router until the tool runtime exists: a call is
// checked against the catalog like any other, then refused with what is
// missing, never answered with a made-up result.
class UnbuiltRouter : public ToolRouter {
public:
  ToolResponse invoke(const std::string& name, const JSONValue& arguments) override {
    ToolCatalog::validate(arguments, name);
    throw KorvessanError("tools_unavailable",
                         fmt::format("{} can’t run yet: this copy of Korvessan has no tool runtime, which every "
                                     "film tool needs.",
                                     name));
  }
  void cancelAll() override {}
};

int runServer(const std::string& project, const std::string& jobName) {
  std::optional<EditorJob> job;
  if (!jobName.empty()) job = enumFromName<EditorJob>(jobName);
  // A film that does not open is refused before anything is served.
  std::unique_ptr<ProjectStore> film;
  try {
    if (!project.empty()) film = std::make_unique<ProjectStore>(project);
  } catch (const std::exception& e) {
    std::cerr << "korvessan mcp: " << e.what() << "\n";
    return 1;
  }
  // A client that goes away shows as a failed write, not a killed server.
  std::signal(SIGPIPE, SIG_IGN);
  KorvessanMCPServer::run(std::make_shared<UnbuiltRouter>(), job);
  std::fflush(nullptr);
  // A call given up at its time limit may still be running; it must not meet
  // the process's static destructors.
  if (KorvessanMCPServer::runningCalls() > 0) ::_exit(0);
  return 0;
}

const RegisterCommand registration([](CLI::App& app, int& exitCode) {
  auto* command =
      app.add_subcommand("mcp", "Serve Korvessan's tools to an editor agent over MCP (standard input and output).");
  auto project = std::make_shared<std::string>();
  auto job = std::make_shared<std::string>();
  command->add_option("--project", *project, "The film folder to serve");
  std::vector<std::string> jobs;
  for (const auto& [value, name] : EnumNames<EditorJob>::names) jobs.emplace_back(name);
  command->add_option("--job", *job, "The editor job the server runs for")->check(CLI::IsMember(jobs));
  command->callback([project, job, &exitCode] { exitCode = runServer(*project, *job); });
});

}  // namespace

}  // namespace korvessan::cli
