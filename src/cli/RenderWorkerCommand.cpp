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

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers a worker's leaks go unchecked: the GL driver it draws
// with keeps allocations that the leak check, at exit, can place only in
// driver code unloaded by then, and so can't tell from ours. The drawing
// code's own are checked where the tests draw in their own process.
bool drawingWorker = false;
#endif

const RegisterCommand renderWorkerRegistration([](CLI::App& app, int& exitCode) {
  auto* sub = app.add_subcommand("render-worker", "Draw pictures for Korvessan (started by Korvessan itself).");
  sub->callback([&exitCode] {
    ::signal(SIGPIPE, SIG_IGN);
#if defined(__SANITIZE_ADDRESS__)
    drawingWorker = true;
#endif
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

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_is_turned_off() {
  return korvessan::cli::drawingWorker ? 1 : 0;
}
#endif
