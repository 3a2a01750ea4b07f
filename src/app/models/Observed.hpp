#pragma once

// When an observed field of the film model or one of its parts tells its
// observers: a new value equal to the old by the type's equality tells
// nobody; texts compare by canonical equivalence.

#include "core/text/Unicode.hpp"

#include <optional>
#include <string>

namespace korvessan::observed {

template <class T>
bool same(const T& a, const T& b) {
  return a == b;
}
inline bool same(const std::string& a, const std::string& b) {
  return text::canonicallyEqual(a, b);
}
inline bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return text::canonicallyEqual(*a, *b);
}

}  // namespace korvessan::observed
