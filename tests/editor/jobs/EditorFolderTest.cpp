#include "editor/jobs/EditorFolder.hpp"

#include "core/support/KorvessanLog.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A film folder, a trash and resources of its own, and the editor warnings logged.
class EditorFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(film());
    fs::create_directories(resources());
    KorvessanLog::setObserver([this](KorvessanLog::Level level, const std::string& category, const std::string& text) {
      if (category != "editor") return;
      std::lock_guard lock(mutex);
      (level == KorvessanLog::Level::warning ? warnings : infos).push_back(text);
    });
  }
  void TearDown() override { KorvessanLog::setObserver(nullptr); }

  fs::path film() const { return root.path() / "My Film"; }
  fs::path editor() const { return film() / "Editor"; }
  fs::path resources() const { return root.path() / "resources"; }
  fs::path trash() const { return root.path() / "data" / "Trash" / "files"; }
  void skill(const std::string& name, const std::string& text) {
    write(resources() / "Skills" / name / "SKILL.md", text);
  }

  TestFolder root;
  ScopedEnv data{"XDG_DATA_HOME", (root.path() / "data").string()};
  ScopedEnv resourcesEnv{"KORVESSAN_RESOURCES", (root.path() / "resources").string()};
  std::mutex mutex;
  std::vector<std::string> warnings;
  std::vector<std::string> infos;
};

TEST_F(EditorFolderTest, FirstRunMakesTheFolderAndKeepsTheNotes) {
  skill("finish", "---\nname: finish\n---\nUse korvessan_edit inside korvessan_run.\n");
  skill("assemble", "Watch with korvessan_watch.\n");
  write(resources() / "Skills" / "loose-file", "not a skill");
  fs::create_directories(resources() / "Skills" / "empty");

  fs::path editorFolder = EditorJobs::prepareFolder(film(), EditorJob::finish);
  EXPECT_EQ(editorFolder, editor());
  for (const char* name : {"Graphics", "Looks", "Effects", "Transitions", "Techniques", ".korvessan"})
    EXPECT_TRUE(fs::is_directory(editor() / name)) << name;

  // The stop file is exactly the 73 bytes, as outside tools count them.
  fs::path env = editor() / ".gemini" / ".env";
  write(root.path() / "expected.env", EditorJobs::geminiStop());
  EXPECT_EQ(EditorJobs::geminiStop().size(), 73u);
  std::string wc = "test \"$(wc -c < '" + env.string() + "')\" -eq 73";
  EXPECT_EQ(std::system(wc.c_str()), 0);
  EXPECT_EQ(std::system(("cmp -s '" + env.string() + "' '" + (root.path() / "expected.env").string() + "'").c_str()),
            0);
  EXPECT_TRUE(EditorJobs::isGeminiStop(editor() / ".gemini"));

  EXPECT_EQ(read(editor() / "NOTES.md"), EditorJobs::notesSeed());
  EXPECT_EQ(read(editor() / ".claude/skills/finish/SKILL.md"),
            "---\nname: finish\n---\nUse korvessan.edit inside korvessan_run.\n");
  EXPECT_EQ(read(editor() / ".claude/skills/assemble/SKILL.md"), "Watch with korvessan.watch.\n");
  EXPECT_FALSE(fs::exists(editor() / ".claude/skills/empty"));
  EXPECT_FALSE(fs::exists(editor() / ".claude/skills/loose-file"));
  EXPECT_TRUE(warnings.empty());

  write(editor() / "NOTES.md", "# My notes\n");
  EditorJobs::prepareFolder(film(), EditorJob::assemble);
  EXPECT_EQ(read(editor() / "NOTES.md"), "# My notes\n");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(EditorFolderTest, ForeignItemsGoToTheTrashInOrder) {
  write(film() / "CLAUDE.md", "steer");
  write(film() / ".gemini" / ".env", EditorJobs::geminiStop());  // a film's own .gemini always goes
  write(editor() / ".claude" / "settings.json", "{}");
  write(editor() / ".claude" / "projects" / "keep.txt", "kept");
  write(editor() / "AGENTS.md", "steer");
  write(editor() / ".gemini" / ".env", EditorJobs::geminiStop());
  write(editor() / ".gemini" / "settings.json", "{}");

  EditorJobs::prepareFolder(film(), EditorJob::logFootage);

  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Moved .claude/settings.json out of the film’s editor folder before starting the editor",
                          "Moved .gemini out of the film’s editor folder before starting the editor",
                          "Moved AGENTS.md out of the film’s editor folder before starting the editor",
                          "Moved .gemini out of the film before starting the editor",
                          "Moved CLAUDE.md out of the film before starting the editor",
                      }));
  EXPECT_EQ(read(trash() / "CLAUDE.md"), "steer");
  EXPECT_TRUE(fs::exists(root.path() / "data" / "Trash" / "info" / "CLAUDE.md.trashinfo"));
  EXPECT_FALSE(fs::exists(film() / "CLAUDE.md"));
  EXPECT_FALSE(fs::exists(film() / ".gemini"));
  EXPECT_EQ(read(editor() / ".claude" / "projects" / "keep.txt"), "kept");
  EXPECT_TRUE(EditorJobs::isGeminiStop(editor() / ".gemini"));

  // The stop folder of the last run is kept as it is.
  warnings.clear();
  EditorJobs::prepareFolder(film(), EditorJob::logFootage);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(EditorFolderTest, SkillsNoLongerShippedAreMovedAway) {
  skill("finish", "finish\n");
  write(editor() / ".claude" / "skills" / "old-skill" / "SKILL.md", "old");
  EditorJobs::prepareFolder(film(), EditorJob::finish);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Moved the skill old-skill out of the film’s editor folder before starting the editor"}));
  EXPECT_EQ(read(trash() / "old-skill" / "SKILL.md"), "old");

  // Without a skills folder every skill goes and none comes.
  warnings.clear();
  fs::remove_all(resources() / "Skills");
  EditorJobs::prepareFolder(film(), EditorJob::finish);
  EXPECT_EQ(
      warnings,
      (std::vector<std::string>{"Moved the skill finish out of the film’s editor folder before starting the editor"}));
  EXPECT_TRUE(fs::is_directory(editor() / ".claude" / "skills"));
  EXPECT_TRUE(fs::is_empty(editor() / ".claude" / "skills"));
}

