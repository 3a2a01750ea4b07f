#include "app/commands/CommandMatcher.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace korvessan {

namespace {

// A text lowered by the default (root) rules and composed, cut into its
// user-perceived characters; canonically equivalent characters then compare
// equal as code units.
struct Characters {
  icu::UnicodeString text;
  std::vector<int32_t> starts;  // one per character, plus the end

  size_t size() const { return starts.size() - 1; }
  bool same(size_t i, const Characters& other, size_t j) const {
    const int32_t a = starts[i], al = starts[i + 1] - a;
    const int32_t b = other.starts[j], bl = other.starts[j + 1] - b;
    return al == bl && text.compare(a, al, other.text, b, bl) == 0;
  }
  UChar32 first(size_t i) const { return text.char32At(starts[i]); }
};

icu::BreakIterator& characterBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return it;
  }();
  return *breaks;
}

Characters characters(std::string_view utf8) {
  Characters out;
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
  bool plain = true;
  for (int32_t i = 0; i < s.length() && plain; ++i) plain = s.charAt(i) < 0x80 && !(s.charAt(i) == '\r');
  if (plain) {
    // Plain ASCII without carriage returns: every code unit is a character.
    s.toLower(icu::Locale::getRoot());
    out.starts.resize(size_t(s.length()) + 1);
    for (int32_t i = 0; i <= s.length(); ++i) out.starts[size_t(i)] = i;
    out.text = std::move(s);
    return out;
  }
  s.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(s, status);
    if (U_SUCCESS(status)) s = std::move(composed);
  }
  out.text = std::move(s);
  icu::BreakIterator& it = characterBreaks();
  it.setText(out.text);
  for (int32_t p = it.first(); p != icu::BreakIterator::DONE; p = it.next()) out.starts.push_back(p);
  if (out.starts.empty()) out.starts.push_back(0);
  return out;
}

// The first character position where `needle` stands whole in `hay`.
std::optional<size_t> find(const Characters& hay, const Characters& needle) {
  const size_t n = needle.size(), h = hay.size();
  if (n > h) return std::nullopt;
  for (size_t i = 0; i + n <= h; ++i) {
    size_t k = 0;
    while (k < n && hay.same(i + k, needle, k)) ++k;
    if (k == n) return i;
  }
  return std::nullopt;
}

bool isSpace(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

}  // namespace

namespace CommandMatcher {

std::string trimmed(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  int32_t start = 0, end = s.length();
  while (start < end && isSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
  while (end > start) {
    const int32_t before = s.moveIndex32(end, -1);
    if (!isSpace(s.char32At(before))) break;
    end = before;
  }
  std::string out;
  s.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

std::optional<CommandMatch> match(std::string_view query, std::string_view text, const std::vector<std::string>& synonyms) {
  // Lower first, then trim: lowering never makes or removes a space.
  const Characters q = characters(trimmed(query));
  if (q.size() == 0) return CommandMatch{};
  const Characters t = characters(text);

  if (auto at = find(t, q)) {
    const size_t i = *at;
    CommandMatch m;
    if (i == 0)
      m.score = 1000;
    else
      m.score = (u_isalnum(t.first(i - 1)) ? 500 : 800) - int(i);
    for (size_t k = 0; k < q.size(); ++k) m.hits.push_back(int(i + k));
    return m;
  }

  CommandMatch m;
  size_t pointer = 0;
  std::optional<size_t> previous;
  int gaps = 0;
  for (size_t i = 0; i < t.size() && pointer < q.size(); ++i) {
    if (!t.same(i, q, pointer)) continue;
    m.hits.push_back(int(i));
    if (previous) gaps += int(i - *previous - 1);
    previous = i;
    ++pointer;
  }
  if (pointer == q.size() && gaps <= 11) {
    m.score = 300 - 10 * gaps;
    return m;
  }

  for (const auto& synonym : synonyms) {
    const Characters s = characters(synonym);
    if (find(s, q) || (s.size() > 0 && find(q, s))) return CommandMatch{200, {}};
  }
  return std::nullopt;
}

}  // namespace CommandMatcher
}  // namespace korvessan
