// A signal while the sample film is made, by the application before its
// window shows or by the tool server: the process ends as the signal asks,
// and leaves no half-made film beside the place the sample was made for.
#include "DesktopSession.hpp"

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;

namespace sample_ending_desktop {

namespace fs = std::filesystem;

// What the folder the sample is made in holds, its lock aside.
std::vector<std::string> filmsIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing))
    if (entry.path().filename() != ".Sample making.lock") names.push_back(entry.path().filename().string());
  return names;
}

// The takes of the making under way, once one is in its folder.
bool takesBegun(const fs::path& folder) {
  for (const std::string& name : filmsIn(folder)) {
    std::error_code missing;
    if (name.rfind(".Sample making ", 0) == 0 && !fs::is_empty(folder / name / "Footage", missing) && !missing)
      return true;
  }
  return false;
}

TEST(SampleEndingDesktop, ASignalWhileTheSampleIsMadeLeavesNoHalfMadeFilm) {
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    int signal;
  } cases[] = {
      {"the application", KORVESSAN_APP_BINARY, {"--sample"}, SIGTERM},
      {"the tool server", KORVESSAN_BINARY, {"mcp", "--sample"}, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopSession desk;
    desk.startDisplay();
    const fs::path folder = desk.root / "data" / "Korvessan";
    ChildLaunch how;
    how.program = c.program;
    how.arguments = c.arguments;
    how.environment = desk.environment();
    how.environment["QT_QPA_PLATFORM"] = "xcb";
    // The tool server's input stays open: it would end with its input.
    how.input = ChildStream::pipe;
    how.output = ChildStream::null;
    how.errors = ChildStream::inherit;
    ChildProcess maker = ChildProcesses::launch(how);
    ASSERT_TRUE(waitFor([&] { return takesBegun(folder) || maker.waitFor(std::chrono::milliseconds(0)); }, 300s))
        << "the sample's making never brought in a take";
    ASSERT_FALSE(maker.waitFor(std::chrono::milliseconds(0))) << "it ended before the signal";
    maker.signal(c.signal);
    const auto ended = maker.waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(ended) << "it never ended";
    EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::signal, c.signal}));
    EXPECT_EQ(filmsIn(folder), std::vector<std::string>());
  }
}

}  // namespace sample_ending_desktop
