#pragma once

// Record coding: plain structs go to and from JSONValue through free
// functions found by argument-dependent lookup:
//
//   void toJSON(JSONValue& out, const T& value);
//   void fromJSON(const JsonIn& in, T& value);
//
// A record's toJSON usually starts with `out = JSONValue::object();` and
// calls `put`; its fromJSON calls `in.req`/`in.opt`. Decoding failures name
// the member path ("clips[0].start is required.") and throw KorvessanError
// "invalid_arguments". Unknown keys are ignored.

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvessan {

// A value being decoded, with the way to it for error messages. The path is
// built only when a failure needs it.
class JsonIn {
public:
  explicit JsonIn(const JSONValue& value) : value_(value) {}
  JsonIn(const JSONValue& value, const JsonIn& parent, std::string_view key)
      : value_(value), parent_(&parent), key_(key) {}
  JsonIn(const JSONValue& value, const JsonIn& parent, size_t index)
      : value_(value), parent_(&parent), index_(index), isIndex_(true) {}

  const JSONValue& value() const { return value_; }
  const JSONValue* find(std::string_view key) const;  // null when absent or not an object
  bool has(std::string_view key) const;               // present and not null

  // "clips[0].start"; empty at the top.
  std::string path() const;
  // path + "." + key, without a leading dot.
  std::string pathWith(std::string_view key) const;

  [[noreturn]] void fail(std::string_view problem) const;  // "<path>: <problem>"
  [[noreturn]] void missing(std::string_view key) const;   // "<path>.<key> is required."
  [[noreturn]] void required() const;                      // "<path> is required."
  void expectObject() const;

  template <class T>
  void req(std::string_view key, T& out) const;
  template <class T>
  T req(std::string_view key) const {
    T v{};
    req(key, v);
    return v;
  }
  // Absent or null leaves `out` as it is (its default).
  template <class T>
  void opt(std::string_view key, T& out) const;
  template <class T>
  void opt(std::string_view key, std::optional<T>& out) const;
  template <class T>
  std::optional<T> opt(std::string_view key) const {
    std::optional<T> v;
    opt(key, v);
    return v;
  }

private:
  const JSONValue& value_;
  const JsonIn* parent_ = nullptr;
  std::string_view key_;
  size_t index_ = 0;
  bool isIndex_ = false;
};

// --- Primitives -------------------------------------------------------------

void fromJSON(const JsonIn& in, std::string& out);
void fromJSON(const JsonIn& in, bool& out);
void fromJSON(const JsonIn& in, double& out);
void fromJSON(const JsonIn& in, float& out);
void fromJSON(const JsonIn& in, int64_t& out);
void fromJSON(const JsonIn& in, int32_t& out);
void fromJSON(const JsonIn& in, JSONValue& out);

inline void toJSON(JSONValue& out, const std::string& v) {
  out = v;
}
inline void toJSON(JSONValue& out, const char* v) {
  out = std::string(v);
}
inline void toJSON(JSONValue& out, bool v) {
  out = v;
}
inline void toJSON(JSONValue& out, double v) {
  out = v;
}
inline void toJSON(JSONValue& out, float v) {
  out = static_cast<double>(v);
}
inline void toJSON(JSONValue& out, int64_t v) {
  out = v;
}
inline void toJSON(JSONValue& out, int32_t v) {
  out = static_cast<int64_t>(v);
}
inline void toJSON(JSONValue& out, const JSONValue& v) {
  out = v;
}

// --- Enumerations -----------------------------------------------------------
// An enumeration codes as text once it specialises EnumNames:
//
//   template <> struct EnumNames<FilmQuality> {
//     static constexpr std::pair<FilmQuality, std::string_view> names[] = {...};
//   };

template <class E>
struct EnumNames;

template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::names)>> : std::true_type {};

template <class E>
std::string_view enumName(E value) {
  for (const auto& [v, n] : EnumNames<E>::names)
    if (v == value) return n;
  return {};
}

template <class E>
std::optional<E> enumFromName(std::string_view name) {
  for (const auto& [v, n] : EnumNames<E>::names)
    if (n == name) return v;
  return std::nullopt;
}

std::string enumChoices(const std::string_view* names, size_t count);

template <class E, std::enable_if_t<HasEnumNames<E>::value, int> = 0>
void toJSON(JSONValue& out, E value) {
  out = std::string(enumName(value));
}

