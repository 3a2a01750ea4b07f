/*
 * Judges a mix by its loudness and true peak and words the result. The peak is tested before the
 * loudness, so a mix right on target is still off when its peak is too high. Comparisons use the
 * values as given; only the texts are rounded.
 */
#include "core/model/LoudnessCheck.hpp"

#include <fmt/format.h>

#include <cmath>

namespace korvessan::LoudnessCheck {

namespace {

constexpr std::string_view minus = "\u2212";

// One decimal at most, halves away from zero; whole values without a fraction.
std::string number(double x) {
  // 1.25 becomes 12.5, then 13, and reads "1.3"; 14.04 reads "14".
  double y = std::round(x * 10) / 10;
  if (std::isfinite(y) && y == std::trunc(y)) return fmt::format("{:.0f}", y);
  return fmt::format("{:.1f}", y);
}

std::string withUnit(double x, std::string_view unit, std::string_view plus) {
  std::string n = number(std::fabs(x));
  // The sign is added only after rounding, so -0.04 reads "0" without a minus.
  if (n == "0") return n + std::string(unit);
  return std::string(x < 0 ? minus : plus) + n + std::string(unit);
}

}  // namespace

std::optional<std::string> Verdict::words() const {
  if (kind == off || kind == heldByPeaks) return sentence;
  return std::nullopt;
}

std::string lufsText(double lufs) {
  return withUnit(lufs, " LUFS", "");
}
std::string target(double lufs) {
  return lufsText(lufs);
}
std::string peakText(double dBTP) {
  return withUnit(dBTP, " dBTP", "");
}
std::string dBText(double dB) {
  return withUnit(dB, " dB", "+");
}

Verdict verdict(std::optional<double> integrated, double truePeak, double target, double ceiling) {
  if (!integrated) return {Verdict::silent, {}};
  double i = *integrated;
  // With a ceiling of -1, a peak of -0.95 still passes and -0.8 is over.
  if (truePeak > ceiling + 0.1)
    return Verdict::makeOff("Its loudest peak is " + peakText(truePeak) + ", over the " + peakText(ceiling) +
                            " ceiling.");
  if (std::fabs(i - target) <= 1) return {Verdict::onTarget, {}};
  double d = i - target;
  if (d > 0)
    return Verdict::makeOff("The mix is " + lufsText(i) + ", " + number(d) + " LU over the " + lufsText(target) +
                            " target.");
  double e = target - i;
  std::string head = "The mix is " + lufsText(i) + ", " + number(e) + " LU under the " + lufsText(target) + " target";
  // With a ceiling of -1 this starts at -1.2, where plain gain has almost no room left.
  if (truePeak >= ceiling - 0.2)
    return Verdict::makeHeldByPeaks(head + ", and its peaks already reach " + peakText(ceiling) +
                                    ": it gets louder only with a limiter on its loudest sound.");
  return Verdict::makeOff(head + ".");
}

}  // namespace korvessan::LoudnessCheck
