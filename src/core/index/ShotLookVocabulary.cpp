/*
 * Brings a describer's free wording down to the few words a stored look keeps, and builds the JSON
 * schema that asks a model for those words. ShotLook::validated is the way in: it shortens the
 * description, gives up when nothing is left, then passes size, movement and flags through pick
 * and trims people and setting. The kept words come from ShotLook, so schema and validation share
 * them; the synonym tables here must map to words in those lists.
 */
#include "core/index/IndexRecords.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <utility>

namespace korvessan {

namespace {

using Synonyms = std::pair<std::string_view, std::string_view>;

// A model's own words for the kept ones; only a whole word or phrase counts.
constexpr Synonyms sizeSynonyms[] = {
    {"close-up", "close"}, {"closeup", "close"}, {"close up", "close"},    {"extreme close-up", "close"},
    {"ecu", "close"},      {"cu", "close"},      {"mcu", "medium"},        {"medium close-up", "medium"},
    {"mid", "medium"},     {"long", "wide"},     {"establishing", "wide"}, {"full", "wide"},
    {"detail", "insert"}};
constexpr Synonyms movementSynonyms[] = {{"still", "static"},  {"locked", "static"},      {"locked-off", "static"},
                                         {"none", "static"},   {"dolly in", "push"},      {"push in", "push"},
                                         {"zoom in", "push"},  {"dolly out", "pull"},     {"pull out", "pull"},
                                         {"zoom out", "pull"}, {"hand-held", "handheld"}, {"tracking", "handheld"}};
constexpr Synonyms flagSynonyms[] = {{"blurry", "soft"},      {"out of focus", "soft"},  {"blur", "soft"},
                                     {"shake", "shaky"},      {"bright", "overexposed"}, {"blown out", "overexposed"},
                                     {"dark", "underexposed"}};

// Tries an exact kept word, then an exact synonym, then a kept word anywhere in the text. "CU"
// gives "close" by synonym and "wide shot" gives "wide" by the last step, while "cutaway" gives
// none, since a synonym has to be the whole text.
template <size_t N, size_t M>
std::optional<std::string> pick(const std::optional<std::string>& value, const std::array<std::string_view, N>& words,
                                const Synonyms (&synonyms)[M]) {
  if (!value) return std::nullopt;
  const std::string normal = text::trimmed(text::lowercased(*value));
  if (normal.empty()) return std::nullopt;
  for (std::string_view word : words)
    if (normal == word) return std::string(word);
  for (const auto& [synonym, word] : synonyms)
    if (normal == synonym) return std::string(word);
  // Array order settles a text that holds two kept words: "medium wide" gives "wide".
  for (std::string_view word : words)
    if (normal.find(word) != std::string::npos) return std::string(word);
  return std::nullopt;
}

// Pieces between runs of Unicode white space.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string current;
  int32_t i = 0;
  const int32_t n = int32_t(s.size());
  while (i < n) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    // An ill-formed byte gives a negative c and stays in the word, so bad UTF-8 passes through
    // instead of being lost.
    if (c >= 0 && u_isUWhiteSpace(c)) {
      if (!current.empty()) out.push_back(std::move(current));
      // A moved-from string has no promised content, so it is cleared before reuse.
      current.clear();
    } else {
      current.append(s, size_t(at), size_t(i - at));
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// Strips whole characters from both ends; punctuation inside stays, so "(dark-haired)," gives
// "dark-haired". A word of nothing but punctuation gives an empty string.
std::string withoutEndPunctuation(const std::string& word) {
  const int32_t n = int32_t(word.size());
  int32_t start = 0;
  while (start < n) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(word.data(), next, n, c);
    if (c < 0 || !u_ispunct(c)) break;
    start = next;
  }
  int32_t end = n;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(word.data(), 0, previous, c);
    if (c < 0 || !u_ispunct(c)) break;
    end = previous;
  }
  return word.substr(size_t(start), size_t(end - start));
}

std::string shortened(const std::string& description) {
  std::vector<std::string> kept = words(description);
  if (kept.size() > ShotLook::maxWords) {
    std::optional<size_t> sentenceEnd;
    for (size_t i = 0; i < ShotLook::maxWords; ++i) {
      // words() returns no empty piece, so back() is valid. The last sentence end within the limit
      // wins.
      const char last = kept[i].back();
      if (last == '.' || last == '!' || last == '?') sentenceEnd = i;
    }
    // A sentence end counts from the third word on, so an opening like "Wide shot." isn't kept
    // alone. With 25 words and a period after the 9th, the first 9 stay; with no sentence end, 18
    // stay and a last "table," becomes "table.".
    if (sentenceEnd && *sentenceEnd >= 2) {
      kept.resize(*sentenceEnd + 1);
    } else {
      kept.resize(ShotLook::maxWords);
      kept.back() = withoutEndPunctuation(kept.back()) + ".";
    }
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) out += (i ? " " : "") + kept[i];
  return out;
}

}  // namespace

std::optional<ShotLook> ShotLook::validated(const ShotLook& look) {
  const std::string description = shortened(look.description);
  if (description.empty()) return std::nullopt;
  ShotLook out;
  out.description = description;
  out.size = pick(look.size, sizes, sizeSynonyms);
  out.movement = pick(look.movement, movements, movementSynonyms);
  for (const std::string& person : look.people) {
    // The cap counts kept entries, so blank ones don't use up the six places.
    if (out.people.size() == maxPeople) break;
    std::string trimmed = text::trimmed(person);
    if (!trimmed.empty()) out.people.push_back(std::move(trimmed));
  }
  if (look.setting)
    if (std::string trimmed = text::trimmed(*look.setting); !trimmed.empty()) out.setting = std::move(trimmed);
  for (const std::string& flag : look.flags) {
    std::optional<std::string> kept = pick(std::optional<std::string>(flag), flagValues, flagSynonyms);
    // Two wordings of the same flag are stored once: "dark" and "underexposed" give one entry.
    if (kept && std::find(out.flags.begin(), out.flags.end(), *kept) == out.flags.end())
      out.flags.push_back(std::move(*kept));
  }
  return out;
}

// Each listed property is required and others are barred. The limits on words and people aren't in
// the schema; validated applies them to the answer, and drops a blank setting.
JSONValue ShotLook::jsonSchema() {
  auto text = [] { return JSONValue{{"type", "string"}}; };
  auto oneOf = [](const auto& words) {
    JSONValue list = JSONValue::array();
    for (std::string_view word : words) list.push_back(std::string(word));
    return JSONValue{{"type", "string"}, {"enum", list}};
  };
  JSONValue properties = JSONValue::object();
  properties["description"] = text();
  properties["size"] = oneOf(sizes);
  properties["movement"] = oneOf(movements);
  properties["people"] = JSONValue{{"type", "array"}, {"items", text()}};
  properties["setting"] = text();
  properties["flags"] = JSONValue{{"type", "array"}, {"items", oneOf(flagValues)}};
  JSONValue schema = JSONValue::object();
  schema["type"] = "object";
  schema["additionalProperties"] = false;
  schema["required"] = JSONValue::array({"description", "size", "movement", "people", "setting", "flags"});
  schema["properties"] = std::move(properties);
  return schema;
}

}  // namespace korvessan
