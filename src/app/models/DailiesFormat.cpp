// Count and duration texts, and the short forms of a take's suggestion.

#include "app/models/DailiesFormat.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

// The bytes of the line break that starts at `at` (0 for none): the four
// controls, the next-line character and the line and paragraph separators.
size_t lineBreakAt(const std::string& s, size_t at) {
  // Plain char may be signed, and a negative value would never equal 0xC2 or 0xE2.
  const unsigned char c = static_cast<unsigned char>(s[at]);
  if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
  if (c == 0xC2 && at + 1 < s.size() && static_cast<unsigned char>(s[at + 1]) == 0x85) return 2;
  if (c == 0xE2 && at + 2 < s.size() && static_cast<unsigned char>(s[at + 1]) == 0x80) {
    const unsigned char d = static_cast<unsigned char>(s[at + 2]);
    // E2 80 A8 and E2 80 A9 are U+2028 and U+2029 in UTF-8; C2 85 above is U+0085.
    if (d == 0xA8 || d == 0xA9) return 3;
  }
  return 0;
}

// Where the first line break starts; npos for none.
size_t firstLineBreak(const std::string& s) {
  // Going byte by byte is enough, since the lead bytes tested for never occur inside another UTF-8
  // character.
  for (size_t i = 0; i < s.size(); ++i)
    if (lineBreakAt(s, i)) return i;
  return std::string::npos;
}

// A missing suggestion and a blank one come out the same, so callers that get a text can rely on
// it not being empty.
std::optional<std::string> trimmedSuggestion(const TakeInfo& take) {
  if (!take.suggestion) return std::nullopt;
  std::string text = text::trimmed(*take.suggestion);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string DailiesFormat::count(int64_t n, const std::string& singular, const std::optional<std::string>& plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural ? *plural : singular + "s");
}

// Rounding comes before the split: 7500 s is 125 minutes, "2 h 5 m", and 3599 s rounds to 60
// minutes and reads "1 h 0 m", not "60 m".
std::string DailiesFormat::hoursMinutes(double seconds) {
  double minutes = std::round(seconds / 60);  // halves away from zero
  if (std::isnan(minutes) || minutes < 0) minutes = 0;
  // Past 2^62 minutes the whole hours no longer fit comfortably: hold there.
  constexpr double most = 4611686018427387904.0;
  // The comparison is made on the double, before a conversion that would be undefined for a value
  // too large.
  const int64_t whole = minutes >= most ? int64_t(4611686018427387904LL) : int64_t(minutes);
  if (whole < 60) return std::to_string(whole) + " m";
  return std::to_string(whole / 60) + " h " + std::to_string(whole % 60) + " m";
}

std::optional<std::string> suggestionShort(const TakeInfo& take) {
  const auto text = trimmedSuggestion(take);
  if (!text) return std::nullopt;
  if (const size_t cut = firstLineBreak(*text); cut != std::string::npos) return text->substr(0, cut);
  // The first piece between any of , ; . : and the em dash.
  std::string piece;
  size_t at = 0;
  const std::string& s = *text;
  // Empty pieces are passed over, so "...Hold, then cut" skips three stops and yields "Hold". The
  // search resumes after the separator, one byte for the marks and three for the dash.
  while (at <= s.size()) {
    size_t next = std::string::npos;
    size_t width = 0;
    for (size_t i = at; i < s.size(); ++i) {
      if (s[i] == ',' || s[i] == ';' || s[i] == '.' || s[i] == ':') {
        next = i;
        width = 1;
        break;
      }
      // Near the end compare sees fewer than three bytes and simply does not match.
      if (s.compare(i, 3, "\xE2\x80\x94") == 0) {
        next = i;
        width = 3;
        break;
      }
    }
    const std::string part = s.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (!part.empty()) {
      piece = part;
      break;
    }
    if (next == std::string::npos) break;
    at = next + width;
  }
  // A text made of separators alone, such as "...", is kept whole.
  if (piece.empty()) piece = s;
  // Lower-case the first character only, as a whole code point.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(piece);
  const UChar32 first = u.char32At(0);
  // This is 2 for a character outside the basic plane, so a surrogate pair is not cut in half. The
  // result is rebuilt from head and rest because lower-casing can change the head's length.
  const int32_t len = U16_LENGTH(first);
  icu::UnicodeString head = u.tempSubString(0, len);
  head.toLower();
  icu::UnicodeString result = head;
  result.append(u.tempSubString(len));
  std::string out;
  result.toUTF8String(out);
  return out;
}

std::optional<SuggestionReason> suggestionReason(const TakeInfo& take) {
  auto text = trimmedSuggestion(take);
  if (!text) return std::nullopt;
  if (firstLineBreak(*text) != std::string::npos) {
    std::string joined;
    std::string line;
    // Empty lines add nothing, so a carriage return with a line feed, counted as two breaks, still
    // gives one space.
    auto flush = [&] {
      if (!line.empty()) joined += (joined.empty() ? "" : " ") + line;
      line.clear();
    };
    for (size_t i = 0; i < text->size();) {
      if (const size_t width = lineBreakAt(*text, i)) {
        flush();
        i += width;
      } else {
        line += (*text)[i++];
      }
    }
    // The last line has no break after it and would be lost without this call.
    flush();
    text = joined;
  }
  // The space is part of the match, so "Trim 2.5 s. It drags." splits into "Trim 2.5 s." and "It
  // drags.", not at the decimal point.
  const size_t stop = text->find(". ");
  if (stop == std::string::npos) return SuggestionReason{*text, std::nullopt};
  std::string more = text::trimmedOfSpaces(text->substr(stop + 2));
  return SuggestionReason{text->substr(0, stop) + ".", more.empty() ? std::nullopt : std::optional(more)};
}

// Digits are gathered across the whole code, so "A12-3" gives 123 and "007" gives 7.
int64_t takeNumber(const TakeInfo& take) {
  constexpr int64_t last = std::numeric_limits<int64_t>::max();
  const icu::UnicodeString code = icu::UnicodeString::fromUTF8(take.code.value_or(""));
  std::string digits;
  bool plain = true;
  for (int32_t i = 0; i < code.length();) {
    const UChar32 c = code.char32At(i);
    i += U16_LENGTH(c);
    if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) continue;
    // A numeric character outside 0 to 9, such as a superscript two, makes the whole code sort
    // last.
    if (c < '0' || c > '9') plain = false;
    icu::UnicodeString one(c);
    one.toUTF8String(digits);
  }
  if (digits.empty() || !plain) return last;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too large for 64 bits ends here as well.
  if (ec != std::errc() || end != digits.data() + digits.size()) return last;
  return value;
}

}  // namespace korvessan
