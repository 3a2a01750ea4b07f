#pragma once

#include <CLI/CLI.hpp>

#include <vector>

// Each subcommand lives in a file of its own and registers itself here with a
// static RegisterCommand; main adds every registered subcommand to the app.
namespace korvessan::cli {

// Adds one subcommand to `app`; its callback stores the process's exit status
// in `exitCode`.
using CommandSetup = void (*)(CLI::App& app, int& exitCode);

std::vector<CommandSetup>& commandSetups();

struct RegisterCommand {
  explicit RegisterCommand(CommandSetup setup) { commandSetups().push_back(setup); }
};

}  // namespace korvessan::cli
