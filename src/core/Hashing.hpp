#pragma once

// Hashing of plain values, consistent with their equality. A record feeds its
// fields in field order through an overload found by argument-dependent lookup:
//
//   void feed(HashFeed& h, const Clip& c) { h(c.id, c.start, c.effects); }
//
// and `hashValue(v)` gives the result. Optionals feed whether they are present,
// lists their count and then their elements.

#include "core/json/Json.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvessan {

struct HashFeed {
  uint64_t state = 0xcbf29ce484222325ull;

  void raw(uint64_t v) {
    // splitmix64 of the word, folded in with a multiply so order matters.
    v += 0x9e3779b97f4a7c15ull;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
    v ^= v >> 31;
    state = (state ^ v) * 0x100000001b3ull;
  }

  template <class... Ts>
  HashFeed& operator()(const Ts&... values);
};

inline void feed(HashFeed& h, bool v) {
  h.raw(v ? 1 : 2);
}
inline void feed(HashFeed& h, int64_t v) {
  h.raw(static_cast<uint64_t>(v));
}
inline void feed(HashFeed& h, int32_t v) {
  h.raw(static_cast<uint64_t>(static_cast<int64_t>(v)));
}
inline void feed(HashFeed& h, double v) {
  if (v == 0) v = 0;  // 0 and -0 are equal, so they hash alike
  h.raw(std::hash<double>{}(v));
}
inline void feed(HashFeed& h, std::string_view v) {
  h.raw(std::hash<std::string_view>{}(v));
}
inline void feed(HashFeed& h, const std::string& v) {
  feed(h, std::string_view(v));
}
inline void feed(HashFeed& h, const JSONValue& v) {
  h.raw(json::hash(v));
}

template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void feed(HashFeed& h, E v) {
  h.raw(static_cast<uint64_t>(v));
}

// Values that hash themselves (`size_t hash() const`), such as MediaTime.
template <class T>
auto feed(HashFeed& h, const T& v) -> decltype(static_cast<size_t>(v.hash()), void()) {
  h.raw(v.hash());
}

template <class T>
void feed(HashFeed& h, const std::optional<T>& v) {
  h.raw(v ? 1 : 0);
  if (v) feed(h, *v);
}

template <class T>
void feed(HashFeed& h, const std::vector<T>& v) {
  h.raw(v.size());
  for (const auto& e : v) feed(h, e);
}

template <class T>
void feed(HashFeed& h, const std::map<std::string, T>& m) {
  h.raw(m.size());
  for (const auto& [k, e] : m) {
    feed(h, k);
    feed(h, e);
  }
}

template <class... Ts>
HashFeed& HashFeed::operator()(const Ts&... values) {
  (feed(*this, values), ...);
  return *this;
}

template <class T>
size_t hashValue(const T& v) {
  HashFeed h;
  feed(h, v);
  return static_cast<size_t>(h.state);
}

}  // namespace korvessan

// Lets a value with a `feed` overload key unordered containers.
#define KORVESSAN_STD_HASH(T)                                                          \
  template <>                                                                          \
  struct std::hash<T> {                                                                \
    size_t operator()(const T& v) const noexcept { return ::korvessan::hashValue(v); } \
  }
