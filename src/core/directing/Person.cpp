/*
 * Builds a person's initials by walking the name word by word and taking one whole character from
 * each of the first two. ICU finds the character boundary, so a letter with a combining accent
 * stays in one piece.
 */
#include "core/directing/Person.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace korvessan {

namespace {

// The first user-perceived character of a non-empty word.
std::string firstCharacter(std::string_view word) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Counted in UTF-16 units, not bytes. One unit is the fallback when no break iterator could be
  // created.
  int32_t end = text.length() > 0 ? 1 : 0;
  if (U_SUCCESS(status)) {
    it->setText(text);
    it->first();
    int32_t next = it->next();
    if (next != icu::BreakIterator::DONE) end = next;
  }
  std::string out;
  text.tempSubString(0, end).toUTF8String(out);
  return out;
}

}  // namespace

std::string Person::initials() const {
  std::string joined;
  int taken = 0;
  size_t i = 0;
  // Only the plain space separates words, and runs of spaces are skipped, so firstCharacter gets a
  // non-empty word. "ana maria lopez" gives "AM"; an empty name gives an empty text.
  while (i < name.size() && taken < 2) {
    if (name[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = name.find(' ', i);
    if (end == std::string::npos) end = name.size();
    joined += firstCharacter(std::string_view(name).substr(i, end - i));
    ++taken;
    i = end;
  }
  return text::uppercased(joined);
}

}  // namespace korvessan
