/*
 * Cuts a note's text into words worth checking and asks the dictionary about them. words() walks
 * the stretches between spaces, drops a path-like one whole and scans the others by code point;
 * misspelt() filters that result. Positions are UTF-16 offsets into the text passed in, and
 * nothing is kept between calls.
 */
#include "app/pieces/Spelling.hpp"

#include <algorithm>

namespace korvessan::Spelling {

namespace {

bool isApostrophe(char32_t c) {
  return c == U'\'' || c == U'\u2019';
}

// `units` tells the caller how far to step: 2 for a surrogate pair, else 1. A lone surrogate comes
// back as it is and is no word part, so the scan steps over it.
char32_t codePointAt(const QString& text, int i, int* units = nullptr) {
  const QChar c = text[i];
  if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
    if (units) *units = 2;
    return QChar::surrogateToUcs4(c, text[i + 1]);
  }
  if (units) *units = 1;
  return c.unicode();
}

bool isWordPart(char32_t c) {
  return QChar::isLetter(c) || QChar::isMark(c) || QChar::isNumber(c);
}

// A stretch between spaces that is a path, a link or an address.
bool isPathLike(const QString& chunk) {
  if (chunk.contains(u'/') || chunk.contains(u'\\')) return true;
  // Starts at 1 to look at the character before, so the leading "@" of "@Anna" does not make an
  // address.
  for (int i = 1; i < chunk.size(); ++i)
    if (chunk[i] == u'@' && (chunk[i - 1].isLetterOrNumber() || chunk[i - 1].isMark())) return true;
  return false;
}

}  // namespace

std::vector<Word> words(const QString& text, const std::vector<Mentions::Found>& mentions) {
  std::vector<Word> out;
  const int n = int(text.size());
  int i = 0;
  while (i < n) {
    if (text[i].isSpace()) {
      ++i;
      continue;
    }
    int end = i;
    while (end < n && !text[end].isSpace()) ++end;
    if (isPathLike(text.mid(i, end - i))) {
      i = end;
      continue;
    }
    // The words of one stretch between spaces.
    for (int k = i; k < end;) {
      int units = 1;
      if (!isWordPart(codePointAt(text, k, &units))) {
        k += units;
        continue;
      }
      const int start = k;
      int last = k;  // one past the last letter, mark or digit
      bool digit = false;
      while (k < end) {
        const char32_t c = codePointAt(text, k, &units);
        if (isWordPart(c)) {
          digit = digit || QChar::isNumber(c);
          k += units;
          last = k;
        } else if (isApostrophe(c) && k + 1 < end && isWordPart(codePointAt(text, k + 1))) {
          // Passed over without moving `last`; the letter known to follow does that on the next
          // turn. "dogs' " therefore ends at "dogs", while "it's" keeps all 4 units.
          k += units;
        } else {
          break;
        }
      }
      const Word word{start, last - start};
      const bool afterAt = start > 0 && text[start - 1] == u'@';
      // Both ranges are half open: a word starting at 9 only touches a mention covering 5 to 8 and
      // stays in.
      const bool inMention = std::any_of(mentions.begin(), mentions.end(), [&](const Mentions::Found& m) {
        return word.start < m.start + m.length && m.start < word.start + word.length;
      });
      if (!digit && !afterAt && !inMention) out.push_back(word);
    }
    i = end;
  }
  return out;
}

std::vector<Word> misspelt(const QString& text, const std::vector<Mentions::Found>& mentions,
                           const SpellDictionary& dictionary, int typing) {
  std::vector<Word> out;
  if (!dictionary.available()) return out;
  for (const Word& w : words(text, mentions)) {
    // Both ends count: a word at 3 of length 4 is skipped for a caret from 3 to 7. Starts are
    // never negative, so -1 skips none.
    if (typing >= w.start && typing <= w.start + w.length) continue;
    if (dictionary.misspelt(text.mid(w.start, w.length))) out.push_back(w);
  }
  return out;
}

}  // namespace korvessan::Spelling
