/*
 * Reads a style's rules, layouts, moves and other parts out of its stored JSON document, and
 * combines a chosen style with the house style. The Style readers parse `tokens` afresh on each
 * call and hold no cache, so a change to the document shows at the next call. They drop entries
 * that don't decode, while the fromJSON functions are strict and throw, with readOne standing
 * between the two. AppliedStyle asks both styles through the same readers and settles which one
 * wins.
 */
#include "core/styles/Style.hpp"

#include "core/styles/StyleLibrary.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>
#include <unicode/ustring.h>

#include <fstream>
#include <sstream>

namespace korvessan {

namespace {

// Turns a failed decode into "no value", which is what lets the readers skip one bad entry and
// keep its neighbours. Only KorvessanError is caught; any other exception still reaches the
// caller.
template <class T>
std::optional<T> readOne(const JSONValue& entry) {
  try {
    return decode<T>(entry);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

// Each entry of a list under `key` that reads as T; nothing when it isn't a list.
template <class T>
std::vector<T> readList(const JSONValue& tokens, const char* key) {
  std::vector<T> out;
  const JSONValue& list = json::member(tokens, key);
  if (!list.is_array()) return out;
  for (const JSONValue& entry : list)
    if (auto v = readOne<T>(entry)) out.push_back(std::move(*v));
  return out;
}

// Asks ICU only for the converted length, with no buffer. Well-formed text then ends in
// U_BUFFER_OVERFLOW_ERROR, which here means success, and empty text ends without an error.
// Malformed bytes give a different error and so return false.
bool validStyleUTF8(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

bool blankText(const std::string& s) {
  return text::trimmedOfSpaces(s).empty();
}

// The form in which names are compared: " Wide Shot " and "wide shot" both give "wide shot".
std::string nameKey(std::string_view name) {
  return text::lowercased(text::trimmedOfSpaces(name));
}

}  // namespace

// --- Rules -------------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& StyleRule::areas() {
  // The ids are what rules store in style.json. If one is renamed here, StyleRule::read files the
  // rules already saved under the old id as "general".
  static const std::vector<std::pair<std::string, std::string>> list = {{"general", "General"},
                                                                        {"pace", "Pace"},
                                                                        {"picture", "Picture"},
                                                                        {"layouts", "Layouts"},
                                                                        {"graphics", "Graphics"},
                                                                        {"captions", "Captions"},
                                                                        {"transitions", "Transitions"},
                                                                        {"sound", "Sound"},
                                                                        {"music", "Music"},
                                                                        {"color", "Color"},
                                                                        {"avoid", "Avoid"}};
  return list;
}

// " Pace " gives "pace"; an unknown word such as "Tempo", or no value, gives "general". The result
// is therefore an id from areas() in every case.
std::string StyleRule::areaOf(const std::optional<std::string>& given) {
  const std::string key = text::lowercased(text::trimmedOfSpaces(given.value_or("")));
  for (const auto& [id, label] : areas())
    if (key == id) return id;
  return "general";
}

std::string StyleRule::labelOf(std::string_view area) {
  for (const auto& [id, label] : areas())
    if (area == id) return label;
  return "General";
}

// Accepts a bare string or an object with "text". The words are kept exactly as written, since
// trimming is used only to test for blankness. Unlike fromJSON, which requires id, area and text,
// this fills in a missing id or area.
std::optional<StyleRule> StyleRule::read(const JSONValue& entry, size_t index) {
  // Made from the position in the list, counting entries that are skipped: for ["a", "", "b"] the
  // two rules get "rule-1" and "rule-3".
  const std::string madeID = "rule-" + std::to_string(index + 1);
  if (entry.is_string()) {
    const std::string words = entry.get<std::string>();
    if (blankText(words)) return std::nullopt;
    return StyleRule{madeID, "general", words, std::nullopt};
  }
  if (!entry.is_object()) return std::nullopt;
  const JSONValue& words = json::member(entry, "text");
  if (!words.is_string() || blankText(words.get<std::string>())) return std::nullopt;
  StyleRule rule;
  rule.id = json::asString(json::member(entry, "id")).value_or(madeID);
  rule.area = areaOf(json::asString(json::member(entry, "area")).value_or("general"));
  rule.text = words.get<std::string>();
  // A "kept" that doesn't decode is dropped by itself and the rule stays.
  rule.kept = readOne<Kept>(json::member(entry, "kept"));
  return rule;
}

void toJSON(JSONValue& out, const StyleRule::Kept& v) {
  out = JSONValue::object();
  put(out, "film", v.film);
  put(out, "note", v.note);
  put(out, "at", v.at);
}

void fromJSON(const JsonIn& in, StyleRule::Kept& v) {
  in.req("film", v.film);
  in.opt("note", v.note);
  in.req("at", v.at);
}

void toJSON(JSONValue& out, const StyleRule& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "area", v.area);
  put(out, "text", v.text);
  put(out, "kept", v.kept);
}

void fromJSON(const JsonIn& in, StyleRule& v) {
  in.req("id", v.id);
  in.req("area", v.area);
  in.req("text", v.text);
  in.opt("kept", v.kept);
}

// --- Contents ----------------------------------------------------------------

std::string StyleContents::line() const {
  std::vector<std::string> pieces;
  // An empty list adds no piece at all, so the line never says "0 sounds".
  auto count = [&](const std::vector<std::string>& list, const char* one, const char* several) {
    if (!list.empty()) pieces.push_back(fmt::format("{} {}", list.size(), list.size() == 1 ? one : several));
  };
  count(graphics, "graphic", "graphics");
  count(transitions, "transition", "transitions");
  count(effects, "effect", "effects");
  count(sounds, "sound", "sounds");
  count(music, "music track", "music tracks");
  count(fonts, "font", "fonts");
  if (look) pieces.push_back("a look");
  count(stills, "still", "stills");
  std::string out;
  for (const std::string& piece : pieces) out += (out.empty() ? "" : " · ") + piece;
  return out;
}

void toJSON(JSONValue& out, const StyleContents& v) {
  out = JSONValue::object();
  put(out, "graphics", v.graphics);
  put(out, "transitions", v.transitions);
  put(out, "effects", v.effects);
  put(out, "sounds", v.sounds);
  put(out, "music", v.music);
  put(out, "fonts", v.fonts);
  put(out, "stills", v.stills);
  put(out, "look", v.look);
}

void fromJSON(const JsonIn& in, StyleContents& v) {
  in.req("graphics", v.graphics);
  in.req("transitions", v.transitions);
  in.req("effects", v.effects);
  in.req("sounds", v.sounds);
  in.req("music", v.music);
  in.req("fonts", v.fonts);
  in.req("stills", v.stills);
  in.req("look", v.look);
}

// --- Sources, examples, structure -------------------------------------------

StyleSource StyleSource::fromStudy(const JSONValue& study) {
  StyleSource source;
  source.title = json::asString(json::member(study, "title")).value_or("");
  source.by = json::asString(json::member(study, "by"));
  source.link = json::asString(json::member(study, "link"));
  source.studiedAt = json::asDouble(json::member(study, "studiedAt")).value_or(0);
  JSONValue measured = study.is_object() ? study : JSONValue::object();
  // A style keeps what a video measured, not its shot list or each sound effect.
  measured["shots"] = JSONValue::array();
  if (measured.contains("sound") && measured["sound"].is_object()) measured["sound"].erase("effects");
  source.measured = std::move(measured);
  return source;
}

// Goes through the JSON form so that both overloads trim the study in the same way.
StyleSource StyleSource::fromStudy(const VideoStudy& study) {
  return fromStudy(encode(study));
}

void toJSON(JSONValue& out, const StyleSource& v) {
  out = JSONValue::object();
  put(out, "title", v.title);
  put(out, "by", v.by);
  put(out, "link", v.link);
  put(out, "studiedAt", v.studiedAt);
  put(out, "measured", v.measured);
}

void fromJSON(const JsonIn& in, StyleSource& v) {
  in.req("title", v.title);
  in.opt("by", v.by);
  in.opt("link", v.link);
  in.opt("studiedAt", v.studiedAt);
  in.opt("measured", v.measured);
  if (v.measured && !v.measured->is_object()) JsonIn(*v.measured, in, "measured").expectObject();
  // Only a study document reads as what was measured; the document itself is kept whole.
  if (v.measured) {
    // This decoded study is thrown away; it is read only so that a document of another shape
    // throws. Through readOne that makes Style::sources leave the source out. Storing the decoded
    // value instead would lose members that VideoStudy doesn't know.
    VideoStudy study;
    fromJSON(JsonIn(*v.measured, in, "measured"), study);
  }
}

void toJSON(JSONValue& out, const StyleExample& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "still", v.still);
  put(out, "area", v.area);
  put(out, "text", v.text);
  put(out, "source", v.source);
  put(out, "at", v.at);
}

void fromJSON(const JsonIn& in, StyleExample& v) {
  in.req("still", v.still);
  in.req("text", v.text);
  // Set before the optional read, so the still's path remains as the id when the document gives
  // none.
  v.id = v.still;
  in.opt("id", v.id);
  in.opt("area", v.area);
  in.opt("source", v.source);
  in.opt("at", v.at);
}

void toJSON(JSONValue& out, const StyleSection& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "at", v.at);
  put(out, "length", v.length);
  put(out, "what", v.what);
}