template <class E, std::enable_if_t<HasEnumNames<E>::value, int> = 0>
void fromJSON(const JsonIn& in, E& out) {
  std::string text;
  fromJSON(in, text);
  if (auto v = enumFromName<E>(text)) {
    out = *v;
    return;
  }
  constexpr size_t n = std::size(EnumNames<E>::names);
  std::array<std::string_view, n> names{};
  for (size_t i = 0; i < n; ++i) names[i] = EnumNames<E>::names[i].second;
  in.fail("\"" + text + "\" is not one of " + enumChoices(names.data(), n) + ".");
}

// --- Containers -------------------------------------------------------------

template <class T>
void toJSON(JSONValue& out, const std::vector<T>& v) {
  out = JSONValue::array();
  for (const auto& e : v) {
    JSONValue j;
    toJSON(j, e);
    out.push_back(std::move(j));
  }
}

template <class T>
void fromJSON(const JsonIn& in, std::vector<T>& out) {
  if (!in.value().is_array()) in.fail("Expected an array.");
  out.clear();
  out.reserve(in.value().size());
  size_t i = 0;
  for (const auto& e : in.value()) {
    JsonIn child(e, in, i++);
    // Where the elements are JSON values, null is one of them.
    if constexpr (!std::is_same_v<T, JSONValue>)
      if (e.is_null()) child.required();
    T v{};
    fromJSON(child, v);
    out.push_back(std::move(v));
  }
}

template <class T>
void toJSON(JSONValue& out, const std::map<std::string, T>& m) {
  out = JSONValue::object();
  for (const auto& [k, e] : m) toJSON(out[k], e);
}

template <class T>
void fromJSON(const JsonIn& in, std::map<std::string, T>& out) {
  in.expectObject();
  out.clear();
  for (const auto& [k, e] : in.value().items()) {
    JsonIn child(e, in, k);
    if constexpr (!std::is_same_v<T, JSONValue>)
      if (e.is_null()) child.required();
    T v{};
    fromJSON(child, v);
    out.emplace(k, std::move(v));
  }
}

template <class T>
void toJSON(JSONValue& out, const std::optional<T>& v) {
  if (v)
    toJSON(out, *v);
  else
    out = nullptr;
}

// A text the answer always carries, null when there is none.
inline JSONValue textOrNull(const std::optional<std::string>& text) {
  return text ? JSONValue(*text) : JSONValue(nullptr);
}

// --- Members ----------------------------------------------------------------

template <class T>
void JsonIn::req(std::string_view key, T& out) const {
  expectObject();
  const JSONValue* v = find(key);
  if (!v || v->is_null()) missing(key);
  fromJSON(JsonIn(*v, *this, key), out);
}

template <class T>
void JsonIn::opt(std::string_view key, T& out) const {
  expectObject();
  const JSONValue* v = find(key);
  if (!v || v->is_null()) return;
  fromJSON(JsonIn(*v, *this, key), out);
}

template <class T>
void JsonIn::opt(std::string_view key, std::optional<T>& out) const {
  expectObject();
  const JSONValue* v = find(key);
  if (!v || v->is_null()) {
    out.reset();
    return;
  }
  T value{};
  fromJSON(JsonIn(*v, *this, key), value);
  out = std::move(value);
}

// Writes member `key`; an absent optional is left out, never written as null.
template <class T>
void put(JSONValue& out, const char* key, const T& v) {
  toJSON(out[key], v);
}
template <class T>
void put(JSONValue& out, const char* key, const std::optional<T>& v) {
  if (v) toJSON(out[key], *v);
}

// --- Whole values -----------------------------------------------------------

template <class T>
JSONValue encode(const T& value) {
  JSONValue out;
  toJSON(out, value);
  return out;
}

template <class T>
T decode(const JSONValue& value) {
  T out{};
  fromJSON(JsonIn(value), out);
  return out;
}

// Bytes of a value with the program's settings (sorted keys, "/" plain).
template <class T>
std::string encodeText(const T& value, bool pretty = false) {
  return json::dump(encode(value), pretty);
}

// Parses text and decodes it; malformed text is "invalid_json".
template <class T>
T decodeText(std::string_view text) {
  return decode<T>(json::parse(text));
}

void toJSON(JSONValue& out, const KorvessanError& e);
void fromJSON(const JsonIn& in, KorvessanError& e);

}  // namespace korvessan
