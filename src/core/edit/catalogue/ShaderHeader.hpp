#pragma once

// Parameters a custom shader declares in its header comments:
//   // korvessan: param amount 0 1 0.5
//   // korvessan: param tint color #FF8800

#include "core/json/Json.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class JsonIn;

struct ShaderParam {
  std::string name;
  std::string kind;  // "number" or "color"
  std::optional<double> min;
  std::optional<double> max;
  JSONValue defaultValue;
  bool operator==(const ShaderParam&) const = default;
};

void toJSON(JSONValue& out, const ShaderParam& v);
void fromJSON(const JsonIn& in, ShaderParam& v);

namespace ShaderHeader {

// The declared parameters in line order; throws KorvessanError "shader_invalid".
std::vector<ShaderParam> params(std::string_view source);

// "#RRGGBB" or "RRGGBB" as three fractions from 0 to 1.
std::optional<std::array<double, 3>> rgb(std::string_view text);

}  // namespace ShaderHeader

}  // namespace korvessan
