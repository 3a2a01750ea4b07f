#pragma once

// One point of an animated value, and the one rule that reads such values.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct Keyframe {
  double t = 0;
  double v = 0;
  // "hold", "smooth"; anything else moves in a straight line.
  std::optional<std::string> ease;

  Keyframe() = default;
  Keyframe(double time, double value, std::optional<std::string> easing = std::nullopt)
      : t(time), v(value), ease(std::move(easing)) {}

  // The value at `at`, walking the points in list order (never sorted); none
  // for an empty list.
  static std::optional<double> value(const std::vector<Keyframe>& keys, double at);

  bool operator==(const Keyframe&) const = default;
};

void feed(HashFeed& h, const Keyframe& k);
void toJSON(JSONValue& out, const Keyframe& k);
void fromJSON(const JsonIn& in, Keyframe& k);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::Keyframe);
