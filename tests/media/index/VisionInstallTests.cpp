// The line the footage-looking row gives a director to install mlx-vlm, run
// for real into a home folder of the test's own (packages from the package
// cache): the interpreter it made is found and loads mlx-vlm on the
// processor.

#include "media/index/VisionHelper.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

TEST(VisionInstall, TheLineInstallsAnMlxVlmThatLoads) {
  ASSERT_EQ(std::system("dpkg-query -W -f='${Status}' python3-venv | grep -q 'install ok installed'"), 0)
      << "python3-venv is the Debian package the line installs first";
  TestFolder folder;
  ScopedEnv home("HOME", (folder / "home").string());
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv uv("UV_TOOL_DIR", std::nullopt);
  ScopedEnv path("PATH", "/usr/bin:/bin");
  std::string quoted;
  for (char c : VisionHelper::installLine) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string line = "bash -c '" + quoted + "' > " + (folder / "install.log").string() + " 2>&1";
  const int status = std::system(line.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the install line failed; see its log";
  VisionHelper::forget();
  EXPECT_EQ(VisionHelper::python(), folder / "home/.local/share/mlx-vlm/bin/python3");
  VisionHelper::forget();
  for (const auto& python : fs::directory_iterator(folder / "home/.local/share/mlx-vlm/lib"))
    EXPECT_FALSE(fs::exists(python.path() / "site-packages/torch"));
}

}  // namespace
}  // namespace korvessan
