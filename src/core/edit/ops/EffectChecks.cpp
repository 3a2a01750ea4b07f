// Every value an operation writes into an effect is tested here against the
// effect's parameter list (the catalogue's, or a shader's own header), and
// keyframes given in cut seconds are carried into a clip's source seconds.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/catalogue/EditCatalog.hpp"
#include "core/edit/catalogue/ShaderHeader.hpp"
#include "core/edit/ops/SoundKeys.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

using EditCatalog::Param;

// withFile adds the shader's file as a text parameter. checkedParams wants it, because the file
// can be set; checkedKeys leaves it out, because text can't be keyed.
std::vector<Param> shaderParams(const std::optional<std::string>& source, bool withFile) {
  std::vector<Param> out;
  if (withFile) out.emplace_back("file", "text");
  for (const ShaderParam& p : ShaderHeader::params(source ? *source : std::string()))
    out.emplace_back(p.name, p.kind, p.min, p.max, p.defaultValue, std::nullopt, p.kind == "number");
  return out;
}

// The type is tested first, so the conversion to double only ever sees a number; the text "3" is
// refused, not converted.
bool finiteNumber(const JSONValue& v) {
  return v.is_number() && std::isfinite(v.get<double>());
}

// Both limits are inclusive, and a missing one leaves that side open. NaN and infinity fail even
// when there are no limits.
bool inBounds(double v, const Param& p) {
  return std::isfinite(v) && (!p.min || v >= *p.min) && (!p.max || v <= *p.max);
}

bool cropSide(std::string_view side) {
  return side == "l" || side == "r" || side == "t" || side == "b";
}

// Empty parts are dropped: "crop.l" gives crop and l, and a lone dot gives nothing. The search
// position ends one past the size, which stops the loop after the last part.
std::vector<std::string> dotParts(const std::string& name) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= name.size()) {
    size_t dot = name.find('.', from);
    if (dot == std::string::npos) dot = name.size();
    if (dot > from) parts.push_back(name.substr(from, dot - from));
    from = dot + 1;
  }
  return parts;
}

}  // namespace

// Names and the grouping by name stay the same; each list is converted on its own. The caller's
// map is left alone.
EditWork::KeyMap EditWork::sourceKeys(const KeyMap& keys, const Clip* clip) {
  KeyMap out = keys;
  for (auto& [name, list] : out) list = soundkeys::stored(std::move(list), clip);
  return out;
}

// Lays the given values over the earlier ones and returns the result, or throws at the first bad
// value, so the caller never gets a partly checked map. Only the given values are tested; the
// earlier ones are carried over as they are.
EditWork::ParamMap EditWork::checkedParams(const std::string& name, const ParamMap& given, const ParamMap& earlier,
                                           const std::optional<std::string>& source) const {
  std::vector<Param> list;
  if (name == "shader") {
    list = shaderParams(source, true);
  } else if (const EditCatalog::Effect* effect = EditCatalog::effect(name)) {
    list = effect->params;
  } else {
    badArgument("There's no effect " + name + ". korvessan_edit_catalog lists them.");
  }
  ParamMap result = earlier;
  for (const auto& [key, value] : given) {
    // A name that isn't in the list is refused, not ignored, so a misspelled parameter can't pass
    // without effect.
    auto p = std::find_if(list.begin(), list.end(), [&key = key](const Param& q) { return q.name == key; });
    if (p == list.end()) {
      std::vector<std::string> names;
      for (const Param& q : list) names.push_back(q.name);
      badArgument(name + " has no parameter " + key + ". It takes " + namesJoined(names) + ".");
    }
    const std::string what = name + "." + key;
    if (p->kind == "number") {
      if (!finiteNumber(value) || !inBounds(value.get<double>(), *p)) badArgument(what + " is " + p->rangeText() + ".");
    } else if (p->kind == "bool") {
      if (!value.is_boolean()) badArgument(what + " is true or false.");
    } else if (p->kind == "choice") {
      // A choice parameter with no list of choices accepts nothing.
      const std::vector<std::string> none;
      const std::vector<std::string>& choices = p->choices ? *p->choices : none;
      if (!value.is_string() || std::find(choices.begin(), choices.end(), value.get<std::string>()) == choices.end())
        badArgument(what + " is one of " + namesJoined(choices) + ".");
    } else if (p->kind == "crop") {
      // Sides may be left out: {l: 0.1} passes, while {l: 0.6} or an unknown side fails the whole
      // value.
      bool good = value.is_object();
      if (good)
        for (const auto& [side, amount] : value.items())
          if (!cropSide(side) || !finiteNumber(amount) || amount.get<double>() < 0 || amount.get<double>() > 0.5)
            good = false;
      if (!good) badArgument(name + ".crop is {l, r, t, b}, each 0\u20130.5.");
    } else if (p->kind == "color") {
      if (!value.is_string() || !ShaderHeader::rgb(value.get<std::string>()))
        badArgument(what + " is a color like #F2A33A.");
    } else if (!value.is_string()) {
      badArgument(what + " is text.");
    }
    // A value is replaced whole, crops included: {l: 0.1, t: 0.2} followed by {l: 0.3} leaves only
    // l.
    result[key] = value;
  }
  return result;
}

