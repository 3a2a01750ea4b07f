#pragma once

// The refusal of a tool, or of one step of a tool, whose machinery is not part
// of this copy of Korvessan yet (rendering, sound analysis, speech engines,
// the directing tools). It names what is missing and never stands in for a
// result.

#include "core/KorvessanError.hpp"

#include <string_view>

namespace korvessan::UnbuiltTools {

// "tool_unavailable": "<tool> can’t run in this copy of Korvessan yet: it needs <what>, which isn’t built."
KorvessanError missing(std::string_view tool, std::string_view what);

// What each missing piece is called in those sentences.
inline constexpr std::string_view renderer = "the renderer that compiles and draws the cut";
inline constexpr std::string_view soundAnalysis = "sound analysis (reading and measuring a take’s sound)";
inline constexpr std::string_view speechEngines = "the transcription engines";
inline constexpr std::string_view directingTools = "the directing tools";
inline constexpr std::string_view editTools = "the edit tools";
inline constexpr std::string_view mixMeasurement =
    "the loudness measurement of the cut’s mix, which comes with the renderer";
inline constexpr std::string_view takeFrames = "the frame writer for takes";

}  // namespace korvessan::UnbuiltTools
