/*
 * Carries a style through editing: a draft is made empty or from a stored style, typed text
 * becomes rules, and save hands the result to the style library. The hashes feed fields in a fixed
 * order, so that equal drafts hash alike. The draft keeps the style it came from, and save uses
 * that to choose between a new style, an existing one and the house style.
 */
#include "app/rooms/styles/StyleDraft.hpp"

#include "core/Ids.hpp"
#include "core/json/Json.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/text/Unicode.hpp"

#include <functional>

namespace korvessan {

namespace {

// Order matters: fields are fed one after another, as the equality reads them.
struct Hasher {
  size_t h = 0x9e3779b97f4a7c15ull;
  void mix(size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
  void add(const std::string& s) { mix(std::hash<std::string>{}(s)); }
  void add(double d) { mix(std::hash<double>{}(d == 0 ? 0.0 : d)); }  // -0 equals 0
  template <class T>
  void add(const std::optional<T>& v) {
    // The leading 0 or 1 keeps an absent value apart from a present but empty one.
    if (!v) {
      mix(0);
      return;
    }
    mix(1);
    add(*v);
  }
};

}  // namespace

size_t hashValue(const StyleRule& rule) {
  Hasher h;
  h.add(rule.id);
  h.add(rule.area);
  h.add(rule.text);
  h.mix(rule.kept ? 1 : 0);
  if (rule.kept) {
    h.add(rule.kept->film);
    h.add(rule.kept->note);
    h.add(rule.kept->at);
  }
  return h.h;
}

size_t hashValue(const std::vector<StyleRule>& rules) {
  Hasher h;
  h.mix(rules.size());
  for (const StyleRule& r : rules) h.mix(hashValue(r));
  return h.h;
}

// Of the look only its presence is mixed in. Styles that differ just in its details share a hash,
// which costs a collision but breaks nothing, as equality still decides.
size_t hashValue(const Style& style) {
  Hasher h;
  h.add(style.id);
  h.add(style.url.string());
  h.add(style.name);
  h.add(style.summary);
  h.add(style.updatedAt);
  h.mix(json::hash(style.tokens));
  const StyleContents& c = style.contents;
  for (const auto* list : {&c.graphics, &c.transitions, &c.effects, &c.sounds, &c.music, &c.fonts, &c.stills}) {
    // Each size marks where a list begins: one name in graphics and none in transitions feeds 1,
    // name, 0, while the reverse feeds 0, 1, name.
    h.mix(list->size());
    for (const std::string& s : *list) h.add(s);
  }
  h.mix(c.look ? 1 : 0);
  return h.h;
}

size_t hashValue(const StyleDraft::Written& written) {
  Hasher h;
  h.add(written.name);
  h.add(written.summary);
  h.mix(hashValue(written.rules));
  return h.h;
}

size_t hashValue(const StyleDraft& draft) {
  Hasher h;
  h.add(draft.id);
  h.mix(draft.style ? 1 : 0);
  if (draft.style) h.mix(hashValue(*draft.style));
  h.add(draft.name);
  h.add(draft.summary);
  h.mix(hashValue(draft.rules));
  h.add(draft.pending);
  h.add(draft.pendingArea);
  return h.h;
}

StyleDraft StyleDraft::makeNew() {
  StyleDraft draft;
  draft.id = "new-" + newUpperUUID();
  return draft;
}

StyleDraft StyleDraft::of(const Style& style) {
  StyleDraft draft;
  draft.id = style.id;
  // Kept whole, because its presence makes isNew false and gives save the id to write under.
  draft.style = style;
  draft.name = style.name;
  draft.summary = style.summary;
  draft.rules = style.rules();
  return draft;
}

// The area stays as chosen after adding, so several rules can be typed for it in a row.
void StyleDraft::addPending() {
  std::string words = text::trimmed(pending);
  if (words.empty()) return;
  rules.push_back(StyleRule{newID("rule"), StyleRule::areaOf(pendingArea), std::move(words), std::nullopt});
  pending.clear();
}

// Text still in pending is not written; it has to go through addPending first.
Style StyleDraft::save(const std::filesystem::path& styles) const {
  std::filesystem::create_directories(styles);  // an existing folder is fine; a failure throws
  StyleLibrary::Changes changes;
  const bool house = style && style->isHouse();
  // For the house style only the rules are passed on; a changed name or summary in the draft is
  // left out.
  if (house) {
    changes.id = std::string(StyleLibrary::houseID);
  } else {
    if (style) changes.id = style->id;
    std::string trimmedName = text::trimmedOfSpaces(name);
    // A blank name is left unset instead of being passed as empty, whereas the summary is always
    // passed, so it can be emptied.
    if (!trimmedName.empty()) changes.name = std::move(trimmedName);
    changes.summary = summary;
  }
  changes.rules = rules;
  return StyleLibrary::save(changes, styles);
}

// Two rules, layouts named Wide and Split and an empty contents line give "2 rules · Wide, Split".
std::string StyleDraft::holds(const Style& style) {
  std::vector<std::string> parts;
  const size_t n = style.rules().size();
  if (n > 0) parts.push_back(std::to_string(n) + (n == 1 ? " rule" : " rules"));
  std::string names;
  for (const FrameLayout& layout : style.layouts()) {
    if (!layout.name || layout.name->empty()) continue;
    if (!names.empty()) names += ", ";
    names += *layout.name;
  }
  if (!names.empty()) parts.push_back(std::move(names));
  if (std::string line = style.contents.line(); !line.empty()) parts.push_back(std::move(line));
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += " · ";
    out += part;
  }
  return out;
}

}  // namespace korvessan
