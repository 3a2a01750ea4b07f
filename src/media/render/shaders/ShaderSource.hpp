#pragma once

// What the editor's shader texts must be before anything compiles them:
// their size, no directives of their own, and an entry function whose
// arguments match the parameter header.

#include "core/edit/catalogue/ShaderHeader.hpp"
#include "core/model/ClipEffect.hpp"

#include <map>
#include <optional>

#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

enum class ShaderKind { effect, transition };

struct ShaderSignature {
  std::string name;
  bool usesSampler = false;  // effects: reads the whole input, not one pixel
  bool takesDestination = false;
  std::vector<ShaderParam> params;
};

namespace ShaderSource {

constexpr size_t maximumBytes = 64000;

// The cache key: SHA-256 of the text in lower-case hex, "transition:" before
// a transition's.
std::string key(std::string_view source, ShaderKind kind);

// Throws "shader_invalid" with the sentence the editor reads.
ShaderSignature read(std::string_view source, ShaderKind kind);

// An effect's argument floats at time `at`: numbers with their keyframes,
// colours as three fractions (white for a colour text that can't be read).
std::vector<float> effectValues(const std::vector<ShaderParam>& params, const ClipEffect& effect,
                                std::optional<double> at);
// A transition's: the progress, then its parameters (no keyframes).
std::vector<float> transitionValues(const std::vector<ShaderParam>& params,
                                    const std::optional<std::map<std::string, JSONValue>>& given, double progress);

}  // namespace ShaderSource

}  // namespace korvessan
