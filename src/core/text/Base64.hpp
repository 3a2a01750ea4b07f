#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::text {

// Standard Base64 with padding and no line breaks.
std::string base64Encoded(const std::vector<uint8_t>& bytes);
// Strict: only the standard alphabet, whole groups of four, padding only at
// the end; anything else gives nothing.
std::optional<std::vector<uint8_t>> base64Decoded(std::string_view text);
// The same, appended to `out`; false (and `out` as it was) when not base64.
bool appendBase64Decoded(std::string_view text, std::string& out);

}  // namespace korvessan::text
