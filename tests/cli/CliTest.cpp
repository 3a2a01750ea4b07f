/*
 * Runs the built program through a shell and checks its merged output and exit status for two
 * accepted flags and an unknown one.
 */
#include "core/Version.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {
// Runs the real executable and returns what it printed and its exit status.
std::pair<std::string, int> run(const std::string& args) {
  // Stderr joins the same pipe, so the exact version comparison also fails on a stray warning, and
  // help may print to either stream.
  std::string cmd = std::string(KORVESSAN_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int status = pclose(p);
  return {out, WEXITSTATUS(status)};
}
}  // namespace

TEST(Cli, VersionAndHelp) {
  auto [version, rc] = run("--version");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(version, std::string("korvessan ") + korvessan::kVersion + "\n");
  auto [help, rc2] = run("--help");
  EXPECT_EQ(rc2, 0);
  EXPECT_NE(help.find("--version"), std::string::npos);
  auto [bad, rc3] = run("--no-such-flag");
  EXPECT_NE(rc3, 0);
}
