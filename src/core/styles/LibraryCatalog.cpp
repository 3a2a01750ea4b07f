/*
 * Finds the names that follow an "@" in a text and reports where each one stands. The text is
 * decoded once into code points that remember their byte positions, so matching and the tests on
 * neighbouring characters never split a character, while the result is still given in bytes. Names
 * are tried from longest to shortest, and a counted hit claims its span, which keeps a shorter
 * name from counting inside it.
 */
#include "core/styles/LibraryCatalog.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <numeric>

namespace korvessan::LibraryCatalog {

namespace {

struct CodePoint {
  UChar32 c;
  size_t start, end;  // bytes
};

// A malformed sequence becomes U+FFFD and keeps its own byte span, so the spans cover the text
// without gaps.
std::vector<CodePoint> codePoints(std::string_view s) {
  std::vector<CodePoint> out;
  int32_t i = 0, n = static_cast<int32_t>(s.size());
  while (i < n) {
    int32_t begin = i;
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    out.push_back({c < 0 ? 0xFFFD : c, static_cast<size_t>(begin), static_cast<size_t>(i)});
  }
  return out;
}

bool isLetterOrNumber(UChar32 c) {
  return u_isalpha(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

std::vector<Mention> mentions(std::string_view text, const std::vector<std::string>& names) {
  if (text.find('@') == std::string_view::npos) return {};
  const std::vector<CodePoint> t = codePoints(text);

  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<size_t> lengths;
  for (const std::string& n : names) lengths.push_back(text::graphemeCount(n));
  // The sort is stable, so of two equal names the earlier in the list claims the hit and the later
  // one then overlaps it.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lengths[a] > lengths[b]; });

  std::vector<Mention> counted;
  std::vector<std::pair<size_t, size_t>> taken;  // code point spans of counted hits
  for (size_t index : order) {
    std::vector<UChar32> name;
    for (const CodePoint& cp : codePoints(names[index])) name.push_back(u_foldCase(cp.c, U_FOLD_CASE_DEFAULT));
    if (name.empty()) continue;
    size_t from = 0;
    while (from < t.size()) {
      size_t hit = t.size();
      for (size_t i = from; i + name.size() < t.size(); ++i) {
        if (t[i].c != '@') continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
          same = u_foldCase(t[i + 1 + k].c, U_FOLD_CASE_DEFAULT) == name[k];
        if (same) {
          hit = i;
          break;
        }
      }
      if (hit == t.size()) break;
      const size_t end = hit + 1 + name.size();  // one past the name, in code points
      // In "@Scene 12" the name "Scene 1" would end at code point 8, where the "2" refuses it.
      const bool clearAfter = end >= t.size() || !isLetterOrNumber(t[end].c);
      const bool clearBefore = hit == 0 || !isLetterOrNumber(t[hit - 1].c);
      const bool overlaps = std::any_of(taken.begin(), taken.end(),
                                        [&](const auto& span) { return hit < span.second && span.first < end; });
      if (clearAfter && clearBefore && !overlaps) {
        taken.push_back({hit, end});
        counted.push_back({index, t[hit].start, t[end - 1].end - t[hit].start});
      }
      // A refused hit is passed over too, otherwise the same place would be found again without
      // end.
      from = end;
    }
  }
  std::stable_sort(counted.begin(), counted.end(),
                   [](const Mention& a, const Mention& b) { return a.start < b.start; });
  return counted;
}

}  // namespace korvessan::LibraryCatalog
