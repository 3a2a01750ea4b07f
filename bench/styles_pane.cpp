// The Styles settings pane's load against the library's listing alone, on
// one folder of 200 styles whose rules live in guide.md: what the pane adds
// is the house style and each row's holds line (rules read from the guide).
#include "app/rooms/styles/StylesPane.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/styles/StyleLibrary.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fstream>
#include <stdlib.h>

namespace fs = std::filesystem;
using namespace korvessan;

namespace {

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "korvessan-bench-styles-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    for (int k = 0; k < 200; ++k) {
      const std::string name = "Style " + std::to_string(k);
      const fs::path style = path / ("style-" + std::to_string(k));
      fs::create_directories(style / "graphics");
      std::ofstream(style / "style.json")
          << R"({"format": 2, "name": ")" << name << R"(", "summary": "One of many.", "layouts": [)"
          << R"({"name": "Talking", "kind": "you"}, {"name": "Showing", "kind": "screen"}]})";
      std::ofstream(style / "guide.md") << "# " << name << "\n\nOne of many.\n\n## Pace\nCut every pause over "
                                        << k % 7 << " tenths.\n\n## Captions\nThree words at a time.\n\n"
                                        << "## Avoid\nNo stock music.\n";
      std::ofstream(style / "graphics" / "title.html") << "<html></html>";
    }
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "bench_styles_pane";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

void BM_LibraryListing(benchmark::State& state) {
  const fs::path styles = folder().path;
  for (auto _ : state) benchmark::DoNotOptimize(StyleLibrary::list(styles));
}
BENCHMARK(BM_LibraryListing)->Unit(benchmark::kMillisecond);

void BM_StylesPaneLoad(benchmark::State& state) {
  application();
  LibraryFolders::setStylesFolderOverride(folder().path);
  StylesPaneModel pane;
  for (auto _ : state) {
    pane.load();
    benchmark::DoNotOptimize(pane.styles());
  }
  if (pane.loaded().size() != 200) state.SkipWithError("the pane didn't list the folder");
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}
BENCHMARK(BM_StylesPaneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
