/*
 * Reads single members out of a tool's JSON arguments, one function for each kind of value. A
 * missing or wrongly typed member gives no value, or an empty list, instead of an error, so
 * callers that need a member must check for it themselves. Nothing is converted between kinds: the
 * string "5" is not a number here, and the number 1 is not a flag.
 */
#include "tools/directing/DirectingArguments.hpp"

#include <cmath>

namespace korvessan::DirectingArguments {

std::optional<std::string> text(const JSONValue& arguments, std::string_view key) {
  const JSONValue& value = json::member(arguments, key);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<double> number(const JSONValue& arguments, std::string_view key) {
  const JSONValue& value = json::member(arguments, key);
  if (!value.is_number()) return std::nullopt;
  return json::asDouble(value);
}

std::optional<bool> flag(const JSONValue& arguments, std::string_view key) {
  const JSONValue& value = json::member(arguments, key);
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

std::optional<int64_t> whole(const JSONValue& arguments, std::string_view key) {
  const JSONValue& value = json::member(arguments, key);
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  auto d = number(arguments, key);
  // 2^63 itself does not fit.
  if (!d || !std::isfinite(*d) || *d >= 9223372036854775808.0 || *d < -9223372036854775808.0) return std::nullopt;
  // The range was checked first because casting a double that doesn't fit is undefined in C++. 2.9
  // gives 2 and -2.9 gives -2.
  return static_cast<int64_t>(std::trunc(*d));
}

std::vector<JSONValue> list(const JSONValue& arguments, std::string_view key) {
  const JSONValue& value = json::member(arguments, key);
  if (!value.is_array()) return {};
  return std::vector<JSONValue>(value.begin(), value.end());
}

}  // namespace korvessan::DirectingArguments
