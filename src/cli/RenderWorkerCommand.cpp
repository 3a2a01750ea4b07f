// `korvessan render-worker`: draws a compiled cut's pictures for the process
// that started it, over its standard input and output.
#include "cli/Commands.hpp"
#include "media/render/RenderWorkerProcess.hpp"

#include <signal.h>
#include <unistd.h>

namespace korvessan::cli {
namespace {

const RegisterCommand registration([](CLI::App& app, int& exitCode) {
  auto* sub = app.add_subcommand("render-worker", "Draw pictures for Korvessan (started by Korvessan itself).");
  sub->callback([&exitCode] {
    ::signal(SIGPIPE, SIG_IGN);
    exitCode = RenderWorkerProcess::serve(STDIN_FILENO, STDOUT_FILENO);
  });
});

}  // namespace
}  // namespace korvessan::cli
