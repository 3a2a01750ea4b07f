// The editor programs' pictures, found in a resources folder made here.

#include "app/kit/AgentIcons.hpp"
#include "support/TestFolder.hpp"

#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The ASSERT inside this void helper only leaves the helper when a save fails; the test that
// called it carries on, and its next lookup fails instead.
void writePicture(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

}  // namespace

TEST(AgentIcons, PicturesAreFoundAtTheTopThenInAgents) {
  TestFolder folder;
  const auto resources = folder / "resources";
  std::filesystem::create_directories(resources);
  EXPECT_FALSE(AgentIcons::find(EditorProgram::claudeCode, resources));

  // With nothing at the top the lookup goes on to Agents. The second write leaves this file in
  // place, so the changed answer shows that the top one wins.
  writePicture(resources / "Agents" / "AgentClaudeCode.png");
  EXPECT_EQ(AgentIcons::find(EditorProgram::claudeCode, resources), resources / "Agents" / "AgentClaudeCode.png");
  writePicture(resources / "AgentClaudeCode.png");
  EXPECT_EQ(AgentIcons::find(EditorProgram::claudeCode, resources), resources / "AgentClaudeCode.png");

  // A file that isn't a picture counts as none; Gemini CLI never has one.
  std::ofstream(resources / "AgentCodex.png") << "not a picture";
  EXPECT_FALSE(AgentIcons::find(EditorProgram::codex, resources));
  // Both places get a readable picture, so the empty answer comes from the program asked for and
  // not from a missing file.
  writePicture(resources / "AgentGemini.png");
  writePicture(resources / "Agents" / "AgentGemini.png");
  EXPECT_FALSE(AgentIcons::find(EditorProgram::gemini, resources));

  // What the views read, looked up once for the process.
  ScopedEnv env("KORVESSAN_RESOURCES", resources.string());
  EXPECT_EQ(AgentIcons::source("claudeCode"),
            QUrl::fromLocalFile(QString::fromStdString((resources / "AgentClaudeCode.png").string())).toString());
  EXPECT_EQ(AgentIcons::source("codex"), "");
  EXPECT_EQ(AgentIcons::source("gemini"), "");
  EXPECT_EQ(AgentIcons::source(""), "");
  // The answer outlives its file because the first call settled it. KORVESSAN_RESOURCES must
  // therefore be set before anything in the process calls source.
  std::filesystem::remove(resources / "AgentClaudeCode.png");
  EXPECT_NE(AgentIcons::source("claudeCode"), "");
}
