#pragma once

// What a made item will cost before it is made, read from a version's price
// keys, and the short texts of money, lengths and prices. Pure functions.
// A length that is not finite counts as not given, and every count stops at
// the largest 64-bit integer rather than wrapping.

#include "core/json/Coding.hpp"
#include "core/made/MadeVersion.hpp"
#include "core/model/FilmQuality.hpp"
#include "core/model/MadeKind.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

struct MadeEstimate {
  double spend = 0;  // dollars, all ways together
  std::optional<double> seconds;
  int64_t requests = 0;
  std::optional<int64_t> duration;
  std::optional<std::string> resolution;
  bool priced = false;  // false: `spend` is no real price

  bool operator==(const MadeEstimate&) const = default;
};

void toJSON(JSONValue& out, const MadeEstimate& v);
void fromJSON(const JsonIn& in, MadeEstimate& v);
void feed(HashFeed& h, const MadeEstimate& v);

namespace MadeEstimator {

inline constexpr double clipSeconds = 30;
inline constexpr double crossfade = 0.5;
inline constexpr double effectSecondsMade = 10;
// Dollars per request for versions whose id begins with the key.
const std::map<std::string, double>& perRequest();

MadeEstimate estimate(MadeKind kind, const MadeVersion& version, std::optional<double> seconds, std::string_view words,
                      int64_t ways, const std::optional<std::string>& resolution, bool sound, bool fromImage,
                      std::optional<double> outputPixels);
// Dollars a second of video at the resolution, with or without sound.
std::optional<double> perSecond(const MadeVersion& version, const std::optional<std::string>& resolution, bool audio,
                                bool fromImage);
// The whole-second length to ask for.
int64_t videoDuration(const MadeVersion& version, double seconds);
std::optional<std::string> videoResolution(const MadeVersion& version);
std::optional<std::string> videoResolution(const MadeVersion& version, FilmQuality quality, bool sharpensHere);
int64_t clips(double seconds);

}  // namespace MadeEstimator

namespace MadeFormat {

// "$%.2f" of the amount taken to whole cents, halves away from zero.
std::string money(double dollars);
// Minutes and two-digit seconds ("1:05"); minutes never wrap into hours.
std::string length(double seconds);
std::optional<std::string> priceLine(MadeKind kind, const MadeVersion& version,
                                     const std::optional<std::string>& resolution);

}  // namespace MadeFormat
}  // namespace korvessan