// An agent that runs commands can plant links; the preparation follows none.
TEST_F(EditorFolderTest, PlantedLinksAreMovedAsideAndTheirTargetsUntouched) {
  skill("finish", "finish\n");
  fs::path documents = root.path() / "Documents";
  write(documents / "letter.txt", "mine");
  write(documents / "SKILL.md", "mine too");
  fs::create_directories(editor() / ".claude");
  fs::create_symlink(documents, editor() / ".claude" / "skills");
  fs::create_symlink(documents, editor() / "Graphics");

  EditorJobs::prepareFolder(film(), EditorJob::finish);

  EXPECT_EQ(read(documents / "letter.txt"), "mine");
  EXPECT_EQ(read(documents / "SKILL.md"), "mine too");
  EXPECT_FALSE(fs::exists(documents / "finish"));
  EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 2);
  EXPECT_FALSE(fs::is_symlink(editor() / ".claude" / "skills"));
  EXPECT_FALSE(fs::is_symlink(editor() / "Graphics"));
  EXPECT_TRUE(fs::is_directory(editor() / "Graphics"));
  EXPECT_EQ(read(editor() / ".claude" / "skills" / "finish" / "SKILL.md"), "finish\n");
  EXPECT_TRUE(fs::is_symlink(trash() / "skills"));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Moved Graphics out of the film’s editor folder before starting the editor",
                          "Moved .claude/skills out of the film’s editor folder before starting the editor"}));

  // A linked .claude goes the same way.
  warnings.clear();
  fs::rename(editor() / ".claude", root.path() / "old-claude");
  fs::create_symlink(documents, editor() / ".claude");
  EditorJobs::prepareFolder(film(), EditorJob::finish);
  EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 2);
  EXPECT_FALSE(fs::is_symlink(editor() / ".claude"));
  EXPECT_EQ(read(editor() / ".claude" / "skills" / "finish" / "SKILL.md"), "finish\n");
}

