// `korvessan reap`: the watchdog the application starts once at launch. Its
// standard input is a pipe from the application; when that closes, whatever
// the cause, the children the application still had are stopped.
#include "cli/Commands.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/Reaper.hpp"

#include <signal.h>
#include <unistd.h>

namespace korvessan::cli {
namespace {

int reap() {
  // A Ctrl+C or a closed terminal meant for the application must not end the
  // watchdog before it has done its work.
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  // The application starts us with these blocked; ignored now, they can be let through.
  sigset_t deaf;
  sigemptyset(&deaf);
  for (int sig : {SIGINT, SIGHUP, SIGQUIT}) sigaddset(&deaf, sig);
  ::sigprocmask(SIG_UNBLOCK, &deaf, nullptr);
  // In a group of its own, so signals to the application's group miss it.
  if (::getpgrp() != ::getpid()) ::setpgid(0, 0);
  Reaper::serve(STDIN_FILENO, ChildProcesses::gently);
  return 0;
}

const RegisterCommand reapRegistration([](CLI::App& app, int& exitCode) {
  auto* sub = app.add_subcommand(
      "reap", "Stop the programs Korvessan started once Korvessan goes away (started by Korvessan itself).");
  sub->callback([&exitCode] { exitCode = reap(); });
});

}  // namespace
}  // namespace korvessan::cli
