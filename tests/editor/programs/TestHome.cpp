// Every editor test runs with a home folder of its own, made before any test
// starts: the agents' settings and model caches the code reads from the home
// folder are then the tests' own, never the user's.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

struct TestHome {
  TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvessan-editor-home-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
      path = pattern;
      ::setenv("HOME", pattern.c_str(), 1);
    }
  }
  ~TestHome() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

const TestHome home;

}  // namespace
