#include "editor/jobs/FootageIndexReads.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <set>
#include <sstream>

namespace korvessan {

namespace {

class UnbuiltIndex : public FootageIndexReads {
public:
  [[noreturn]] static void unavailable() {
    throw KorvessanError("index_unavailable", "The footage index isn’t part of this copy of Korvessan yet.");
  }
  std::vector<IndexShot> shots(const std::string&) const override { unavailable(); }
  std::vector<ScreenTextItem> screenText(const std::string&) const override { unavailable(); }
  std::vector<IndexSound> sounds(const std::string&) const override { unavailable(); }
};

}  // namespace

const FootageIndexReads& FootageIndexReads::film() {
  static const UnbuiltIndex index;
  return index;
}

std::string screenTextGist(std::vector<ScreenTextItem> items, size_t words) {
  std::stable_sort(items.begin(), items.end(),
                   [](const ScreenTextItem& a, const ScreenTextItem& b) { return a.start < b.start; });
  std::set<std::string> seen;
  std::string out;
  size_t count = 0;
  for (const ScreenTextItem& item : items) {
    std::string line = text::trimmed(item.text);
    if (line.empty() || !seen.insert(text::folded(line)).second) continue;
    std::istringstream in(line);
    std::string word;
    bool firstOfLine = true;
    while (count < words && in >> word) {
      if (!out.empty()) out += firstOfLine ? " / " : " ";
      out += word;
      firstOfLine = false;
      ++count;
    }
    if (count >= words) break;
  }
  return out;
}

}  // namespace korvessan
