/*
 * Finds a slate mark, a shot code with an optional take, in spoken words or in a file name. Spoken
 * words are cleaned, turned into tokens with the help of the number and letter tables, and scanned
 * for a number, a letter and "take" in a row. A file name is matched against one pattern instead.
 * Both ways return nothing when no shot code is found, and leave the take empty when no number for
 * it follows.
 */
#include "core/prep/Slates.hpp"

#include "core/prep/PrepRegex.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <filesystem>

namespace korvessan {

// Keys are lower case because words are looked up after cleaned has run. Numbers such as
// twenty-five have no entry when spoken as two words; spoken joins them from 20 and 5.
const std::map<std::string, int64_t>& Slate::numbers() {
  static const std::map<std::string, int64_t> table = {
      {"one", 1},       {"two", 2},       {"three", 3},    {"four", 4},     {"five", 5},       {"six", 6},
      {"seven", 7},     {"eight", 8},     {"nine", 9},     {"ten", 10},     {"eleven", 11},    {"twelve", 12},
      {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18},
      {"nineteen", 19}, {"twenty", 20},   {"thirty", 30},  {"forty", 40},   {"fifty", 50}};
  return table;
}

// Several words may lead to one letter, including sound-alikes such as "see" and "sea". "xray" has
// no hyphen because cleaned drops it before the lookup.
const std::map<std::string, std::string>& Slate::letters() {
  static const std::map<std::string, std::string> table = {
      {"alpha", "a"},   {"alfa", "a"},   {"bravo", "b"},    {"charlie", "c"}, {"delta", "d"},  {"echo", "e"},
      {"foxtrot", "f"}, {"golf", "g"},   {"hotel", "h"},    {"india", "i"},   {"juliet", "j"}, {"kilo", "k"},
      {"lima", "l"},    {"mike", "m"},   {"november", "n"}, {"oscar", "o"},   {"papa", "p"},   {"quebec", "q"},
      {"romeo", "r"},   {"sierra", "s"}, {"tango", "t"},    {"uniform", "u"}, {"victor", "v"}, {"whiskey", "w"},
      {"xray", "x"},    {"yankee", "y"}, {"zulu", "z"},     {"bee", "b"},     {"see", "c"},    {"sea", "c"},
      {"dee", "d"},     {"gee", "g"},    {"jay", "j"},      {"kay", "k"},     {"pee", "p"},    {"tee", "t"},
      {"vee", "v"}};
  return table;
}

namespace {

// Plain decimal into 64 bits: an optional sign and digits, nothing else.
std::optional<int64_t> whole(std::string_view text) {
  // from_chars accepts a minus sign but not a plus, so the plus is removed first. Trailing
  // characters or a value beyond 64 bits give nothing.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text == "-") return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Lower case, letters and digits only.
std::string cleaned(std::string_view word) {
  std::string lower = text::lowercased(word);
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(lower.data());
  const int32_t length = static_cast<int32_t>(lower.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT sets c below zero for malformed UTF-8, and those bytes are dropped along with
    // punctuation and spaces.
    if (c >= 0 && (u_isalpha(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER || u_charType(c) == U_LETTER_NUMBER ||
                   u_charType(c) == U_OTHER_NUMBER))
      out.append(lower, static_cast<size_t>(start), static_cast<size_t>(i - start));
  }
  return out;
}

bool isLetter(const std::string& token) {
  return token.size() == 1 && ((token[0] >= 'a' && token[0] <= 'z') || (token[0] >= 'A' && token[0] <= 'Z'));
}

}  // namespace

std::optional<Slate::Mark> Slate::spoken(const std::vector<std::string>& words) {
  static const prep::Regex shotWord("(\\d{1,3})([a-z])");
  static const prep::Regex takeWord("t(\\d{1,3})");
  std::vector<std::string> tokens;
  // Joins a single digit to a round number before it: 20 then 5 becomes 25. A third digit stays
  // apart, as 25 is no longer a multiple of ten, and 10 is too small to be joined to.
  auto push = [&](std::string token) {
    auto value = whole(token);
    if (value && *value >= 0 && *value <= 9 && !tokens.empty()) {
      auto last = whole(tokens.back());
      // A join that would pass the 64-bit range is left unjoined.
      if (last && *last >= 20 && *last % 10 == 0 && *last <= INT64_MAX - *value) {
        tokens.back() = std::to_string(*last + *value);
        return;
      }
    }
    tokens.push_back(std::move(token));
  };
  size_t taken = 0;
  for (const std::string& raw : words) {
    // Looks at no more than the first 16 words, counting those that turn out empty once cleaned.
    if (taken++ == 16) break;
    std::string word = cleaned(raw);
    if (word.empty()) continue;
    if (auto g = shotWord.whole(word)) {
      // The digits and the letter go in separately so that the digits can still join: "twenty 5b"
      // gives 25 and b.
      push((*g)[1]);
      push((*g)[2]);
    } else if (auto t = takeWord.whole(word)) {
      push("take");
      push((*t)[1]);
    } else if (auto n = numbers().find(word); n != numbers().end()) {
      push(std::to_string(n->second));
    } else if (auto l = letters().find(word); l != letters().end()) {
      push(l->second);
    } else {
      push(word);
    }
  }
  // The first fitting run wins, and talk before it is skipped. "Okay twenty five bee take three"
  // gives 25B with take 3; if the word after "take" is no number, the mark has no take.
  for (size_t j = 0; j + 2 < tokens.size(); ++j) {
    auto number = whole(tokens[j]);
    if (!number || *number < 1 || !isLetter(tokens[j + 1]) || tokens[j + 2] != "take") continue;
    Mark mark{std::to_string(*number) + static_cast<char>(std::toupper(static_cast<unsigned char>(tokens[j + 1][0]))),
              std::nullopt};
    if (j + 3 < tokens.size()) mark.take = whole(tokens[j + 3]);
    return mark;
  }
  return std::nullopt;
}

std::optional<Slate::Mark> Slate::fileName(std::string_view name) {
  // The letter may not be followed by another letter or digit, so "12 best" is no shot 12B.
  // "12B_take3.mov" gives 12B with take 3, and "12B.mov" gives 12B alone.
  static const prep::Regex pattern("(?i)(\\d{1,3})[ _-]?([a-z])(?![a-z0-9])(?:[ _-]*(?:take|tk|t)[ _-]*(\\d{1,3}))?");
  std::string stem = std::filesystem::path(std::string(name)).replace_extension().string();
  auto g = pattern.atStart(stem);
  if (!g) return std::nullopt;
  Mark mark{(*g)[1] + text::uppercased((*g)[2]), std::nullopt};
  if (!(*g)[3].empty()) mark.take = whole((*g)[3]);
  return mark;
}

}  // namespace korvessan
