// Every symbol name the views give resolves to a glyph of the installed icon
// font, read back with fontTools.
#include "app/kit/KitIcons.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <vector>

using namespace korvessan;

namespace {

bool identifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The string literals of a stretch of source, less those a comparison comes
// just before (`mark === "wifi" ? ...` names no symbol).
std::vector<std::string> literals(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    if (end >= text.size()) break;
    std::size_t before = at;
    while (before > 0 && text[before - 1] == ' ') --before;
    const bool compared =
        before >= 2 && text[before - 1] == '=' && (text[before - 2] == '=' || text[before - 2] == '!');
    if (!compared && end > at + 1) out.emplace_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  return out;
}

// Where `key` starts a binding or a call: not inside a longer name.
std::vector<std::size_t> places(const std::string& text, const std::string& key, bool dotted) {
  std::vector<std::size_t> out;
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    if (at == 0 || (!identifierChar(text[at - 1]) && (dotted || text[at - 1] != '.'))) out.push_back(at + key.size());
  return out;
}

// The symbol names the views and their models give the kit's icons: in QML
// every literal of a `symbol:` or `icon:` binding or a `Gate.glyph(` call;
// in C++ the icon of the menu entries and main buttons the models build
// (`item(title, icon, ...)`, `button(title, icon, ...)`) and every literal
// assigned to an `icon`.
std::map<std::string, std::string> symbolsInSources() {
  std::map<std::string, std::string> found;  // name -> one file naming it
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(KORVESSAN_SOURCE_DIR) / "src" / "app")) {
    const auto extension = entry.path().extension();
    if (extension != ".qml" && extension != ".cpp") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    auto take = [&](std::size_t from, char stop) {
      const auto end = std::min(text.find('\n', from), text.find(stop, from));
      for (auto& name : literals(std::string_view(text).substr(from, end == std::string::npos ? end : end - from)))
        found.emplace(name, entry.path().filename().string());
    };
    if (extension == ".qml") {
      for (const std::string key : {"symbol:", "icon:"})
        for (auto at : places(text, key, false)) take(at, ';');
      for (auto at : places(text, "Gate.glyph(", false)) take(at, ')');
    } else {
      for (const std::string key : {"item(", "button(", "action("})
        for (auto at : places(text, key, false)) {
          // The second argument, when the first two are literals.
          const auto end = text.find(')', at);
          auto parts = literals(std::string_view(text).substr(at, end == std::string::npos ? 0 : end - at));
          const auto comma = text.find(',', at);
          if (parts.size() >= 2 && comma < end && text.compare(at, 1, "\"") == 0)
            found.emplace(parts[1], entry.path().filename().string());
        }
      for (auto at : places(text, "icon = ", true)) take(at, ';');
    }
  }
  return found;
}

TEST(KitIcons, EverySymbolTheViewsNameHasAGlyphInTheIconFont) {
  const auto named = symbolsInSources();
  // Both kinds of source, the conditional ones and those built in C++.
  // The command palette's symbols come from its actions' table.
  for (const char* some :
       {"chevron.down", "personalhotspot.slash", "arrow.right", "clock.arrow.circlepath", "doc.plaintext"})
    EXPECT_TRUE(named.count(some)) << some;
  std::set<std::string> symbols;
  for (const auto& [name, file] : named)
    // The pin is the kit's own mark, drawn without the font.
    if (name != "mark") symbols.insert(name);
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
    EXPECT_TRUE(c.has_value()) << s << " in " << named.at(s);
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

namespace {

// The prep rooms' buttons name these from C++, out of reach of the views' scan.
TEST(KitIcons, ThePrepButtonsSymbolsHaveGlyphs) {
  for (const char* name : {"arrow.right", "list.bullet.rectangle", "questionmark.circle", "printer",
                           "square.and.arrow.down", "exclamationmark.triangle", "doc.text", "checkmark"})
    EXPECT_TRUE(KitIcons::codepoint(name).has_value()) << name;
}

// The command menu names these from C++ too: its steps through the cut and the finish room.
TEST(KitIcons, TheCommandMenusSymbolsHaveGlyphs) {
  for (const char* name : {"forward.end", "backward.end", "gobackward", "goforward", "checkmark.seal"})
    EXPECT_TRUE(KitIcons::codepoint(name).has_value()) << name;
}

}  // namespace
