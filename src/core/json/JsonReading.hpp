#pragma once

// The nesting limit of every JSON text read, and reading without throwing.
// `json::parse` keeps the same limit.

#include "core/json/Json.hpp"

#include <optional>
#include <string_view>

namespace korvessan::json {

// The deepest nesting of arrays and objects a JSON text may have. Everything
// that walks a value (copying, writing, comparing, checking) recurses, so a
// deeper text is refused while it is read, before anything walks it:
// `parse` throws "invalid_json" for it.
inline constexpr int maxDepth = 256;

// Reads JSON text as `parse` does, without throwing: none for any text
// `parse` refuses; `tooDeep`, when given, tells whether the nesting was why,
// `tooLarge` whether a number too large for a double ("1e400") was.
std::optional<JSONValue> tryParse(std::string_view text, bool* tooDeep = nullptr, bool* tooLarge = nullptr);

// Empties a value from its leaves up, so that letting go of it needs no
// memory: nlohmann's destructor first gathers a container's children into a
// list of their own, which a large value can't have once memory has run
// short, and a destructor that throws ends the process. No deeper than the
// parser reads. What is left is an empty container of the value's kind.
void release(JSONValue& value);

}  // namespace korvessan::json
