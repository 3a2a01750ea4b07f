#include "core/styles/StyleTransition.hpp"

#include "core/text/Unicode.hpp"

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
    if (!value.is_number() || !std::isfinite(value.get<double>())) return false;
    out = value.get<double>();
  }
  return true;
}

std::string nameKey(std::string_view name) {
  size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
  return text::lowercased(b == std::string_view::npos ? std::string_view() : name.substr(b, e - b + 1));
}

std::optional<NamedTransition> find(const Style& style, const std::string& key) {
  for (StyleTransition& t : StyleTransition::of(style))
    if (text::lowercased(t.name) == key) return NamedTransition{std::move(t), style};
  return std::nullopt;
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
  if (!type && !t.technique) return std::nullopt;
  t.type = type ? *type : "technique";
  const JSONValue& frames = json::member(entry, "frames");
  if (!frames.is_null()) {
    if (!frames.is_number() || !std::isfinite(frames.get<double>()) ||
        std::trunc(frames.get<double>()) != frames.get<double>() || std::fabs(frames.get<double>()) > 1e15)
      return std::nullopt;
    t.frames = static_cast<int64_t>(frames.get<double>());
  }
  if (!t.technique && t.frames < 1) return std::nullopt;
  const JSONValue& params = json::member(entry, "params");
  if (!params.is_null()) {
    if (!params.is_object()) return std::nullopt;
    t.params.emplace();
    for (const auto& [key, value] : params.items()) (*t.params)[key] = value;
  }
  if (!optionalMember(entry, "file", t.file) || !optionalMember(entry, "sound", t.sound) ||
      !optionalMember(entry, "soundDB", t.soundDB))
    return std::nullopt;
  return t;
}

std::vector<StyleTransition> StyleTransition::of(const Style& style) {
  std::vector<StyleTransition> out;
  const JSONValue& list = json::member(style.document, "transitions");
  if (!list.is_array()) return out;
  for (const JSONValue& entry : list)
    if (auto t = read(entry); t && !t->name.empty()) out.push_back(std::move(*t));
  return out;
}

namespace StyleTransitions {

std::vector<StyleTransition> applied(const AppliedStyle& style) {
  if (style.style)
    if (auto chosen = StyleTransition::of(*style.style); !chosen.empty()) return chosen;
  return StyleTransition::of(style.house);
}

std::optional<NamedTransition> named(const AppliedStyle& style, std::string_view name) {
  const std::string key = nameKey(name);
  if (style.style)
    if (auto found = find(*style.style, key)) return found;
  return find(style.house, key);
}

}  // namespace StyleTransitions

}  // namespace korvessan
