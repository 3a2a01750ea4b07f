#pragma once

// How the directing tools read their arguments. Past the catalog's check a
// wrongly typed optional member simply counts as not given; typed elements
// are decoded whole, and one bad element fails the call.

#include "core/json/Coding.hpp"
#include "core/json/Json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::DirectingArguments {

std::optional<std::string> text(const JSONValue& arguments, std::string_view key);
std::optional<double> number(const JSONValue& arguments, std::string_view key);
std::optional<bool> flag(const JSONValue& arguments, std::string_view key);
// A finite number within the range of a 64-bit integer, cut toward zero.
std::optional<int64_t> whole(const JSONValue& arguments, std::string_view key);
// The member's elements when it is a list; anything else is an empty list.
std::vector<JSONValue> list(const JSONValue& arguments, std::string_view key);

// One element decoded as T; "invalid_arguments" naming the element's member.
template <class T>
T element(const JSONValue& value) {
  return decode<T>(value);
}

}  // namespace korvessan::DirectingArguments
