/*
 * Counts, cuts, normalises, changes case and trims UTF-8 text by ICU's rules. Most functions turn
 * the text into UTF-16 with `u`, work on that and return through `utf8`; counting reads the UTF-8
 * in place. Case changes and `trimmed` take a shortcut for pure ASCII that must give the same
 * answer as the ICU path.
 */
#include "core/text/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>

namespace korvessan::text {

namespace {
icu::UnicodeString u(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}
std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}
const icu::Normalizer2& nfcNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  return *n;  // ICU's data is linked in; the instance always exists.
}
}  // namespace

namespace {

// The characters of `s`, counted no further than one past `most`; by its
// bytes where the break iterator can't be had. A text of megabytes is never
// copied whole to count its first few thousand.
size_t graphemesUpTo(std::string_view s, size_t most) {
  if (s.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return s.size();
  UText* text = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  if (U_SUCCESS(status)) it->setText(text, status);
  size_t count = 0;
  if (U_FAILURE(status)) {
    count = s.size();
  } else {
    it->first();
    while (count <= most && it->next() != icu::BreakIterator::DONE) ++count;
  }
  // The iterator reads through `text`, so it is destroyed before the text is closed.
  it.reset();
  utext_close(text);
  return count;
}

}  // namespace

size_t graphemeCount(std::string_view s) {
  // One below the largest value, so that a count one past `most` still fits in size_t.
  return graphemesUpTo(s, std::numeric_limits<size_t>::max() - 1);
}

bool moreGraphemesThan(std::string_view s, size_t most) {
  // Each takes a byte at least.
  return s.size() > most && graphemesUpTo(s, most) > most;
}

std::string graphemePrefix(std::string_view s, size_t count) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return std::string(s.substr(0, count));
  icu::UnicodeString text = u(s);
  it->setText(text);
  // `end` is a UTF-16 offset that only ever rests on a character boundary. A count of 0 leaves it
  // at the start and gives an empty text; a count past the end leaves it at the last boundary and
  // gives the whole text.
  int32_t end = it->first();
  for (size_t i = 0; i < count; ++i) {
    int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  return utf8(text.tempSubString(0, end));
}

std::string nfc(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = nfcNormalizer().normalize(u(s), status);
  return U_FAILURE(status) ? std::string(s) : utf8(out);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  // Equal bytes need no normalising, which spares the common case two conversions.
  if (a == b) return true;
  return nfc(a) == nfc(b);
}

namespace {

// Most of what passes through here is ASCII, where ICU's answers are the
// plain ones and the round trip through UTF-16 is most of the cost.
bool allASCII(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool asciiWhiteSpace(char c) {
  // "\t" to "\r" are the codes 9 to 13: tab, line feed, vertical tab, form feed and carriage
  // return. With the space they are the ASCII part of Unicode's white space, so both paths of
  // `trimmed` agree.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::string lowercased(std::string_view s) {
  if (allASCII(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
  }
  return utf8(u(s).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view s) {
  if (allASCII(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
  }
  return utf8(u(s).toUpper(icu::Locale::getRoot()));
}

std::string capitalized(std::string_view s) {
  icu::UnicodeString t = u(s);
  icu::UnicodeString out;
  int32_t i = 0;
  // Each turn takes one run of either white space or other characters. The character at `i` always
  // matches itself, so a run is never empty and the loop moves on.
  while (i < t.length()) {
    int32_t end = i;
    bool space = u_isUWhiteSpace(t.char32At(i));
    while (end < t.length() && u_isUWhiteSpace(t.char32At(end)) == space) end = t.moveIndex32(end, 1);
    icu::UnicodeString run(t, i, end - i);
    if (space) {
      out += run;
    } else {
      // The index moves by a whole code point, so a first character made of two UTF-16 units is
      // not split.
      int32_t second = run.moveIndex32(0, 1);
      icu::UnicodeString first(run, 0, second), rest(run, second);
      out += first.toUpper(icu::Locale::getRoot());
      out += rest.toLower(icu::Locale::getRoot());
    }
    i = end;
  }
  return utf8(out);
}

std::string folded(std::string_view s) {
  icu::UnicodeString f = u(s).foldCase();
  UErrorCode status = U_ZERO_ERROR;
  // Composed after folding, so that "É" as one code point and as "E" with a combining accent both
  // end as the same "é".
  icu::UnicodeString out = nfcNormalizer().normalize(f, status);
  return utf8(out);
}

std::string trimmedOfSpaces(std::string_view s) {
  // A tab is a control character to ICU, not a space separator, so it is named by itself. Line
  // breaks are neither and stop the trimming.
  auto blank = [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; };
  icu::UnicodeString t = u(s);
  int32_t start = 0, end = t.length();
  while (start < end && blank(t.char32At(start))) start = t.moveIndex32(start, 1);
  while (end > start) {
    // `end` lies just past the last character kept, so the one to test is a code point before it.
    int32_t prev = t.moveIndex32(end, -1);
    if (!blank(t.char32At(prev))) break;
    end = prev;
  }
  return utf8(t.tempSubStringBetween(start, end));
}

std::string trimmed(std::string_view s) {
  if (allASCII(s)) {
    // Both loops stop where `start` meets `end`, so a text of nothing but white space gives an
    // empty one.
    size_t start = 0, end = s.size();
    while (start < end && asciiWhiteSpace(s[start])) ++start;
    while (end > start && asciiWhiteSpace(s[end - 1])) --end;
    return std::string(s.substr(start, end - start));
  }
  icu::UnicodeString t = u(s);
  int32_t start = 0, end = t.length();
  while (start < end && u_isUWhiteSpace(t.char32At(start))) start = t.moveIndex32(start, 1);
  while (end > start) {
    int32_t prev = t.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(t.char32At(prev))) break;
    end = prev;
  }
  return utf8(t.tempSubStringBetween(start, end));
}

}  // namespace korvessan::text
