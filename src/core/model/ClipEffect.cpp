/*
 * Looks up numeric effect parameters at a moment, and compares, hashes and codes effects and
 * transitions. Parameter values stay raw JSON in ordered maps, so equality and decoding go through
 * the shared helpers at the top. The lookup tries its sources in a fixed order and falls back to
 * the caller's value.
 */
#include "core/model/ClipEffect.hpp"

namespace korvessan {

namespace {

// Both maps iterate in key order, so one walk in step compares them. The size check comes first
// because the loop only tests `x` against its end; with a shorter `b`, `y` would run past it.
bool sameValues(const std::map<std::string, JSONValue>& a, const std::map<std::string, JSONValue>& b) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
    if (x->first != y->first || !json::equal(x->second, y->second)) return false;
  return true;
}

// Null means the key is absent; a stored JSON null still gives a pointer. The pointer refers into
// the map, so it holds only while that entry stays in place.
const JSONValue* param(const std::map<std::string, JSONValue>& params, std::string_view name) {
  auto it = params.find(std::string(name));
  return it == params.end() ? nullptr : &it->second;
}

// Parameter values are any JSON, null included.
void readValues(const JsonIn& in, std::string_view key, std::map<std::string, JSONValue>& out) {
  const JSONValue* v = in.find(key);
  JsonIn member(v ? *v : in.value(), in, key);
  member.expectObject();
  // Clearing first keeps entries of an earlier value out when the target is reused.
  out.clear();
  for (const auto& [k, e] : v->items()) out.emplace(k, e);
}

}  // namespace

// With keys for "amount" and a moment given, the keyframed value wins over a plain 0.5 in
// `params`. An empty keyframe answer, or no moment, moves on to the plain number.
double ClipEffect::number(std::string_view key, std::optional<double> at, double fallback) const {
  if (at && keys) {
    auto list = keys->find(std::string(key));
    if (list != keys->end())
      if (auto v = Keyframe::value(list->second, *at)) return *v;
  }
  const JSONValue* plain = param(params, key);
  if (plain && plain->is_number()) return plain->get<double>();

  // The whole key has already been tried as a plain name. The split is at the first dot, so
  // "a.b.c" looks for member "b.c" in object "a"; an empty half, as in ".x", skips this step.
  size_t dot = key.find('.');
  if (dot != std::string_view::npos) {
    std::string_view first = key.substr(0, dot), second = key.substr(dot + 1);
    if (!first.empty() && !second.empty()) {
      const JSONValue* group = param(params, first);
      if (group && group->is_object()) {
        auto member = group->find(second);
        // Once the group is an object the search ends here: a missing member, or one that is true
        // or false, gives `fallback`, not 1 or 0.
        return member != group->end() && member->is_number() ? member->get<double>() : fallback;
      }
    }
  }
  if (plain && plain->is_boolean()) return plain->get<bool>() ? 1 : 0;
  return fallback;
}

bool operator==(const ClipEffect& a, const ClipEffect& b) {
  return a.id == b.id && a.name == b.name && sameValues(a.params, b.params) && a.keys == b.keys &&
         a.source == b.source && a.data == b.data;
}

bool operator==(const ClipTransition& a, const ClipTransition& b) {
  // Absent parameters and an empty set are different values, so presence is compared before either
  // optional is dereferenced.
  if (a.params.has_value() != b.params.has_value()) return false;
  if (a.params && !sameValues(*a.params, *b.params)) return false;
  return a.type == b.type && a.frames == b.frames && a.before == b.before && a.after == b.after &&
         a.source == b.source && a.file == b.file;
}

void feed(HashFeed& h, const ClipEffect& e) {
  h(e.id, e.name, e.params, e.keys, e.source, e.data);
}

void feed(HashFeed& h, const ClipTransition& t) {
  h(t.type, t.frames, t.before, t.after, t.source, t.params, t.file);
}

void toJSON(JSONValue& out, const ClipEffect& e) {
  out = JSONValue::object();
  put(out, "id", e.id);
  put(out, "name", e.name);
  put(out, "params", e.params);
  put(out, "keys", e.keys);
  put(out, "source", e.source);
  put(out, "data", e.data);
}

void fromJSON(const JsonIn& in, ClipEffect& e) {
  in.req("id", e.id);
  in.req("name", e.name);
  if (!in.has("params")) in.missing("params");
  readValues(in, "params", e.params);
  in.opt("keys", e.keys);
  in.opt("source", e.source);
  in.opt("data", e.data);
}

void toJSON(JSONValue& out, const ClipTransition& t) {
  out = JSONValue::object();
  put(out, "type", t.type);
  put(out, "frames", t.frames);
  put(out, "before", t.before);
  put(out, "after", t.after);
  put(out, "source", t.source);
  put(out, "params", t.params);
  put(out, "file", t.file);
}

void fromJSON(const JsonIn& in, ClipTransition& t) {
  in.req("type", t.type);
  in.req("frames", t.frames);
  in.req("before", t.before);
  in.req("after", t.after);
  in.opt("source", t.source);
  if (in.has("params")) {
    t.params.emplace();
    readValues(in, "params", *t.params);
  } else {
    // Decoding into a used transition must not leave its old parameters behind.
    t.params.reset();
  }
  in.opt("file", t.file);
}

}  // namespace korvessan
