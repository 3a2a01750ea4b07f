#pragma once

// Finding takes recorded at the same moment by their sound: each take's sound
// becomes a level curve of 100 values a second, two curves are
// cross-correlated (FFTW) for the offset at which they agree best, and the
// matches join takes into sync groups on the clock of their sound take.

#include "core/directing/Dailies.hpp"
#include "core/json/Coding.hpp"
#include "core/model/MediaAsset.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::SoundSync {

inline constexpr double rate = 100.0;
inline constexpr double minimumMatch = 0.6;
inline constexpr double minimumOverlap = 10.0;

struct Curve {
  std::vector<float> values;  // standardised envelope, 100 a second
  float level = 0;            // 90th percentile of the raw envelope
  int32_t trackID = 0;

  bool operator==(const Curve&) const = default;
};

struct Match {
  double offset = 0;  // a moment t of the second curve lies at t + offset of the first
  double match = 0;
  double overlap = 0;  // seconds

  bool isSameMoment() const { return match >= minimumMatch && overlap >= minimumOverlap; }
  bool operator==(const Match&) const = default;
};

// The curve of a take's loudest unmuted stream (all streams when every one is
// muted); none without audible sound.
std::optional<Curve> curve(const MediaAsset& asset, std::stop_token stop = {});

// The raw envelope of one audio track: mean absolute amplitude of 8 kHz mono
// in bins of 80 samples. Bins stop one second past the asset's duration.
std::vector<float> envelope(const MediaAsset& asset, const std::filesystem::path& file, int32_t trackID,
                            std::stop_token stop = {});

float percentile(std::vector<float> values, double p);
std::vector<float> standardized(const std::vector<float>& values);
// The full cross-correlation: element j is the lag j - (nb - 1).
std::vector<float> correlate(const std::vector<float>& a, const std::vector<float>& b);
std::optional<Match> match(const std::vector<float>& a, const std::vector<float>& b);

struct Pair {
  std::string a;
  std::string b;
  Match match;
};

// Pure: links the pairs that are the same moment and groups linked takes.
std::vector<SyncGroup> groups(const std::vector<Pair>& matches, const std::map<std::string, Curve>& curves,
                              const std::set<std::string>& audioOnly, double now);

// {"values", "level", "trackID"}, all three required when read.
void toJSON(JSONValue& out, const Curve& c);
void fromJSON(const JsonIn& in, Curve& c);

}  // namespace korvessan::SoundSync