void fromJSON(const JsonIn& in, StyleSection& v) {
  in.req("name", v.name);
  in.req("what", v.what);
  in.opt("at", v.at);
  in.opt("length", v.length);
}

// --- Style -------------------------------------------------------------------

std::vector<StyleRule> Style::rules() const {
  const JSONValue& list = json::member(tokens, "rules");
  if (!list.is_array()) return StyleLibrary::rulesFromGuide(guide());
  std::vector<StyleRule> out;
  for (size_t i = 0; i < list.size(); ++i)
    if (auto rule = StyleRule::read(list[i], i)) out.push_back(std::move(*rule));
  return out;
}

// Layouts are looked up by name in AppliedStyle::layout, so one without a name is left out here.
std::vector<FrameLayout> Style::layouts() const {
  std::vector<FrameLayout> out = readList<FrameLayout>(tokens, "layouts");
  std::erase_if(out, [](const FrameLayout& l) { return !l.name || l.name->empty(); });
  return out;
}

std::vector<StyleSource> Style::sources() const {
  return readList<StyleSource>(tokens, "sources");
}

std::vector<StyleExample> Style::examples() const {
  std::vector<StyleExample> out = readList<StyleExample>(tokens, "examples");
  // The path must pass isSafe and start with "stills/": "stills/a.jpg" stays, while "sounds/a.wav"
  // and "stills/../a.jpg" are dropped.
  std::erase_if(
      out, [](const StyleExample& e) { return !StyleLibrary::isSafe(e.still) || e.still.rfind("stills/", 0) != 0; });
  return out;
}

