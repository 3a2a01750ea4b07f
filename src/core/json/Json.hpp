#pragma once

// The one place nlohmann/json is included from. `JSONValue` is any JSON
// document; objects keep their keys sorted, so equal values give equal bytes.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

using JSONValue = nlohmann::json;

namespace json {

// Member k of an object; null for anything else (a JSON null and a missing
// member look the same).
const JSONValue& member(const JSONValue& v, std::string_view key);

// Accessors never convert between kinds: the text "3" is no number.
std::optional<std::string> asString(const JSONValue& v);
std::optional<double> asDouble(const JSONValue& v);
// Finite numbers in [-2^63, 2^63), truncated toward zero.
std::optional<int64_t> asInt(const JSONValue& v);
std::optional<bool> asBool(const JSONValue& v);
std::optional<std::vector<JSONValue>> asArray(const JSONValue& v);

// Member k as non-empty text, else "invalid_arguments" ("k must be a nonempty string.").
std::string requiredString(const JSONValue& v, std::string_view key);

// Writes compact JSON (or indented with `pretty`): keys sorted, "/" plain,
// whole numbers without a fraction. A non-finite number throws
// KorvessanError "invalid_number" and nothing is written.
std::string dump(const JSONValue& v, bool pretty = false);
// The same bytes, normalising `v` in place instead of in a copy, for large
// values the caller no longer needs as they were.
std::string dumpInPlace(JSONValue& v, bool pretty = false);

// Reads JSON text; malformed text throws KorvessanError "invalid_json".
JSONValue parse(std::string_view text);

// Equality of the JSON model: numbers compare as doubles (NaN equals nothing,
// 0 equals -0), texts compare canonically (NFC), object order plays no part.
bool equal(const JSONValue& a, const JSONValue& b);
size_t hash(const JSONValue& v);

}  // namespace json
}  // namespace korvessan
