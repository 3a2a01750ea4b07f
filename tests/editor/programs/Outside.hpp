#pragma once

// Running the outside checkers the editor tests compare against (python3's
// tomllib, ajv under node) through the child-process registry.

#include "core/json/Json.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvessan::testing {

inline ChildRun runOutside(const std::string& program, std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = program;
  how.arguments = std::move(arguments);
  how.passEnvironment = {"PATH", "HOME", "NODE_PATH"};
  return ChildProcesses::run(how);
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace korvessan::testing