std::vector<StyleSection> Style::structure() const {
  std::vector<StyleSection> out = readList<StyleSection>(tokens, "structure");
  std::erase_if(out, [](const StyleSection& s) { return s.name.empty(); });
  return out;
}

std::vector<StyleTransition> Style::transitions() const {
  return StyleTransition::of(tokens);
}

// The pauses are looked for in "pace" whenever "moves" lacks them, so a document with only a
// punch-in under "moves" still gets its pauses from there.
StyleMoves Style::moves() const {
  StyleMoves moves = readOne<StyleMoves>(json::member(tokens, "moves")).value_or(StyleMoves{});
  if (!moves.tightenPauses)
    moves.tightenPauses = readOne<StyleMoves::Pauses>(json::member(json::member(tokens, "pace"), "tightenPauses"));
  return moves;
}

std::string Style::guide() const {
  // A style with no folder has no guide; without this test the path would be relative to the
  // working directory.
  if (url.empty()) return "";
  std::ifstream in(url / StyleLibrary::guideFile, std::ios::binary);
  if (!in) return "";
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  // All or nothing: one malformed byte sequence makes the whole guide count as empty, so no broken
  // text reaches the rules.
  return validStyleUTF8(text) ? text : std::string();
}

// --- Applied style -----------------------------------------------------------

std::vector<AppliedStyle::Rule> AppliedStyle::rules() const {
  std::vector<Rule> out;
  for (StyleRule& r : house.rules()) out.push_back(Rule{std::move(r), house.id, house.name});
  if (style)
    for (StyleRule& r : style->rules()) out.push_back(Rule{std::move(r), style->id, style->name});
  return out;
}

// The lists are not merged. A chosen style with a single layout hides all of the house layouts;
// the house list is used only when the chosen one is empty after unreadable and unnamed entries
// are dropped.
std::vector<FrameLayout> AppliedStyle::layouts() const {
  if (style)
    if (auto chosen = style->layouts(); !chosen.empty()) return chosen;
  return house.layouts();
}

std::vector<StyleTransition> AppliedStyle::transitions() const {
  if (style)
    if (auto chosen = style->transitions(); !chosen.empty()) return chosen;
  return house.transitions();
}

// Searches only the list that layouts() settles on, so a house layout isn't found while the chosen
// style has layouts of its own. With equal names the first one wins.
std::optional<FrameLayout> AppliedStyle::layout(std::string_view named) const {
  const std::string key = nameKey(named);
  for (FrameLayout& l : layouts())
    if (l.name && text::lowercased(*l.name) == key) return std::move(l);
  return std::nullopt;
}

// Searches style by style instead of using transitions(), so a house transition can still be found
// by name when the chosen style has others and transitions() doesn't list it. A name in both
// styles gives the chosen style's.
std::optional<NamedTransition> AppliedStyle::transition(std::string_view named) const {
  const std::string key = nameKey(named);
  auto find = [&](const Style& s) -> std::optional<NamedTransition> {
    for (StyleTransition& t : s.transitions())
      if (text::lowercased(t.name) == key) return NamedTransition{std::move(t), s};
    return std::nullopt;
  };
  if (style)
    if (auto found = find(*style)) return found;
  return find(house);
}

StyleMoves AppliedStyle::moves() const {
  // With no chosen style an empty StyleMoves starts the chain, so the house and standard values
  // fill it in the same way.
  StyleMoves chosen = style ? style->moves() : StyleMoves{};
  return chosen.over(house.moves()).over(StyleMoves::standard());
}

}  // namespace korvessan
