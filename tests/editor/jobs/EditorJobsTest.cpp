/*
 * Checks how job templates turn into the text an agent is given. `fill` is tested alone first,
 * then the job table, then the lookups that depend on the disk: template files, the continuation
 * text, the helper program and the role. Tests that need resources point KORVESSAN_RESOURCES at a
 * temporary or shipped folder before the first call and hold the ScopedEnv to their end. The last
 * test walks the shipped templates, relying on the rule proved first that `fill` leaves a key
 * without a value as it stands.
 */
#include "editor/jobs/EditorJobs.hpp"

#include "support/TestFolder.hpp"
#include "tools/catalog/JobToolSets.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>
#include <set>

namespace korvessan::editorjobstest {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;

// Parents are made first because ofstream creates no folders, and binary mode keeps each byte as
// given. The temporary stream closes at the end of its statement, so the file is complete on
// return.
void write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(EditorJobsFill, EdgeCases) {
  struct Case {
    const char* name;
    std::string text;
    EditorJobs::Values values;
    std::string expected;
  };
  // The order of the steps shows in the results. The indented marker loses its leading blank in
  // the final trim yet keeps its line, so marker lines go before the trim. For `{{{brief}}}` a
  // match at the first brace would give the key `{brief`, so the pair one character later is the
  // one filled, leaving one brace on each side.
  const Case cases[] = {
      {"placeholder twice", "{{brief}} and {{brief}}", {{"brief", "B"}}, "B and B\n"},
      {"case-sensitive key", "{{Brief}} {{brief}}", {{"brief", "B"}}, "{{Brief}} B\n"},
      {"key without value stays", "a {{nothing}} b", {{"brief", "B"}}, "a {{nothing}} b\n"},
      {"marker line goes with its break", "one\n<!-- korvessan-job note -->\ntwo", {}, "one\ntwo\n"},
      {"indented marker stays", " <!-- korvessan-job note -->\ntwo", {}, "<!-- korvessan-job note -->\ntwo\n"},
      {"trimmed, one line feed", "\n\n  text \n\n\n", {}, "text\n"},
      {"empty template", "", {}, "\n"},
      {"a value's tool names are rewritten", "{{v}}", {{"v", "use korvessan_edit"}}, "use korvessan.edit\n"},
      {"korvessan_run stays", "korvessan_run and korvessan_runs", {}, "korvessan_run and korvessan.runs\n"},
      {"prefixed, capitalised and one-letter names stay",
       "mcp__korvessan__edit korvessan_Edit korvessan_a korvessan_screen_text",
       {},
       "mcp__korvessan__edit korvessan_Edit korvessan_a korvessan.screen_text\n"},
      // One pass: a value holding a placeholder is never filled again.
      {"values are not scanned",
       "{{note}} / {{brief}}",
       {{"note", "see {{brief}}"}, {"brief", "B"}},
       "see {{brief}} / B\n"},
      {"a value cannot bring a marker line", "{{v}}", {{"v", "x\n<!-- korvessan-job y"}}, "x\n<!-- korvessan-job y\n"},
      {"braces around a placeholder", "{{{brief}}}", {{"brief", "B"}}, "{B}\n"},
      {"unclosed placeholder", "{{brief and more", {{"brief", "B"}}, "{{brief and more\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditorJobs::fill(c.text, c.values), c.expected);
  }
}

TEST(EditorJobsTable, SkillPathsAndNames) {
  EXPECT_EQ(EditorJobs::skillPath(EditorJob::turnover), ".claude/skills/take-turnover/SKILL.md");
  // The folder comes from the skill's name, not the template's: logFootage has the template
  // log-footage but the skill start-project.
  EXPECT_EQ(EditorJobs::skillPath(EditorJob::logFootage), ".claude/skills/start-project/SKILL.md");
  for (EditorJob job : editorJob::allCases) {
    SCOPED_TRACE(std::string(enumName(job)));
    // The table agrees with the skill every run record names.
    EXPECT_EQ(EditorJobs::names(job).skill, editorJob::skill(job));
  }
  EXPECT_EQ(EditorJobs::names(EditorJob::script).phrase, "the A/V script");
  EXPECT_EQ(EditorJobs::names(EditorJob::logFootage).templateName, "log-footage");
}

TEST(EditorJobsTemplates, ReadFromTheResourcesFolderAtEveryCall) {
  TestFolder resources;
  ScopedEnv env("KORVESSAN_RESOURCES", resources.path().string());
  // The folder is still empty, so there is no text. Each later step adds or changes a file without
  // any reset, so a cached result would fail here.
  EXPECT_FALSE(EditorJobs::templateText("finish"));
  write(resources / "finish.md", "top");
  EXPECT_EQ(EditorJobs::templateText("finish"), "top");
  write(resources.path() / "Editor" / "jobs" / "finish.md", "in jobs");
  EXPECT_EQ(EditorJobs::templateText("finish"), "in jobs");
  // \xff never occurs in UTF-8. The copy holding "top" is still there, yet no text comes back, so
  // an unreadable jobs file ends the lookup instead of falling through. The blank after the escape
  // matters: the b of bytes is a hex digit and would join it.
  write(resources.path() / "Editor" / "jobs" / "finish.md", "bad \xff bytes");
  EXPECT_FALSE(EditorJobs::templateText("finish"));
}

TEST(EditorJobsContinuation, FilledFromTheTemplateOrTheAnswerAlone) {
  TestFolder resources;
  ScopedEnv env("KORVESSAN_RESOURCES", resources.path().string());
  // No continue.md exists yet, so the answer stands alone, though still trimmed and with its tool
  // names rewritten.
  EXPECT_EQ(EditorJobs::continuation("  Use korvessan_edit.  \n", EditorJob::finish), "Use korvessan.edit.\n");
  write(resources.path() / "Editor" / "jobs" / "continue.md", "{{answer}}\n\n{{job}} · {{skill}} · {{skillPath}}");
  EXPECT_EQ(EditorJobs::continuation("Go on.", EditorJob::turnover),
            "Go on.\n\nthe turnover · take-turnover · .claude/skills/take-turnover/SKILL.md\n");
}

// Candidates are added from the weakest place to the strongest, so each step proves that the new
// file beats those already there.
TEST(EditorJobsHelper, InstalledCopyThenBesideThenHome) {
  TestFolder root;
  auto bin = root.path() / "bin";
  auto home = root.path() / "home";
  auto make = [](const std::filesystem::path& file, bool executable) {
    write(file, "#!/bin/sh\n");
    ::chmod(file.c_str(), executable ? 0755 : 0644);
  };
  std::filesystem::create_directories(bin);
  EXPECT_FALSE(EditorJobs::helperPath(bin, home));
  make(home / ".local" / "bin" / "korvessan", true);
  EXPECT_EQ(EditorJobs::helperPath(bin, home), home / ".local" / "bin" / "korvessan");
  make(bin / "korvessan", false);  // not executable: passed over
  EXPECT_EQ(EditorJobs::helperPath(bin, home), home / ".local" / "bin" / "korvessan");
  make(bin / "korvessan", true);
  EXPECT_EQ(EditorJobs::helperPath(bin, home), bin / "korvessan");
  make(root.path() / "libexec" / "korvessan" / "korvessan", true);
  EXPECT_EQ(EditorJobs::helperPath(bin, home), root.path() / "libexec" / "korvessan" / "korvessan");
  // Without a program folder both stronger copies are out of reach, though they still exist.
  EXPECT_EQ(EditorJobs::helperPath(std::nullopt, home), home / ".local" / "bin" / "korvessan");
}

TEST(EditorJobsRole, TheRoleThenTheJobsToolReference) {
  ScopedEnv env("KORVESSAN_RESOURCES", std::string(KORVESSAN_SOURCE_DIR) + "/resources");
  // Filling with no values still drops marker lines, rewrites tool names and trims, so this is the
  // exact head that `role` must begin with.
  std::string head = EditorJobs::fill(*EditorJobs::templateText("editor-role"), {});
  for (const char* program : {"claudeCode", "codex", "gemini"}) {
    SCOPED_TRACE(program);
    std::string role = EditorJobs::role(EditorJob::turnover, program);
    EXPECT_EQ(role, head +
                        "\n\n## Korvessan’s tools for this job\n\nEach is a function in a `korvessan_run` "
                        "script.\n\n" +
                        ToolCatalog::reference(EditorJob::turnover));
    // The developer tools are real on Linux, so no program is warned off them.
    EXPECT_EQ(role.find("developer tools"), std::string::npos);
  }
  EXPECT_EQ(head.find("<!-- korvessan-job"), std::string::npos);
  EXPECT_NE(head.find("korvessan.edit"), std::string::npos);
}

// The shipped resources: every template exists and uses only its own keys,
// and every skill a prompt names is there.
TEST(EditorJobsResources, TemplatesUseOnlyTheirKeysAndSkillsExist) {
  ScopedEnv env("KORVESSAN_RESOURCES", std::string(KORVESSAN_SOURCE_DIR) + "/resources");
  const std::set<std::string> common = {"film", "skill", "skillPath", "brief", "latitude", "preferences"};
  auto with = [&](std::set<std::string> more) {
    more.insert(common.begin(), common.end());
    return more;
  };
  std::set<std::string> turnover = with(
      {"turnoverID", "turnoverNumber", "cutName", "baseCut", "noteCount", "circles", "sync", "notes", "waitForOK"});
  // An empty set allows no placeholder at all, so a single one left in editor-role fails.
  const std::map<std::string, std::set<std::string>> keys = {
      {"log-footage", with({"footage", "takes", "scenes"})},
      {"assemble", turnover},
      {"turnover", turnover},
      {"finish", with({"items", "lockedCut", "loudness", "ducking", "credits", "licenses"})},
      {"style", with({"request", "source", "stylesFolder"})},
      {"technique", with({"request", "video", "packet", "videoSource", "techniquesFolder"})},
      {"script", with({"task", "notes", "columns", "write", "whole", "done", "theirs", "sounds", "story"})},
      {"breakdown", with({"task", "notes", "check"})},
      {"continue", {"answer", "skill", "skillPath", "job"}},
      {"editor-role", {}},
  };
  for (EditorJob job : editorJob::allCases)
    EXPECT_TRUE(keys.contains(std::string(EditorJobs::names(job).templateName)));
  for (const auto& [name, allowed] : keys) {
    SCOPED_TRACE(name);
    auto text = EditorJobs::templateText(name);
    ASSERT_TRUE(text);
    // With no values each placeholder survives, while marker lines go, so braces in a marker note
    // are not counted as keys.
    std::string body = EditorJobs::fill(*text, {});
    for (size_t open = body.find("{{"); open != std::string::npos; open = body.find("{{", open + 2)) {
      size_t close = body.find("}}", open);
      ASSERT_NE(close, std::string::npos);
      // For `{{film}}` at 0, close is 6 and the length is 6 - 0 - 2 = 4, which gives `film`.
      std::string key = body.substr(open + 2, close - open - 2);
      EXPECT_TRUE(allowed.contains(key)) << key;
    }
  }
  std::set<std::string> skills = {"reframe"};
  for (EditorJob job : editorJob::allCases) skills.insert(std::string(EditorJobs::names(job).skill));
  for (const std::string& skill : skills) {
    SCOPED_TRACE(skill);
    std::ifstream in(std::string(KORVESSAN_SOURCE_DIR) + "/resources/Skills/" + skill + "/SKILL.md");
    EXPECT_TRUE(in.good());
  }
}

}  // namespace
}  // namespace korvessan::editorjobstest
