/*
 * Reads the transitions of a style's tokens one entry at a time and writes them back as JSON. An
 * entry that breaks a rule yields nothing, and the list reader skips it and goes on, so one bad
 * entry doesn't cost the style its others.
 */
#include "core/styles/StyleTransition.hpp"

#include "core/json/Coding.hpp"

#include <cmath>

namespace korvessan {

namespace {

// A present key of the wrong kind fails the entry; an absent (or null) one is absent.
template <class T>
bool optionalMember(const JSONValue& entry, const char* key, std::optional<T>& out) {
  const JSONValue& value = json::member(entry, key);
  if (value.is_null()) return true;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return false;
    out = value.get<std::string>();
  } else {
    // Every T but std::string lands here and is read as a finite double, so another kind of field
    // needs its own branch.
    if (!value.is_number() || !std::isfinite(value.get<double>())) return false;
    out = value.get<double>();
  }
  return true;
}

}  // namespace

std::optional<StyleTransition> StyleTransition::read(const JSONValue& entry) {
  if (!entry.is_object()) return std::nullopt;
  StyleTransition t;
  std::optional<std::string> name, type;
  if (!optionalMember(entry, "name", name) || !optionalMember(entry, "technique", t.technique) ||
      !optionalMember(entry, "variant", t.variant) || !optionalMember(entry, "type", type))
    return std::nullopt;
  t.name = name.value_or("");
  // An entry must say what it is by a type or a technique. A technique alone gets the type
  // "technique"; with both, the written type stays.
  if (!type && !t.technique) return std::nullopt;
  t.type = type ? *type : "technique";
  const JSONValue& frames = json::member(entry, "frames");
  if (!frames.is_null()) {
    // Takes whole numbers only: 12.0 passes, 12.5 fails the entry. The 1e15 limit keeps the cast
    // below within int64_t.
    if (!frames.is_number() || !std::isfinite(frames.get<double>()) ||
        std::trunc(frames.get<double>()) != frames.get<double>() || std::fabs(frames.get<double>()) > 1e15)
      return std::nullopt;
    t.frames = static_cast<int64_t>(frames.get<double>());
  }
  // Only a technique may go without a positive frame count.
  if (!t.technique && t.frames < 1) return std::nullopt;
  const JSONValue& params = json::member(entry, "params");
  if (!params.is_null()) {
    if (!params.is_object()) return std::nullopt;
    // Set even for an empty object, so empty params stay distinct from absent ones and are written
    // back as an object.
    t.params.emplace();
    for (const auto& [key, value] : params.items()) (*t.params)[key] = value;
  }
  if (!optionalMember(entry, "file", t.file) || !optionalMember(entry, "sound", t.sound) ||
      !optionalMember(entry, "soundDB", t.soundDB))
    return std::nullopt;
  return t;
}

std::vector<StyleTransition> StyleTransition::of(const JSONValue& tokens) {
  std::vector<StyleTransition> out;
  const JSONValue& list = json::member(tokens, "transitions");
  if (!list.is_array()) return out;
  // Keeps document order and repeated names. A nameless entry reads well on its own but is dropped
  // here.
  for (const JSONValue& entry : list)
    if (auto t = read(entry); t && !t->name.empty()) out.push_back(std::move(*t));
  return out;
}

void toJSON(JSONValue& out, const StyleTransition& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "type", v.type);
  put(out, "frames", v.frames);
  if (v.params) {
    JSONValue params = JSONValue::object();
    for (const auto& [key, value] : *v.params) params[key] = value;
    out["params"] = std::move(params);
  }
  put(out, "file", v.file);
  put(out, "sound", v.sound);
  put(out, "soundDB", v.soundDB);
  put(out, "technique", v.technique);
  put(out, "variant", v.variant);
}

}  // namespace korvessan
