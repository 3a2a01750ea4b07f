/*
 * Reduces the peak and sum of squares gathered by add to one dB value each per window, and writes
 * a series as JSON.
 */
#include "media/sound/Levels.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

// At zero or below, the frame count in add would never equal the window, so none would close
// there.
LevelMeter::LevelMeter(int64_t windowFrames) : window_(std::max<int64_t>(windowFrames, 1)) {}

void LevelMeter::close() {
  double p = peak_ > 0 ? 20 * std::log10(static_cast<double>(peak_)) : Levels::floor;
  double mean = sum_ / static_cast<double>(std::max<int64_t>(samples_, 1));
  // The mean is already squared, hence 10, not 20: a steady 0.5 gives 0.25, about -6 dB.
  double r = mean > 0 ? 10 * std::log10(mean) : Levels::floor;
  peaks.push_back(std::max(p, Levels::floor));
  rms.push_back(std::max(r, Levels::floor));
  peak_ = 0;
  sum_ = 0;
  frames_ = 0;
  samples_ = 0;
}

JSONValue Levels::json() const {
  auto whole = [](const std::vector<double>& values) {
    JSONValue out = JSONValue::array();
    for (double v : values) out.push_back(std::round(v));
    return out;
  };
  return JSONValue{{"start", start},
                   {"every", std::round(every * 1e6) / 1e6},
                   {"count", static_cast<int64_t>(peakDBFS.size())},
                   {"peakDBFS", whole(peakDBFS)},
                   {"rmsDBFS", whole(rmsDBFS)}};
}

}  // namespace korvessan
