#include "media/index/ScreenReader.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace korvessan::ScreenReader {

namespace {

struct CodePoint {
  UChar32 c;
  size_t begin;
  size_t end;
};

std::vector<CodePoint> codePoints(std::string_view s) {
  std::vector<CodePoint> out;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(s.size());
  while (i < length) {
    const int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(s.data(), i, length, c);
    out.push_back({c, static_cast<size_t>(begin), static_cast<size_t>(i)});
  }
  return out;
}

bool letterOrNumber(UChar32 c) {
  if (c < 0) return false;
  if (u_isalpha(c)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool hasLetterOrNumber(std::string_view word) {
  for (const CodePoint& p : codePoints(word))
    if (letterOrNumber(p.c)) return true;
  return false;
}

// The recognisers read a capital I after A as a small l: "AI" comes out "Al".
std::string mended(const std::string& word) {
  const std::vector<CodePoint> points = codePoints(word);
  size_t first = 0, last = points.size();
  while (first < last && points[first].c >= 0 && u_ispunct(points[first].c)) ++first;
  while (last > first && points[last - 1].c >= 0 && u_ispunct(points[last - 1].c)) --last;
  if (first == last) return word;
  const std::string trimmed = word.substr(points[first].begin, points[last - 1].end - points[first].begin);
  if (trimmed != "Al" && trimmed != "Als" && trimmed != "Al's") return word;
  std::string out;
  for (size_t i = 0; i < word.size();) {
    if (word.compare(i, 2, "Al") == 0) {
      out += "AI";
      i += 2;
    } else {
      out += word[i++];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> clean(std::string_view recognised) {
  std::vector<std::string> words;
  std::string current;
  for (const CodePoint& p : codePoints(recognised)) {
    if (p.c >= 0 && u_isUWhiteSpace(p.c)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.append(recognised.substr(p.begin, p.end - p.begin));
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  size_t first = 0, last = words.size();
  while (first < last && !hasLetterOrNumber(words[first])) ++first;
  while (last > first && !hasLetterOrNumber(words[last - 1])) --last;
  std::string line;
  for (size_t i = first; i < last; ++i) {
    if (!line.empty()) line += ' ';
    line += mended(words[i]);
  }
  size_t count = 0;
  for (const CodePoint& p : codePoints(line))
    if (letterOrNumber(p.c)) ++count;
  if (count <= 2) return std::nullopt;
  return line;
}

}  // namespace korvessan::ScreenReader