// Tests the names, the counts, the values and the easing first, and converts the times last, so
// the keys being tested are still the ones the caller wrote, in cut seconds.
EditWork::KeyMap EditWork::checkedKeys(const std::string& name, const KeyMap& keys, const Clip* clip,
                                       const std::optional<std::string>& source) const {
  std::vector<Param> list;
  if (name == "shader") {
    list = shaderParams(source, false);
  } else {
    const EditCatalog::Effect* effect = EditCatalog::effect(name);
    // Being in the catalogue isn't enough: the effect as a whole must allow keys, and then the
    // parameter must too.
    if (!effect || !effect->keys) badArgument(name + " can't be keyed.");
    list = effect->params;
  }
  for (const auto& [keyName, frames] : keys) {
    std::vector<std::string> parts = dotParts(keyName);
    std::string base = parts.empty() ? keyName : parts.front();
    // The full name is tried first, so a parameter with a dot in its own name, such as a pin's
    // corner, is found directly. Otherwise the part before the dot is looked up, which is how
    // "crop.l" reaches crop.
    auto p = std::find_if(list.begin(), list.end(),
                          [&keyName = keyName](const Param& q) { return q.name == keyName && q.kind == "number"; });
    if (p == list.end())
      p = std::find_if(list.begin(), list.end(),
                       [&](const Param& q) { return q.name == base && (q.kind == "number" || q.kind == "crop"); });
    if (p == list.end() || !p->keyable) badArgument(name + " can't key " + keyName + ".");
    bool crop = p->kind == "crop";
    // Crop is keyed one side at a time, so "crop" alone and "crop.l.x" are both refused.
    if (crop && (parts.size() != 2 || !cropSide(parts[1])))
      badArgument("Key the crop as crop.l, crop.r, crop.t or crop.b.");
    if (frames.empty() || frames.size() > 10000) badArgument(keyName + " needs 1\u201310,000 keys.");
    for (const Keyframe& k : frames) {
      // Crop sides use the fixed range 0 to 0.5, as in checkedParams; other parameters use their
      // own limits.
      bool good = std::isfinite(k.t) && std::isfinite(k.v) && (crop ? k.v >= 0 && k.v <= 0.5 : inBounds(k.v, *p));
      if (!good)
        badArgument("Keys for " + keyName + " are " + (crop ? std::string("0\u20130.5") : p->rangeText()) +
                    ", at times in cut seconds.");
      // A key may leave ease out; only a given one is tested.
      if (k.ease && *k.ease != "linear" && *k.ease != "hold" && *k.ease != "smooth")
        badArgument("ease is linear, hold or smooth.");
    }
  }
  return sourceKeys(keys, clip);
}

}  // namespace korvessan