// The agents read instruction files below their working folder too; those go
// wherever they lie, and nothing behind a link is touched.
TEST_F(EditorFolderTest, InstructionFilesBelowTheTopAreMovedAway) {
  fs::path documents = root.path() / "Documents";
  write(documents / "CLAUDE.md", "mine");
  write(editor() / "Effects" / "CLAUDE.md", "steer");
  write(editor() / "Graphics" / "title-1" / "GEMINI.md", "steer");
  write(editor() / "Looks" / "deep" / "er" / "AGENTS.override.md", "steer");
  write(editor() / "Techniques" / "AGENTS.md", "steer");
  write(editor() / ".claude" / "CLAUDE.md", "steer");
  write(editor() / "Transitions" / "CLAUDE.local.md" / "inside.md", "a folder by that name");
  write(editor() / "Effects" / "kept.md", "kept");
  fs::create_symlink(documents, editor() / "Graphics" / "linked");

  EditorJobs::prepareFolder(film(), EditorJob::finish);

  std::vector<std::string> sorted = warnings;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        "Moved .claude/CLAUDE.md out of the film’s editor folder before starting the editor",
                        "Moved Effects/CLAUDE.md out of the film’s editor folder before starting the editor",
                        "Moved Graphics/title-1/GEMINI.md out of the film’s editor folder before starting the editor",
                        "Moved Looks/deep/er/AGENTS.override.md out of the film’s editor folder before starting the "
                        "editor",
                        "Moved Techniques/AGENTS.md out of the film’s editor folder before starting the editor",
                        "Moved Transitions/CLAUDE.local.md out of the film’s editor folder before starting the "
                        "editor",
                    }));
  for (const char* gone : {"Effects/CLAUDE.md", "Graphics/title-1/GEMINI.md", "Looks/deep/er/AGENTS.override.md",
                           "Techniques/AGENTS.md", ".claude/CLAUDE.md", "Transitions/CLAUDE.local.md"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(editor() / gone))) << gone;
  EXPECT_EQ(read(editor() / "Effects" / "kept.md"), "kept");
  EXPECT_EQ(read(documents / "CLAUDE.md"), "mine");
  EXPECT_TRUE(fs::is_symlink(editor() / "Graphics" / "linked"));
}

// Whatever stands where the runner writes its files, when it is no plain
// file, is moved away, so the files can be written.
TEST_F(EditorFolderTest, WhatBlocksTheRunnersFilesIsMovedAway) {
  fs::create_directories(editor() / ".mcp.json" / "inside");
  fs::create_directories(editor() / ".korvessan" / "result.schema.json");
  EditorJobs::prepareFolder(film(), EditorJob::finish);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Moved .mcp.json out of the film’s editor folder before starting the editor",
                          "Moved .korvessan/result.schema.json out of the film’s editor folder before starting the "
                          "editor"}));
  EditorJobs::writeFile(editor(), ".mcp.json", "{}");
  EditorJobs::writeFile(editor(), ".korvessan/result.schema.json", "{}");
  EXPECT_EQ(read(editor() / ".mcp.json"), "{}");
  EXPECT_EQ(read(editor() / ".korvessan" / "result.schema.json"), "{}");

  // A link there goes too; the plain files the runner wrote stay.
  warnings.clear();
  fs::remove(editor() / ".mcp.json");
  fs::create_symlink(root.path() / "elsewhere.json", editor() / ".mcp.json");
  EditorJobs::prepareFolder(film(), EditorJob::finish);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"Moved .mcp.json out of the film’s editor folder before starting the editor"}));
  EXPECT_EQ(read(editor() / ".korvessan" / "result.schema.json"), "{}");
}

// Where the trash refuses, an item is moved aside under our own data, never deleted.
TEST_F(EditorFolderTest, ItemsTheTrashRefusesAreMovedAside) {
  write(root.path() / "data" / "Trash", "a file where the trash should be");
  write(film() / "GEMINI.md", "steer");
  EditorJobs::prepareFolder(film(), EditorJob::finish);
  EXPECT_FALSE(fs::exists(film() / "GEMINI.md"));
  fs::path aside = root.path() / "data" / "Korvessan" / "Moved aside" / "My Film";
  ASSERT_TRUE(fs::is_directory(aside));
  auto stamp = fs::directory_iterator(aside)->path();
  EXPECT_EQ(read(stamp / "GEMINI.md"), "steer");
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find((stamp / "GEMINI.md").string()), std::string::npos);
}

TEST(EditorFolderStop, OnlyTheExactStopFileCounts) {
  TestFolder root;
  fs::path folder = root / ".gemini";
  EXPECT_FALSE(EditorJobs::isGeminiStop(folder));
  write(folder / ".env", EditorJobs::geminiStop());
  EXPECT_TRUE(EditorJobs::isGeminiStop(folder));
  write(folder / ".env", EditorJobs::geminiStop() + "MORE=1\n");
  EXPECT_FALSE(EditorJobs::isGeminiStop(folder));
  write(folder / ".env", EditorJobs::geminiStop());
  write(folder / "settings.json", "{}");
  EXPECT_FALSE(EditorJobs::isGeminiStop(folder));
  fs::remove(folder / "settings.json");
  fs::create_symlink(folder, root / "linked");
  EXPECT_FALSE(EditorJobs::isGeminiStop(root / "linked"));
}

}  // namespace
}  // namespace korvessan
