#include "tools/edit/Measurements.hpp"

#include "media/render/shaders/ShaderEffect.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>

namespace korvessan {

namespace {

std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

Measurements& installed() {
  static Measurements measurements = Measurements::unavailable();
  return measurements;
}

double beatTime(const std::vector<double>& beats, int64_t index) {
  return beats[static_cast<size_t>(index)];
}

// A bar or beat number as the address gives it: whole, from 1, below a million.
std::optional<int64_t> addressNumber(const JSONValue& address, const char* key) {
  const JSONValue& value = json::member(address, key);
  if (value.is_null()) return std::nullopt;
  auto number = value.is_number() ? json::asDouble(value) : std::nullopt;
  if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number < 1 || *number >= 1e6)
    throw KorvessanError("bad_argument", fmt::format("{} is a whole number from 1.", key));
  return static_cast<int64_t>(*number);
}

}  // namespace

Measurements Measurements::current() {
  std::lock_guard lock(guard());
  return installed();
}

void Measurements::set(Measurements measurements) {
  Measurements defaults = unavailable();
  if (!measurements.pictureCuts) measurements.pictureCuts = defaults.pictureCuts;
  if (!measurements.songBeats) measurements.songBeats = defaults.songBeats;
  if (!measurements.mixLoudness) measurements.mixLoudness = defaults.mixLoudness;
  if (!measurements.shaderParams) measurements.shaderParams = defaults.shaderParams;
  std::lock_guard lock(guard());
  installed() = std::move(measurements);
}

Measurements Measurements::unavailable() {
  Measurements m;
  m.pictureCuts = [](const MediaAsset&, double, double, const std::filesystem::path&) -> PictureCuts {
    throw Unmeasured::pictureCuts();
  };
  m.songBeats = [](const MediaAsset&, const Project&, const std::filesystem::path&) -> std::optional<BeatGrid> {
    throw Unmeasured::songBeats();
  };
  m.mixLoudness = [](const Project&, const std::optional<std::string>&, const std::filesystem::path&) -> JSONValue {
    throw Unmeasured::mixLoudness();
  };
  // Shaders are compiled by a render worker, so this one is never missing.
  m.shaderParams = [](const std::string& source, bool transition, const std::string&) {
    return transition ? TransitionShader::declared(source) : ShaderEffect::declared(source);
  };
  return m;
}

namespace Unmeasured {

KorvessanError pictureCuts() {
  return KorvessanError(measurementUnavailable,
                        "Blinks and peaks of action can’t be measured in this copy of Korvessan yet: it has no picture "
                        "analysis. Ask for pauses instead (kinds: [\"pause\"], or snap: \"pause\"); they come from the "
                        "transcript.");
}

KorvessanError songBeats() {
  return KorvessanError(measurementUnavailable,
                        "The beat of the music can’t be heard in this copy of Korvessan yet: it has no beat tracking. "
                        "Give at in seconds of the cut instead.");
}

KorvessanError mixLoudness() {
  return KorvessanError(measurementUnavailable,
                        "The loudness of the mix can’t be measured in this copy of Korvessan yet: it has no renderer. "
                        "Set levels with gain or audio instead.");
}

KorvessanError editFunction(const std::string& op, const std::string& what, const std::string& wayOut) {
  return KorvessanError(
      measurementUnavailable,
      fmt::format("{} needs {}, which this copy of Korvessan can’t measure yet. {}", op, what, wayOut));
}

}  // namespace Unmeasured

std::optional<int64_t> BeatGrid::bar(double at) const {
  if (bars.empty()) return std::nullopt;
  auto start = [&](size_t i) -> double {
    int64_t index = bars[i];
    if (index < 0 || static_cast<size_t>(index) >= beats.size()) return INFINITY;
    return beatTime(beats, index);
  };
  if (at < start(0) - 0.000001) return std::nullopt;
  std::optional<int64_t> found;
  for (size_t i = 0; i < bars.size(); ++i)
    if (start(i) <= at + 0.000001) found = static_cast<int64_t>(i) + 1;
  return found;
}

std::optional<double> BeatGrid::seconds(const JSONValue& address, const std::string& song) const {
  if (!address.is_object() || (!address.contains("bar") && !address.contains("beat"))) return std::nullopt;
  auto barNumber = addressNumber(address, "bar");
  auto beatNumber = addressNumber(address, "beat");
  if (!barNumber && !beatNumber) return std::nullopt;
  const auto beatCount = static_cast<int64_t>(beats.size());
  const auto barCount = static_cast<int64_t>(bars.size());
  if (!barNumber) {
    if (*beatNumber > beatCount)
      throw KorvessanError("bad_argument",
                           fmt::format("{} has {} beats; there’s no beat {}.", song, beatCount, *beatNumber));
    return beatTime(beats, *beatNumber - 1);
  }
  if (*barNumber > barCount)
    throw KorvessanError("bad_argument", fmt::format("{} has {} bars; there’s no bar {}.", song, barCount, *barNumber));
  int64_t first = bars[static_cast<size_t>(*barNumber - 1)];
  if (!beatNumber) {
    if (first < 0 || first >= beatCount)
      throw KorvessanError("bad_argument", fmt::format("{} ends before beat 1 of bar {}.", song, *barNumber));
    return beatTime(beats, first);
  }
  if (*beatNumber > beatsPerBar)
    throw KorvessanError("bad_argument", fmt::format("A bar of {} has {} beats; beat {} of a bar isn’t one.", song,
                                                     beatsPerBar, *beatNumber));
  int64_t index = first + *beatNumber - 1;
  if (first < 0 || index >= beatCount)
    throw KorvessanError("bad_argument",
                         fmt::format("{} ends before beat {} of bar {}.", song, *beatNumber, *barNumber));
  return beatTime(beats, index);
}

}  // namespace korvessan
