// The Styles pane's list of 200 styles whose rules live in guide.md: reading
// the folder and working out each style's "holds" line, against reading the
// same folder alone. The line reads each style's guide again for its rules.
#include "app/rooms/styles/StyleDraft.hpp"
#include "app/rooms/styles/StylesPane.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/styles/StyleLibrary.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace korvessan;
namespace fs = std::filesystem;

const fs::path& styles() {
  static const fs::path folder = [] {
    const fs::path made = bench::scratchFolder("styles-pane");
    for (int i = 0; i < 200; ++i) {
      const Style style =
          StyleLibrary::create("Style " + std::to_string(i), std::string("A sample to list."), std::nullopt, made);
      std::ofstream(style.url / "guide.md") << "# Style " << i
                                            << "\n\n## Pace\n- Cut waiting down to its last half second.\n"
                                               "- Tighten pauses over 0.35 s.\n\n## Captions\n- Three words at a "
                                               "time.\n\n## Avoid\n- Dissolves.\n";
    }
    return made;
  }();
  return folder;
}

void BM_ListAlone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(StyleLibrary::list(styles()));
}

void BM_ListWithHoldsLines(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> lines;
    for (const Style& style : StyleLibrary::list(styles())) lines.push_back(StyleDraft::holds(style));
    benchmark::DoNotOptimize(lines);
  }
}

// The pane's whole load as the settings view runs it: the list, the house
// style, and each row's summary and holds line.
void BM_PaneLoad(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_styles_pane";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  (void)application;
  LibraryFolders::setStylesFolderOverride(styles());
  StylesPaneModel pane;
  for (auto _ : state) {
    pane.load();
    benchmark::DoNotOptimize(pane.styles());
  }
  if (pane.loaded().size() != 200) state.SkipWithError("the pane didn't list the folder");
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

BENCHMARK(BM_ListAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWithHoldsLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
