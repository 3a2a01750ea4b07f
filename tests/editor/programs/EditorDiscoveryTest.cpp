/*
 * Checks how the editor programs are found on disk, which environment they are started in and how
 * their answers are read as signed in or not. Parsing and judging run over tables of cases, with
 * SCOPED_TRACE naming the row that fails. Folder and process behaviour is checked for real: a
 * TestFolder holds small scripts that quit, hang or complain, and run, captureEnvironment and
 * checkACP start them as children. Time limits are shown by a child that would sleep for 30
 * seconds and must be given up well before that. A few tests change the current folder or
 * environment variables, which the whole process shares, so they can't run side by side in
 * threads.
 */
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/programs/Outside.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include <sys/stat.h>

#include <chrono>

using namespace korvessan;
using namespace korvessan::EditorDiscovery;
using korvessan::testing::TestFolder;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

void writeScript(const fs::path& path, const std::string& body) {
  // The shebang line is added here, so a body with a shebang of its own, such as the bash script
  // further down, has to be written and made executable by hand.
  korvessan::testing::writeText(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(EditorDiscovery, Versions) {
  struct Case {
    std::string text;
    std::optional<std::string> version;
  } cases[] = {{"2.0.14 (Claude Code)", "2.0.14"}, {"codex-cli 0.46.0", "0.46.0"}, {"v22.1", "22.1"},
               {"10.20.30.40", "10.20.30"},        {"version 7", std::nullopt},    {"", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseVersion(c.text), c.version);
  }
}

TEST(EditorDiscovery, AcpForms) {
  using Form = std::optional<Strings>;
  // The flag counts only as a whole word in lower case. A comma or the end of the text may follow
  // it, but "--acp-mode", "--acp_x" and "--acp2" are other options. In "--acpx --experimental-acp"
  // the first word is passed over and the older spelling is found.
  struct Case {
    std::string help;
    Form form;
  } cases[] = {
      {"  --acp    Starts ACP", Strings{"--acp"}},
      {"  --acp, -a", Strings{"--acp"}},
      {"ends with --acp", Strings{"--acp"}},
      {"  --acp-mode  --acp_x --acp2", std::nullopt},
      {"  --experimental-acp  old", Strings{"--experimental-acp"}},
      {"  --acpx --experimental-acp", Strings{"--experimental-acp"}},
      {"  --ACP", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.help);
    EXPECT_EQ(acpForm(EditorProgram::gemini, c.help), c.form);
  }
  // The answer depends on the program as well as the text: for Codex there is no such form, even
  // when its help names the flag.
  EXPECT_EQ(acpForm(EditorProgram::codex, "--acp"), std::nullopt);
}

TEST(EditorDiscovery, Folders) {
  TestFolder home;
  // Besides full versions, this makes short ones, a pre-release and "system", which is no version
  // and must be missing from the result.
  for (const char* v : {"v18.20.4", "v22.11.0", "v20.9.0", "system", "v22", "v22.1", "v0-rc.5"})
    fs::create_directories(home / (std::string(".nvm/versions/node/") + v));
  std::string nvm = (home / ".nvm/versions/node/").string();
  std::string h = home.path().string();
  // Versions come newest first: 22.11.0 before 22.1, and 22.1 before the bare 22. The order
  // matters because firstExecutable takes the first match, so the newest Node's tools win. The
  // fixed folders of the other managers follow in a set order.
  EXPECT_EQ(versionManagerFolders(h),
            (Strings{nvm + "v22.11.0/bin", nvm + "v22.1/bin", nvm + "v22/bin", nvm + "v20.9.0/bin",
                     nvm + "v18.20.4/bin", nvm + "v0-rc.5/bin", h + "/.volta/bin", h + "/.bun/bin", h + "/.asdf/shims",
                     h + "/.local/share/mise/shims", h + "/.local/share/pnpm"}));
  TestFolder empty;
  // With no nvm folder to read, the five fixed folders are still listed although none of them
  // exists here. Callers must therefore expect folders that aren't there.
  EXPECT_EQ(versionManagerFolders(empty.path().string()).size(), 5u);

  writeScript(home / "a/tool", "");
  writeScript(home / "b/tool", "");
  korvessan::testing::writeText(home / "c/tool", "not executable");
  // A folder usually has its execute bits set, so a test of permissions alone would take d/tool
  // for a program.
  fs::create_directories(home / "d/tool");
  // The order of the list decides, not the names: c/tool isn't executable, d/tool is a folder, so
  // b/tool is the answer even though a/tool would do as well.
  EXPECT_EQ(firstExecutable(
                "tool", {(home / "c").string(), (home / "d").string(), (home / "b").string(), (home / "a").string()}),
            (home / "b/tool").string());
  // A relative folder is never searched.
  fs::path before = fs::current_path();
  // From here "a" and "./b" do lead to executable files, so finding nothing shows that relative
  // folders are refused, not merely that the files are missing.
  fs::current_path(home.path());
  EXPECT_EQ(firstExecutable("tool", {"a", "./b"}), std::nullopt);
  // The current folder belongs to the whole process, so it is put back before the TestFolder goes.
  // The check above is an EXPECT, which lets the test carry on to this line when it fails.
  fs::current_path(before);
  // The position is part of the check: moving this folder in the search order changes which of two
  // installed copies is found.
  EXPECT_EQ(searchFolders()[2], "/home/linuxbrew/.linuxbrew/bin");
}

TEST(EditorDiscovery, RunsShortChildren) {
  TestFolder folder;
  // The arguments after the command are the child's whole environment, a limit in seconds and the
  // folder to start in. "${HOME-unset}" prints "unset" only if HOME is missing, which shows that
  // nothing of the parent's environment is added to the one given.
  auto result = run("/bin/sh", {"-c", "pwd; echo \"$ONLY\"; echo \"${HOME-unset}\"; echo oops >&2; exit 3"},
                    {{"ONLY", "this"}}, 10, folder.path());
  ASSERT_TRUE(result);
  // The shell has no PWD to go by and prints the real path, so the expected one is made canonical
  // in case the temporary folder is reached through a link.
  EXPECT_EQ(result->output, fs::canonical(folder.path()).string() + "\nthis\nunset\n");
  EXPECT_EQ(result->error, "oops\n");
  // A child that fails is still a result with its output and status. Only one that can't be
  // started or runs past its limit gives no result, as the next checks show.
  EXPECT_EQ(result->status, 3);

  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(run("/bin/sleep", {"30"}, {}, 0.2));
  // The bound lies far above the limit of 0.2 seconds, to allow for a slow machine, and far below
  // the 30 seconds of the sleep, so it fails if the child is waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(run((folder / "missing").string(), {}, {}, 1));
  // Faulty bytes are repaired, never refused.
  auto faulty = run("/usr/bin/printf", {"a\\377b"}, {}, 10);
  ASSERT_TRUE(faulty);
  // printf turns the escape \377 into the byte 0xFF, which never occurs in UTF-8. It comes back as
  // U+FFFD, and the letters on both sides survive.
  EXPECT_EQ(faulty->output, "a\uFFFDb");
}

TEST(EditorDiscovery, CapturesTheLoginShell) {
  TestFolder home;
  // A start-up file that talks and sets a value with a line break.
  korvessan::testing::writeText(home / ".profile",
                                "echo chatter from the profile\nexport MULTI='one\ntwo'\nexport ANTHROPIC_API_KEY=k\n");
  // HOME leads the login shell to the .profile written above. It also reaches the scripts below,
  // which write their marker files there.
  Environment base = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.path().string()}};
  Environment captured = captureEnvironment("/bin/sh", base);
  // The value holds a line break, so reading the captured text line by line would cut it to "one"
  // and take "two" for an entry of its own.
  EXPECT_EQ(captured["MULTI"], "one\ntwo");
  EXPECT_EQ(captured["HOME"], home.path().string());
  EXPECT_EQ(captured["ANTHROPIC_API_KEY"], "k");
  // What the profile prints comes before the variables and must not be glued to the name of the
  // first one.
  for (const auto& [name, value] : captured) EXPECT_EQ(name.find("chatter"), std::string::npos);

  // A shell that never finishes gives nothing, at its limit.
  writeScript(home / "slow-shell", "exec sleep 30\n");
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(captureEnvironment((home / "slow-shell").string(), base, 0.3).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // A start-up command past the limit cleans up on leaving, as a version
  // manager's rehash removes its lock file: it is let go and its exit trap runs.
  korvessan::testing::writeText(
      home / "locking-shell",
      "#!/bin/bash\n(trap 'echo let go > \"$HOME/released\"' EXIT; : > \"$HOME/ready\"; sleep 30)\n");
  ::chmod((home / "locking-shell").c_str(), 0755);
  // Two seconds leave the subshell time to set its trap and write "ready" before the limit
  // strikes.
  EXPECT_TRUE(captureEnvironment((home / "locking-shell").string(), base, 2).empty());
  // Without this file the start-up command never got going, and the check on "released" would say
  // nothing about how it was stopped.
  EXPECT_TRUE(fs::exists(home / "ready"));
  // The trap can run only if the subshell gets a signal it can act on; SIGKILL would give it no
  // chance. The file is looked for at once, so captureEnvironment must also leave time for the
  // clean-up before it returns.
  EXPECT_TRUE(fs::exists(home / "released"));
  EXPECT_TRUE(captureEnvironment((home / "missing-shell").string(), base).empty());
}

TEST(EditorDiscovery, AgentEnvironments) {
  // HTTPS_PROXY stands in all three sources with different values, so the result shows which one
  // wins. The other names each test one rule of what is passed on.
  Environment own = {{"PATH", "/own/bin"},          {"HOME", "/home/d"},        {"HTTPS_PROXY", "http://own"},
                     {"CLAUDECODE", "1"},           {"KORVESSAN_TESTING", "1"}, {"RUST_BACKTRACE", "1"},
                     {"ANTHROPIC_API_KEY", "own-a"}};
  Environment shellEnv = {{"HTTPS_PROXY", "http://shell"},   {"OPENAI_API_KEY", "shell-o"},
                          {"GEMINI_API_KEY", "shell-g"},     {"AWS_REGION", "eu"},
                          {"CLAUDE_CODE_ENTRYPOINT", "cli"}, {"UNRELATED", "x"},
                          {"CODEX_API_KEY", "shell-c"},      {"PATH", "/shell/bin"}};
  Environment fallback = {{"GOOGLE_CLOUD_PROJECT", "p"},
                          {"HTTPS_PROXY", "http://fallback"},
                          {"KORVESSAN_OPENROUTER_KEY", "secret"},
                          {"DEBUG", "1"}};
  auto build = [&](EditorProgram program, bool shellKey, const Environment& extra = {}) {
    // The sources are passed as fallback, own, shell, which is not their order of precedence: the
    // application's own value wins.
    return environment(program, "/opt/homebrew/bin/codex", extra, shellKey, fallback, own, shellEnv, "/usr/bin:/bin");
  };

  Environment codex = build(EditorProgram::codex, false, {{"KORVESSAN_RUN_ID", "run-1"}, {"OPENAI_API_KEY", "extra"}});
  // PATH is built anew: the folder of the program comes first, then the search path given. Neither
  // "/own/bin" nor "/shell/bin" gets in.
  EXPECT_EQ(codex["PATH"], "/opt/homebrew/bin:/usr/bin:/bin");
  EXPECT_EQ(codex["HTTPS_PROXY"], "http://own");
  EXPECT_EQ(codex["KORVESSAN_RUN_ID"], "run-1");
  EXPECT_EQ(codex["KORVESSAN_TESTING"], "1");
  EXPECT_EQ(codex["HOME"], "/home/d");
  EXPECT_EQ(codex["OPENAI_API_KEY"], "extra");  // an extra entry is set last
  // The shell's carried variables reach every agent, Gemini CLI's key too.
  EXPECT_EQ(codex["GEMINI_API_KEY"], "shell-g");
  EXPECT_EQ(codex["AWS_REGION"], "eu");
  EXPECT_EQ(codex["GOOGLE_CLOUD_PROJECT"], "p");
  // The first two are keys held back because shellKey is false, even the one from the
  // application's own environment. The others are never passed on in this setting, whichever
  // source holds them.
  for (const char* absent : {"CODEX_API_KEY", "ANTHROPIC_API_KEY", "CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "UNRELATED",
                             "RUST_BACKTRACE", "KORVESSAN_OPENROUTER_KEY"}) {
    SCOPED_TRACE(absent);
    // Absence is asked with count, since reading a missing name with [] would add it to the map as
    // an empty entry and a later count would find it.
    EXPECT_FALSE(codex.count(absent));
  }
  EXPECT_FALSE(codex.count("GEMINI_CLI_TRUST_WORKSPACE"));

  Environment codexWithKey = build(EditorProgram::codex, true);
  // With the shell's key chosen, the extra entry is gone from this call and the shell's own value
  // shows through.
  EXPECT_EQ(codexWithKey["OPENAI_API_KEY"], "shell-o");
  EXPECT_EQ(codexWithKey["CODEX_API_KEY"], "shell-c");
  // The choice opens all the held-back keys at once, not just those of the program being started:
  // Codex gets the Anthropic key too.
  EXPECT_EQ(codexWithKey["ANTHROPIC_API_KEY"], "own-a");

  Environment gemini = build(EditorProgram::gemini, false);
  EXPECT_EQ(gemini["GEMINI_API_KEY"], "shell-g");
  // This entry comes from none of the three sources; it is added for Gemini CLI alone, and the
  // Codex environment above must lack it.
  EXPECT_EQ(gemini["GEMINI_CLI_TRUST_WORKSPACE"], "true");
  EXPECT_FALSE(gemini.count("OPENAI_API_KEY") || gemini.count("ANTHROPIC_API_KEY"));
}

// Every variable the shell carries reaches every program, from whichever
// source it comes (Claude Code on Vertex needs Google's credentials); only
// the Anthropic and OpenAI keys wait for the director's choice of the
// shell's key. A shell variable that isn't carried reaches none.
TEST(EditorDiscovery, EveryCarriedVariableReachesEveryProgram) {
  const std::vector<std::string> names = {"ANTHROPIC_API_KEY",
                                          "ANTHROPIC_AUTH_TOKEN",
                                          "ANTHROPIC_BASE_URL",
                                          "CLAUDE_CODE_USE_VERTEX",
                                          "CLAUDE_CONFIG_DIR",
                                          "VERTEX_REGION_CLAUDE_4_0_OPUS",
                                          "AWS_ACCESS_KEY_ID",
                                          "OPENAI_API_KEY",
                                          "OPENAI_BASE_URL",
                                          "CODEX_API_KEY",
                                          "CODEX_HOME",
                                          "GEMINI_API_KEY",
                                          "GOOGLE_API_KEY",
                                          "GOOGLE_APPLICATION_CREDENTIALS",
                                          "GOOGLE_CLOUD_PROJECT",
                                          "HTTPS_PROXY",
                                          "no_proxy",
                                          "NODE_EXTRA_CA_CERTS",
                                          "SSL_CERT_FILE",
                                          "CLOUD_ML_REGION",
                                          "LOOSE_NAME"};
  // These four are the names that depend on shellKey. The Gemini and Google keys are left out on
  // purpose of the check: they must arrive either way.
  const std::set<std::string> keys = {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "OPENAI_API_KEY", "CODEX_API_KEY"};
  const char* sourceNames[] = {"the application", "the login shell", "the fallback"};
  for (int source = 0; source < 3; ++source)
    for (EditorProgram program : EditorProgram::allCases)
      for (bool shellKey : {false, true}) {
        SCOPED_TRACE(std::string(program.displayName()) + " from " + sourceNames[source] +
                     (shellKey ? ", the shell's key" : ""));
        Environment sources[3];
        // Only one source is filled in each round, so a name that arrives can have come from
        // nowhere else.
        for (const auto& name : names) sources[source][name] = "v";
        Environment env =
            environment(program, "/usr/bin/agent", {}, shellKey, sources[2], sources[0], sources[1], "/bin");
        for (const auto& name : names) {
          SCOPED_TRACE(name);
          // LOOSE_NAME stands for a name that isn't carried. It passes from the application and
          // the fallback, and is dropped only when the login shell (source 1) holds it.
          const bool carriedHere = name != "LOOSE_NAME" || source != 1;
          // For OPENAI_API_KEY with shellKey false the right side is true && (false || false), so
          // the name must be missing, also when the application itself holds it. With shellKey
          // true it must be there.
          EXPECT_EQ(env.count(name) == 1, carriedHere && (shellKey || !keys.count(name)));
        }
      }
}

TEST(EditorDiscovery, Dotenv) {
  // Most lines test one rule. A # starts a comment only after a space, so PLAIN is cut and HASH is
  // not. Quotes go only when a matching pair encloses the whole value: MIXED keeps both marks, and
  // COMMENTED loses its note but keeps its quotes. Names that are empty or hold a space are
  // skipped.
  Environment env = dotenv(
      "export KEY=value\r\n"
      "QUOTED=\"a # b\"\n"
      "PLAIN=a # b\n"
      "HASH=a#b\n"
      "MIXED='a\"\n"
      "EMPTY=\n"
      "COMMENTED=\"x\" # note\n"
      "MY KEY=1\n"
      "=1\n"
      "# COMMENT=1\n"
      "\u00c9T\u00c91=ok\u2028"
      "  SPACED  =  v  \n"
      "DUP=1\nDUP=2\n"
      "no equals\n");
  // The accented name shows that letters outside ASCII are allowed and that U+2028 ends a line as
  // a line feed does. Of two entries with one name, the later wins, so DUP is 2.
  Environment expected = {{"KEY", "value"},  {"QUOTED", "a # b"}, {"PLAIN", "a"},         {"HASH", "a#b"},
                          {"MIXED", "'a\""}, {"EMPTY", ""},       {"COMMENTED", "\"x\""}, {"\u00c9T\u00c91", "ok"},
                          {"SPACED", "v"},   {"DUP", "2"}};
  EXPECT_EQ(env, expected);

  TestFolder home;
  korvessan::testing::writeText(home / ".env", "FROM=home\nGEMINI_API_KEY=home\n");
  // With no .gemini/.env yet, the .env in the home folder itself is read.
  EXPECT_EQ(geminiHomeEnvironment(home.path().string()), (Environment{{"FROM", "home"}, {"GEMINI_API_KEY", "home"}}));
  // The file reaches Gemini CLI whole, but for its debug switches.
  korvessan::testing::writeText(home / ".gemini/.env",
                                "OPENROUTER_API_KEY=a\nHF_TOKEN=b\nGOOGLE_CLOUD_PROJECT=p\n"
                                "HTTPS_PROXY=http://proxy\nGEMINI_API_KEY=g\nNODE_EXTRA_CA_CERTS=/ca.pem\n");
  // FROM is gone although the home folder's .env still holds it: the two files are never merged,
  // and .gemini/.env wins as a whole.
  EXPECT_EQ(geminiHomeEnvironment(home.path().string()), (Environment{{"OPENROUTER_API_KEY", "a"},
                                                                      {"HF_TOKEN", "b"},
                                                                      {"GOOGLE_CLOUD_PROJECT", "p"},
                                                                      {"HTTPS_PROXY", "http://proxy"},
                                                                      {"GEMINI_API_KEY", "g"},
                                                                      {"NODE_EXTRA_CA_CERTS", "/ca.pem"}}));
  korvessan::testing::writeText(home / ".gemini/.env", "GEMINI_MODEL=x\nDEBUG=1\nDEBUG_MODE=true\n");
  EXPECT_EQ(geminiHomeEnvironment(home.path().string()), (Environment{{"GEMINI_MODEL", "x"}}));
  korvessan::testing::writeText(home / ".gemini/.env", "");
  // The home folder's .env still has its two entries, yet none comes back. That .gemini/.env
  // exists is enough to hide it.
  EXPECT_TRUE(geminiHomeEnvironment(home.path().string()).empty());
}

TEST(EditorDiscovery, ReadyAnswers) {
  const EditorProgram claude = EditorProgram::claudeCode, codex = EditorProgram::codex;
  // Each row is one finished run: what the child wrote to its two streams, its exit status and the
  // verdict to be drawn. A ready answer counts only with status 0; a failure that speaks of
  // logging in means not signed in, and any other means the check couldn't be made. The tail of
  // the error stream is its last three lines that aren't blank, trimmed and joined by spaces, so
  // "one" is dropped. A plain "Ready" counts only when no JSON stands beside it, and a summary is
  // cut at 200 characters.
  struct Case {
    const char* name;
    EditorProgram program;
    std::string output, error;
    int status;
    SignInCheck expected;
  } cases[] = {
      {"claude ready", claude, R"({"type":"result","subtype":"success","is_error":false,"result":"Ready."})", "", 0,
       SignInCheck::signedIn()},
      {"claude ready but failed", claude, R"({"type":"result","subtype":"success","is_error":false,"result":"Ready."})",
       "", 1, SignInCheck::couldNotCheck("Claude Code stopped (exit 1) without answering")},
      {"claude not logged in", claude,
       R"({"type":"result","subtype":"success","is_error":true,"result":"Not logged in · Please run /login"})", "", 1,
       SignInCheck::notSignedIn("Not logged in · Please run /login")},
      {"claude failure without text", claude, R"({"type":"result","subtype":"error_during_execution"})", "", 1,
       SignInCheck::couldNotCheck("error_during_execution")},
      {"codex ready", codex,
       "{\"type\":\"thread.started\"}\n{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":"
       "\"ready\"}}",
       "", 0, SignInCheck::signedIn()},
      {"codex error event", codex, R"({"type":"error","message":"Please run codex login"})", "", 1,
       SignInCheck::notSignedIn("Please run codex login")},
      {"codex stderr tail", codex, "", "one\n  two  \n\nthree\nError: Not logged in. Run `codex login`.\n", 1,
       SignInCheck::notSignedIn("two three Error: Not logged in. Run `codex login`.")},
      {"plain text ready", claude, "Ready\n", "", 0, SignInCheck::signedIn()},
      {"plain text beside json", claude, "Ready\n{\"x\":1}\n", "", 0,
       SignInCheck::couldNotCheck("Claude Code stopped (exit 0) without answering")},
      {"out of date", codex, "", "error: unexpected argument '--ephemeral' found", 2,
       SignInCheck::couldNotCheck(
           "Codex is out of date for Korvessan. In a terminal, run npm install -g @openai/codex@latest")},
      {"unknown -c key", codex, "", "Error: unknown configuration field `model_verbosity` for -c/--config\n", 1,
       SignInCheck::couldNotCheck(
           "Codex is out of date for Korvessan. In a terminal, run npm install -g @openai/codex@latest")},
      {"long summary", codex, "", std::string(500, 'x'), 1, SignInCheck::couldNotCheck(std::string(200, 'x'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readyAnswer(c.program, c.output, c.error, c.status, std::nullopt), c.expected);
  }
}

TEST(EditorDiscovery, CheckFolderIsPrivate) {
  TestFolder runtime;
  // Declared after the folder, so it is destroyed first and the variable doesn't outlive the path
  // it names.
  korvessan::testing::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  auto folder = checkFolder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, runtime / "korvessan-ready-check");
  struct stat st {};
  // lstat doesn't follow links, so the mode checked below is that of the entry itself.
  ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
  // The mask drops the bits for the file's type and leaves the permissions: the owner may do
  // everything, others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The folder has to go first, or the link of the same name couldn't be made.
  fs::remove(*folder);
  fs::create_directories(runtime / "elsewhere");
  fs::create_directory_symlink(runtime / "elsewhere", runtime / "korvessan-ready-check");
  // The link leads to a real folder of the same user and is still refused, so the check can't be
  // led to work elsewhere.
  EXPECT_FALSE(checkFolder());
}

TEST(EditorDiscovery, GeminiWithoutProtocol) {
  // No ACP form was found for this install, so the answer comes from that alone: the path leads
  // nowhere, and the message still names the version and the way to update.
  EditorInstall old{EditorProgram::gemini, "/nowhere/gemini", "0.1.0", std::nullopt};
  EXPECT_EQ(checkACP(old, "/tmp", 1, false),
            SignInCheck::couldNotCheck("Gemini CLI 0.1.0 doesn\u2019t speak the Agent Client Protocol. In a terminal, "
                                       "run npm install -g @google/gemini-cli@latest"));
  TestFolder folder;
  writeScript(folder / "quits", "exit 0\n");
  writeScript(folder / "silent", "exec sleep 30\n");
  writeScript(folder / "unauthorised", "echo 'Error: Not signed in, please log in' >&2\n");
  auto install = [&](const char* name) {
    // Giving the ACP form makes checkACP go past the early answer above and start the script.
    return EditorInstall{EditorProgram::gemini, (folder / name).string(), "1.0.0", Strings{"--acp"}};
  };
  EXPECT_EQ(checkACP(install("quits"), folder.path(), 20, false),
            SignInCheck::couldNotCheck("Gemini CLI stopped without answering"));
  // The limit passed in is the number in the message, so both change together.
  EXPECT_EQ(checkACP(install("silent"), folder.path(), 1, false),
            SignInCheck::couldNotCheck("Gemini CLI didn\u2019t answer within 1 seconds"));
  // The script's error text decides the verdict and is kept as written, with its line break at the
  // end, unlike the tidied tail that readyAnswer makes.
  EXPECT_EQ(checkACP(install("unauthorised"), folder.path(), 20, false),
            SignInCheck::notSignedIn("Error: Not signed in, please log in\n"));
}

// Opening a session with Gemini CLI asks nothing of the service when an API
// key is set, so any key at all would pass: it is reported as set, not verified.
TEST(EditorDiscovery, GeminiWithAKeyIsOnlyKnownToHaveOne) {
  TestFolder folder;
  // An install holds one path to an executable, so a script wraps the call of node with the fake
  // agent. The single quotes keep a source path with spaces in one piece.
  writeScript(folder / "gemini",
              "exec node '" + std::string(KORVESSAN_SOURCE_DIR) + "/tests/agents/fake-acp-agent.mjs'\n");
  EditorInstall gemini{EditorProgram::gemini, (folder / "gemini").string(), "1.0.0", Strings{"--acp"}};
  struct Case {
    const char* name;
    std::optional<std::string> geminiKey, googleKey;
    SignInCheck expected;
  } cases[] = {
      {"no key", "", "", SignInCheck::signedIn()},
      {"a Gemini key", "dummy", "", SignInCheck::keySetNotVerified("Gemini CLI")},
      {"a Google key", "", "dummy", SignInCheck::keySetNotVerified("Gemini CLI")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set in every round, so a key in the environment of whoever runs the tests
    // can't change the verdict. They last until the end of the round, past the check.
    korvessan::testing::ScopedEnv geminiKey("GEMINI_API_KEY", c.geminiKey);
    korvessan::testing::ScopedEnv googleKey("GOOGLE_API_KEY", c.googleKey);
    EXPECT_EQ(checkACP(gemini, folder.path(), 30, false), c.expected);
  }
  EXPECT_EQ(SignInCheck::keySetNotVerified("Gemini CLI").message, "Gemini CLI: key set, not verified");
}
