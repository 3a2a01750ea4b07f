// The texts that connect the director's own agent, read back by a real shell
// and a real JSON reader.

#include "app/AppTestSupport.hpp"
#include "app/models/EditorConnection.hpp"
#include "core/json/Json.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// What sh makes of the command's words: one per line.
std::vector<std::string> shellWords(const std::string& command) {
  // The command is only taken apart, not run: `set --` turns its words into the shell's positional
  // parameters once sh has done its own unquoting and expanding, and the loop prints each. So the
  // program the command names needn't be installed.
  ChildLaunch how;
  how.program = "sh";
  how.arguments = {"-c", "set -- " + command + "; for w in \"$@\"; do printf '%s\\n' \"$w\"; done"};
  auto run = ChildProcesses::run(how);
  std::vector<std::string> words;
  std::string line;
  // printf ends each word with a newline, so a word is stored when its newline arrives and nothing
  // is left over at the end. An empty word comes back as an empty string; a word with a newline
  // inside would come back as two.
  for (char c : run.output) {
    if (c == '\n') {
      words.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return words;
}

TEST(EditorConnectionTexts, CommandsAndConfigurationNameTheCompanionExactly) {
  // `quoted` is the path as the command must spell it. Double quotes do for spaces and a lone
  // apostrophe. A double quote, `$`, backtick, backslash or `!` calls for single quotes, where an
  // apostrophe has to close the quotes, stand escaped and open them again: `it's` becomes
  // `it'\''s`.
  struct Case {
    std::string path;
    std::string quoted;
  } cases[] = {
      {"/opt/Korvessan/korvessan", "\"/opt/Korvessan/korvessan\""},
      {"/home/you/My Films/korvessan", "\"/home/you/My Films/korvessan\""},
      {"/home/o'neil/korvessan", "\"/home/o'neil/korvessan\""},
      {"/tmp/a\"b/korvessan", "'/tmp/a\"b/korvessan'"},
      {"/tmp/$HOME/korvessan", "'/tmp/$HOME/korvessan'"},
      {"/tmp/back`tick`/korvessan", "'/tmp/back`tick`/korvessan'"},
      {"/tmp/back\\slash/korvessan", "'/tmp/back\\slash/korvessan'"},
      {"/tmp/bang!/it's/korvessan", "'/tmp/bang!/it'\\''s/korvessan'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(EditorConnection::claudeCommand(c.path), "claude mcp add korvessan -- " + c.quoted + " mcp");
    EXPECT_EQ(EditorConnection::codexCommand(c.path), "codex mcp add korvessan -- " + c.quoted + " mcp");
    // The spelling above is only half the proof: here sh must hand the path back as one unchanged
    // word. With `/tmp/$HOME/korvessan`, wrong quotes would put the home folder's path in the
    // middle.
    EXPECT_EQ(shellWords(EditorConnection::claudeCommand(c.path)),
              (std::vector<std::string>{"claude", "mcp", "add", "korvessan", "--", c.path, "mcp"}));
    const auto config = EditorConnection::mcpConfig(c.path);
    auto parsed = JSONValue::parse(config);
    // Reading the text back as JSON shows that its escapes undo themselves: the backslash and the
    // double quote in the paths above must return as single characters.
    EXPECT_EQ(parsed["mcpServers"]["korvessan"]["command"], c.path);
    EXPECT_EQ(parsed["mcpServers"]["korvessan"]["args"], JSONValue::array({"mcp"}));
  }
  // The layout counts as well, since people read and paste this text. The path here is `/a\b"c`;
  // JSON doubles its backslash and puts another before its quote, and the C++ literal escapes each
  // of those once more.
  EXPECT_EQ(EditorConnection::mcpConfig("/a\\b\"c"),
            "{\n  \"mcpServers\": {\n    \"korvessan\": {\n      \"command\": \"/a\\\\b\\\"c\",\n"
            "      \"args\": [\"mcp\"]\n    }\n  }\n}");
}

TEST(EditorConnectionTexts, TheAlertCopiesWhatItsButtonSays) {
  const std::filesystem::path companion = "/opt/Korvessan/korvessan";
  FakePlatform platform;
  // The answer is the index of the button pressed, in the order of the buttons checked below: 0
  // copies the configuration, 1 copies the command, 2 is Done. It has to be set before the alert
  // is presented.
  platform.alertAnswer = 2;
  EditorConnection::presentAlert(platform, companion, true);
  ASSERT_EQ(platform.alerts.size(), 1u);
  const auto& asked = platform.alerts[0];
  EXPECT_EQ(asked.message, "Connect an editor");
  EXPECT_EQ(asked.informative,
            "Your editor is an agent like Claude Code or Codex. Add Korvessan to it as an MCP server, then ask it to "
            "open your film.");
  EXPECT_EQ(asked.accessory, EditorConnection::mcpConfig(companion));
  EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Copy Configuration", "Copy Claude Code Command", "Done"}));
  EXPECT_TRUE(platform.clipboard.empty());
  // `asked` refers into `platform.alerts`, which the next alert adds to, so the text is copied out
  // while the reference still holds.
  const std::string first = asked.informative;

  platform.alertAnswer = 0;
  EditorConnection::presentAlert(platform, companion, false);
  EXPECT_EQ(platform.alerts.back().informative,
            first +
                "\n\nThis copy of Korvessan has no korvessan program beside it, so the path below may not exist. "
                "Build it with make.");
  // Exactly one entry also shows that the earlier Done left nothing behind.
  ASSERT_EQ(platform.clipboard.size(), 1u);
  EXPECT_EQ(platform.clipboard[0], EditorConnection::mcpConfig(companion));
  platform.alertAnswer = 1;
  EditorConnection::presentAlert(platform, companion, true);
  EXPECT_EQ(platform.clipboard.back(), EditorConnection::claudeCommand(companion));
}

TEST(EditorConnectionTexts, TheCompanionIsTheOneTheEditorsJobsFind) {
  TestFolder home;
  // An empty home keeps a companion installed in the real `~/.local/bin` from being found, which
  // would change the answer on some machines.
  ScopedEnv homeVariable("HOME", home.path().string());
  // None found: the name beside this program, which isn't there.
  EXPECT_EQ(EditorConnection::companionPath(),
            std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "korvessan");
  EXPECT_FALSE(EditorConnection::isBundled());

  // `copy_file` doesn't create missing parent folders, so they're made first.
  std::filesystem::create_directories(home / ".local/bin");
  const auto installed = home / ".local/bin/korvessan";
  std::filesystem::copy_file(KORVESSAN_BINARY, installed);
  // The same call gave another path a moment ago, so the lookup has to be made afresh and not
  // remembered from the first answer.
  EXPECT_EQ(EditorConnection::companionPath(), installed);
  EXPECT_TRUE(EditorConnection::isBundled());
  EXPECT_EQ(EditorConnection::claudeCommand(), "claude mcp add korvessan -- \"" + installed.string() + "\" mcp");
}

}  // namespace
