// Every symbol name the views give resolves to a glyph of the installed icon
// font, read back with fontTools.
#include "app/kit/KitIcons.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace korvessan;

namespace {

std::set<std::string> symbolsInViews() {
  std::set<std::string> found;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(KORVESSAN_SOURCE_DIR) / "src" / "app")) {
    if (entry.path().extension() != ".qml") continue;
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const std::string key : {"symbol: \"", "icon: \""})
      for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        auto start = at + key.size();
        auto end = text.find('"', start);
        if (end != std::string::npos && end > start) found.insert(text.substr(start, end - start));
      }
  }
  return found;
}

TEST(KitIcons, EverySymbolTheViewsNameHasAGlyphInTheIconFont) {
  auto symbols = symbolsInViews();
  ASSERT_GE(symbols.size(), 4u);
  ChildLaunch how;
  how.program = "/usr/bin/python3";
  how.arguments = {"-c",
                   "import sys\nfrom fontTools.ttLib import TTFont\n"
                   "cmap = TTFont(sys.argv[1]).getBestCmap()\n"
                   "print(' '.join('1' if int(c) in cmap else '0' for c in sys.argv[2:]))",
                   "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"};
  std::vector<std::string> order;
  for (const auto& s : symbols) {
    auto c = KitIcons::codepoint(s);
    EXPECT_TRUE(c.has_value()) << s;
    if (!c) continue;
    order.push_back(s);
    how.arguments.push_back(std::to_string(unsigned(*c)));
  }
  auto run = ChildProcesses::run(how);
  ASSERT_EQ(run.termination.status, 0) << run.errors;
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(run.output.substr(2 * i, 1), "1") << order[i];
  EXPECT_FALSE(KitIcons::codepoint("no.such.symbol").has_value());
}

}  // namespace
