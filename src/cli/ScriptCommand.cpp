// `korvessan script`: the sandboxed script engine that korvessan_run starts
// for each script. It speaks JSON lines on standard input and output.
#include "cli/Commands.hpp"
#include "tools/script/host/ScriptHost.hpp"

namespace korvessan::cli {

namespace {

const RegisterCommand registration([](CLI::App& app, int&) {
  auto* command = app.add_subcommand("script", "Run one script for korvessan_run (started by the tool server).");
  command->callback([] { ScriptHost::serve(); });
});

}  // namespace

}  // namespace korvessan::cli
