#include "app/commands/CommandMatcher.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <string>

namespace korvessan {

// A prepared query keeps one, so it can't live in the unnamed namespace.
namespace matching {

// A text lowered by the default (root) rules and composed, cut into its
// user-perceived characters; canonically equivalent characters then compare
// equal as code units. Plain ASCII needs no ICU: every unit is a character.
struct Characters {
  std::u16string text;
  std::vector<int32_t> starts;  // one per character, plus the end; empty when `unit`
  bool unit = false;

  size_t size() const { return unit ? text.size() : starts.size() - 1; }
  int32_t start(size_t i) const { return unit ? int32_t(i) : starts[i]; }
  int32_t end(size_t i) const { return unit ? int32_t(i + 1) : starts[i + 1]; }
  bool same(size_t i, const Characters& other, size_t j) const {
    if (unit && other.unit) return text[i] == other.text[j];
    const int32_t a = start(i), al = end(i) - a;
    const int32_t b = other.start(j), bl = other.end(j) - b;
    return al == bl && text.compare(size_t(a), size_t(al), other.text, size_t(b), size_t(bl)) == 0;
  }
  UChar32 first(size_t i) const {
    UChar32 c;
    int32_t at = start(i);
    U16_NEXT(text.data(), at, int32_t(text.size()), c);
    return c;
  }
};

}  // namespace matching

namespace {

using matching::Characters;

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
  bool plain = true;
  for (unsigned char c : utf8)
    if (c >= 0x80 || c == '\r') {
      plain = false;
      break;
    }
  if (plain) {
    out.unit = true;
    out.text.resize(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
      const char c = utf8[i];
      out.text[i] = char16_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
  }
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
  s.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(s, status);
    if (U_SUCCESS(status)) s = std::move(composed);
  }
  out.text.assign(reinterpret_cast<const char16_t*>(s.getBuffer()), size_t(s.length()));
  // Most texts that are not ASCII only add a "·", "›" or "’": when no unit is
  // a surrogate and none joins its neighbour into one character (extending
  // marks, joiners, Hangul jamo, regional indicators, a carriage return),
  // each unit is a character, and no break iterator need walk the text.
  const bool alone = std::all_of(out.text.begin(), out.text.end(), [](char16_t c) {
    if (U16_IS_SURROGATE(c)) return false;
    const auto kind = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_OTHER || kind == U_GCB_LF || kind == U_GCB_CONTROL;
  });
  if (alone) {
    out.unit = true;
    return out;
  }
  icu::BreakIterator& it = characterBreaks();
  it.setText(s);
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

bool isSpace(UChar32 c) {
  return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Numbers are every numeric character, not just the decimal digits: ½ and Ⅷ
// count, as a letter does.
bool letterOrNumber(UChar32 c) {
  return u_isalpha(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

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

struct Query::Prepared {
  Characters characters;
};

// Lower first, then trim: lowering never makes or removes a space.
Query::Query(std::string_view query) : prepared_(std::make_unique<Prepared>(Prepared{characters(trimmed(query))})) {}
Query::~Query() = default;

std::optional<CommandMatch> match(std::string_view query, std::string_view text,
                                  const std::vector<std::string>& synonyms) {
  return Query(query).match(text, synonyms);
}

std::optional<CommandMatch> Query::match(std::string_view text, const std::vector<std::string>& synonyms) const {
  const Characters& q = prepared_->characters;
  if (q.size() == 0) return CommandMatch{};
  const Characters t = characters(text);

  if (auto at = find(t, q)) {
    const size_t i = *at;
    CommandMatch m;
    if (i == 0)
      m.score = 1000;
    else
      m.score = (letterOrNumber(t.first(i - 1)) ? 500 : 800) - int(i);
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
