// The own-session commands: where the companion program is looked for, and
// its path as one shell word, checked by a real shell reading it back.

#include "core/support/ChildProcesses.hpp"
#include "editor/runs/OwnSessionCommands.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace korvessan;
using korvessan::testing::TestFolder;
namespace O = OwnSessionCommands;

// Each path goes through shellWord, through both command builders and through a real shell, so a
// change to the quoting has to keep all of them in step.
TEST(OwnSessionCommands, PlainPathsKeepDoubleQuotesAndOthersAreSingleQuoted) {
  // Spaces and single quotes are plain characters inside double quotes, so those paths keep them.
  // A double quote, dollar, backtick, backslash or exclamation mark switches the word to single
  // quotes. There a single quote has to close the word, stand escaped and open it again: it's $5
  // becomes it'\''s $5.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/local/bin/korvessan", "\"/usr/local/bin/korvessan\""},
      {"/home/you/My Films/korvessan", "\"/home/you/My Films/korvessan\""},
      {"/home/you/it's/korvessan", "\"/home/you/it's/korvessan\""},
      {"/tmp/a\"b/korvessan", "'/tmp/a\"b/korvessan'"},
      {"/tmp/$HOME/korvessan", "'/tmp/$HOME/korvessan'"},
      {"/tmp/`id`/korvessan", "'/tmp/`id`/korvessan'"},
      {"/tmp/a\\b/korvessan", "'/tmp/a\\b/korvessan'"},
      {"/tmp/wow!/korvessan", "'/tmp/wow!/korvessan'"},
      {"/tmp/it's $5/korvessan", "'/tmp/it'\\''s $5/korvessan'"},
  };
  for (const auto& [path, word] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(O::shellWord(path), word);
    EXPECT_EQ(O::claudeCommand(path), "claude mcp add korvessan -- " + word + " mcp");
    EXPECT_EQ(O::codexCommand(path), "codex mcp add korvessan -- " + word + " mcp");
    // A shell reads the word back as the path itself, running nothing.
    ChildLaunch how;
    how.program = "/bin/sh";
    // The word is the operand of printf, not its format, so a backslash in the path is printed as
    // it stands and no newline is added to the output.
    how.arguments = {"-c", "printf '%s' " + word};
    const ChildRun run = ChildProcesses::run(how);
    EXPECT_EQ(run.termination.status, 0);
    EXPECT_EQ(run.output, path);
  }
}

TEST(OwnSessionCommands, TheCompanionIsTheHelperElseTheOneBesideTheApplication) {
  TestFolder folder;
  const auto beside = folder / "bin";
  std::filesystem::create_directories(beside);
  // Nothing exists at this path yet: companionPath only picks the place, and isBundled tells
  // whether a program is there.
  EXPECT_EQ(O::companionPath(std::nullopt, beside), beside / "korvessan");
  EXPECT_EQ(O::companionPath(folder / "libexec" / "korvessan", beside), folder / "libexec" / "korvessan");
  EXPECT_FALSE(O::isBundled(beside / "korvessan"));
  // Without a bundled companion the list starts with the make step and leaves out the Codex
  // command; with one, make goes and both add commands are given.
  EXPECT_EQ(O::commands(beside / "korvessan", false),
            (std::vector<std::string>{"make", O::claudeCommand(beside / "korvessan")}));
  { std::ofstream(beside / "korvessan") << "#!/bin/sh\n"; }
  EXPECT_FALSE(O::isBundled(beside / "korvessan"));  // not executable yet
  ::chmod((beside / "korvessan").c_str(), 0755);
  EXPECT_TRUE(O::isBundled(beside / "korvessan"));
  // A folder with mode 0755 carries execute bits too, so testing the permission alone would take
  // it for a program.
  std::filesystem::create_directories(beside / "dir");
  ::chmod((beside / "dir").c_str(), 0755);
  EXPECT_FALSE(O::isBundled(beside / "dir"));
  EXPECT_EQ(O::commands(beside / "korvessan", true),
            (std::vector<std::string>{O::claudeCommand(beside / "korvessan"), O::codexCommand(beside / "korvessan")}));
}
