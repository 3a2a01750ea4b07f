#pragma once

// The score card of one kept cut: its length against the brief, its pace,
// whether the must-keep words are heard, how far the turnover behind it got,
// what the delivery check finds, what the editor runs cost and, against a
// reference cut, how close it comes. Two cards are compared measure by
// measure so that two versions of the program, or two cuts, can be weighed.

#include "core/json/Json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class ToolRuntime;

namespace ScoreCard {

// The card of `cut` (an id, or a name in any case; else the newest cut).
// Throws "no_cut", "bad_argument" and whatever a read or the check throws;
// writes nothing.
JSONValue score(ToolRuntime& runtime, const std::optional<std::string>& cut,
                const std::optional<std::string>& reference);

// Lowercased, every run of characters that are neither letters nor numbers
// one space, trimmed.
std::string normalized(std::string_view text);

}  // namespace ScoreCard

namespace Bench {

// One line for each measure of `card` that is worse than in `than`, in the
// order of their names.
std::vector<std::string> worse(const JSONValue& than, const JSONValue& card);

}  // namespace Bench

}  // namespace korvessan
