// `korvessan render-worker`: draws a compiled cut's pictures for the process
// that started it, over its standard input and output.
#include "cli/Commands.hpp"
#include "cli/ToolsModuleLoader.hpp"
#include "core/KorvessanError.hpp"

#include <signal.h>
#include <unistd.h>

#include <string>

namespace korvessan::cli {
namespace {

const RegisterCommand renderWorkerRegistration([](CLI::App& app, int& exitCode) {
  auto* sub = app.add_subcommand("render-worker", "Draw pictures for Korvessan (started by Korvessan itself).");
  sub->callback([&exitCode] {
    ::signal(SIGPIPE, SIG_IGN);
    try {
      // The drawing code lives in the tools module with the media libraries.
      exitCode = loadToolsModule().renderWorker(STDIN_FILENO, STDOUT_FILENO);
    } catch (const KorvessanError& e) {
      std::string reason = "korvessan render-worker: " + e.message() + "\n";
      (void)!::write(2, reason.data(), reason.size());
      exitCode = 1;
    }
  });
});

}  // namespace
}  // namespace korvessan::cli
