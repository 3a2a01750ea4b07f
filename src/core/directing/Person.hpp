#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <optional>
#include <string>

namespace korvessan {

// Who wrote an outside note.
struct Person {
  std::string name;
  std::optional<std::string> role;

  // The first letters of the first two words of the name, upper-cased: the
  // reviewer's avatar.
  std::string initials() const;

  friend bool operator==(const Person&, const Person&) = default;
};

inline void toJSON(JSONValue& out, const Person& p) {
  out = JSONValue::object();
  put(out, "name", p.name);
  put(out, "role", p.role);
}
inline void fromJSON(const JsonIn& in, Person& p) {
  in.req("name", p.name);
  in.opt("role", p.role);
}
inline void feed(HashFeed& h, const Person& p) {
  h(p.name, p.role);
}

}  // namespace korvessan
