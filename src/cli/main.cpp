#include "cli/Commands.hpp"
#include "core/Version.hpp"
#include "core/support/CrashHandler.hpp"

#include <csignal>
#include <iostream>

namespace korvessan::cli {

std::vector<CommandSetup>& commandSetups() {
  static std::vector<CommandSetup> setups;
  return setups;
}

}  // namespace korvessan::cli

int main(int argc, char** argv) {
  // First, so a crash in any mode leaves a crash file.
  korvessan::CrashHandler::install("korvessan");
  // A write past the file size limit fails (EFBIG) and is answered as a
  // failed write, rather than ending the process with what it holds.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"Korvessan: make a film with an AI editor. This is the companion command-line program."};
  app.set_version_flag("--version", std::string("korvessan ") + korvessan::kVersion);
  app.require_subcommand(0, 1);
  int exitCode = 0;
  for (auto setup : korvessan::cli::commandSetups()) setup(app, exitCode);
  CLI11_PARSE(app, argc, argv);
  if (argc <= 1) {
    std::cout << app.help();
  }
  return exitCode;
}
