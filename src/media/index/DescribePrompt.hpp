#pragma once

// The one conversation every describer has with its vision model: the
// prompt, how a reply becomes a look, and the single retry when it doesn't.

#include "media/index/ShotDescriber.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan::DescribePrompt {

// The longest reply, in model tokens, any describer asks for.
inline constexpr int64_t maxTokens = 160;

// Lines joined by line feeds; the words line only for words that aren't blank,
// the retry line last only on the second attempt.
std::string text(const std::string& words, bool retry, int64_t frames);

// The look in the text from the first "{" to the last "}", cleaned; none when
// that isn't one JSON object with a description that has a word.
std::optional<ShotLook> parse(std::string_view reply);

// What one attempt brought back.
struct Answer {
  std::string reply;
  std::optional<double> cost;
};
using Ask = std::function<Answer(const std::string& prompt)>;

// Two single-turn attempts, the second with the retry line; costs summed.
// Throws "description_invalid" when neither reply reads as a look, and the
// asking step's own error at once, unretried.
DescribeResult run(const std::string& words, int64_t frames, const Ask& ask);

}  // namespace korvessan::DescribePrompt
