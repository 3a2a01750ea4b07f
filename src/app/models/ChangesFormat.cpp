#include "app/models/ChangesFormat.hpp"

#include "app/kit/KitValues.hpp"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace korvessan::ChangesFormat {

namespace {

// Whole seconds, halves away from zero; values far beyond any film are held
// at ±10^15 s so the integer conversion stays defined.
std::optional<int64_t> whole(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  constexpr double limit = 1e15;
  // To the microsecond first: a difference of two lengths in floating point
  // lands a hair off the half second it is, which must round away from zero.
  const double held = std::clamp(seconds, -limit, limit);
  return static_cast<int64_t>(std::llround(std::round(held * 1e6) / 1e6));
}

}  // namespace

std::string lengthChange(double seconds, const std::string& than) {
  const auto rounded = whole(seconds);
  if (!rounded) return {};
  const int64_t n = *rounded < 0 ? -*rounded : *rounded;
  if (n < 1) return "Same length as " + than;
  const std::string length = n < 60 ? std::to_string(n) + " s" : Timecode::duration(double(n));
  return length + (seconds < 0 ? " shorter" : " longer") + " than " + than;
}

std::string signedSeconds(double seconds) {
  const auto a = whole(seconds);
  if (!a) return {};
  if (*a == 0) return "\u00B10 s";
  return (*a > 0 ? "+" : "\u2212") + std::to_string(*a > 0 ? *a : -*a) + " s";
}

std::string mmss(double seconds) {
  const auto rounded = whole(seconds);
  if (!rounded) return {};
  const int64_t s = std::max<int64_t>(*rounded, 0);
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

std::string dayAndTime(double secondsSince1970, const std::string& joiner) {
  if (!std::isfinite(secondsSince1970)) return {};
  const auto ms = static_cast<qint64>(std::clamp(secondsSince1970, -1e13, 1e13) * 1000.0);
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  const QLocale locale;
  return locale.toString(when, QStringLiteral("MMM d")).toStdString() + joiner +
         locale.toString(when, QStringLiteral("HH:mm")).toStdString();
}

}  // namespace korvessan::ChangesFormat
