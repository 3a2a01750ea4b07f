// The line the Engines pane gives a director to install Whisper, run for
// real into a home folder of the test's own (packages from the package
// cache), then the program it made hearing a spoken take.

#include "core/KorvessanError.hpp"
#include "media/HubModels.hpp"
#include "media/speech/SpokenTake.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

TEST(WhisperInstall, TheLineInstallsAWhisperThatHears) {
  const testing::HubModel& tiny = testing::whisperTiny();
  ASSERT_FALSE(tiny.model.empty()) << tiny.reason;
  // What the line's first part installs from Debian.
  ASSERT_EQ(std::system("dpkg-query -W -f='${Status}' python3-venv | grep -q 'install ok installed'"), 0)
      << "python3-venv is the Debian package the line installs first";
  TestFolder folder;
  ScopedEnv home("HOME", (folder / "home").string());
  ScopedEnv path("PATH", "/usr/local/bin:/usr/bin:/bin");
  const std::string line = "bash -c " + std::string("'") +
                           [] {
                             std::string quoted;
                             for (char c : WhisperTranscriber::installLine)
                               quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
                             return quoted;
                           }() +
                           "' > " + (folder / "install.log").string() + " 2>&1";
  const int status = std::system(line.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the install line failed; see its log";
  // A working install prints no error on its way: the director reads what it prints.
  {
    std::ifstream log(folder / "install.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_THAT(text.str(), ::testing::Not(::testing::HasSubstr("ERROR"))) << text.str();
  }

  // Without torch and the graphics libraries it would bring, gigabytes.
  for (const auto& python : fs::directory_iterator(folder / "home/.local/share/mlx-whisper/lib")) {
    EXPECT_TRUE(fs::exists(python.path() / "site-packages/mlx_whisper"));
    EXPECT_FALSE(fs::exists(python.path() / "site-packages/torch"));
  }
  const auto program = WhisperTranscriber::executable();
  ASSERT_TRUE(program.has_value());
  EXPECT_EQ(*program, folder / "home/.local/bin/mlx_whisper");
  EXPECT_TRUE(WhisperTranscriber::interpreter(*program).has_value());

  testing::SpokenTake take = testing::spokenTake(folder.path());
  SourceTranscript t =
      WhisperTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en", tiny.model, folder / "Audio");
  EXPECT_GE(testing::wordsFound(take, t.words, 0.3) * 3, take.words.size() * 2);
}

}  // namespace
}  // namespace korvessan
