/*
 * Compiles a film's mix, has the renderer measure its loudness and turns the JSON answer into what
 * the tools show or edit with. Measuring and judging are separate steps: the verdict, target and
 * report functions work on a measurement already taken, while judging a whole film does both in
 * one go. The loudness target is read from the shared settings at each use, and the true peak
 * ceiling is the fixed constant. The installed hook gives the edit tools the same measuring path.
 */
#include "tools/media/MixMeasure.hpp"

#include "core/KorvessanError.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/edit/Measurements.hpp"
#include "tools/runtime/CallContext.hpp"

#include <mutex>

namespace korvessan::MixMeasure {

namespace {

// Anything but a JSON number, null included, comes back as no value, so callers choose their own
// fallback.
std::optional<double> number(const JSONValue& object, const char* key) {
  const JSONValue& value = json::member(object, key);
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// The loudest passages and those over the ceiling sit one level down, inside the measurement's
// profile, unlike the two headline figures.
JSONValue profileMember(const JSONValue& measurement, const char* key) {
  const JSONValue& profile = json::member(measurement, "profile");
  const JSONValue& value = json::member(profile, key);
  return value.is_null() ? JSONValue(nullptr) : value;
}

}  // namespace

JSONValue measure(const Project& film, const std::optional<std::string>& sequenceID, const std::filesystem::path& cache,
                  const std::optional<MediaRange>& range, std::stop_token stop) {
  CompileOptions options;
  options.sequenceID = sequenceID;
  options.cacheDirectory = cache;
  options.stop = stop;
  auto compiled = SequenceRenderer::compile(film, options);
  return SequenceRenderer::loudness(compiled, range, stop);
}

// A missing true peak counts as −120, which is 119 dB under the −1 ceiling, while a missing
// integrated loudness is passed on as absent.
LoudnessCheck::Verdict verdict(const JSONValue& measurement, double target) {
  return LoudnessCheck::verdict(number(measurement, "integratedLUFS"),
                                number(measurement, "truePeakDBTP").value_or(-120), target, ceiling);
}

std::string says(const LoudnessCheck::Verdict& verdict) {
  return verdict.words().value_or("On target.");
}

JSONValue target(const JSONValue& measurement, double mixGainDB) {
  // Read once, so the figure reported and the one judged against are the same even if the setting
  // changes meanwhile.
  const double lufs = SharedSettings::loudnessTarget();
  LoudnessCheck::Verdict judged = verdict(measurement, lufs);
  JSONValue out = JSONValue::object();
  out["lufs"] = lufs;
  out["truePeakDBTP"] = ceiling;
  out["mixGainDB"] = mixGainDB;
  out["ready"] = judged.isReady();
  out["says"] = says(judged);
  out["next"] = judged.isReady() ? "Nothing to do for loudness."
                                 : "korvessan_edit with {op: \"loudness\"} brings the whole mix to the target.";
  return out;
}

JSONValue report(const JSONValue& measurement, int64_t revision) {
  const double lufs = SharedSettings::loudnessTarget();
  LoudnessCheck::Verdict judged = verdict(measurement, lufs);
  JSONValue out = JSONValue::object();
  out["editRevision"] = revision;
  out["integratedLUFS"] = json::member(measurement, "integratedLUFS");
  out["truePeakDBTP"] = json::member(measurement, "truePeakDBTP");
  out["target"] = {{"lufs", lufs}, {"truePeakDBTP", ceiling}, {"ready", judged.isReady()}, {"says", says(judged)}};
  out["loudest"] = profileMember(measurement, "loudest");
  out["overCeiling"] = profileMember(measurement, "overCeiling");
  return out;
}

Judged judge(const Project& film, const std::filesystem::path& cache, std::stop_token stop) {
  const double lufs = SharedSettings::loudnessTarget();
  try {
    JSONValue measurement = measure(film, std::nullopt, cache, std::nullopt, stop);
    // Braced initialisers run left to right, so the verdict reads the measurement before it is
    // moved from. Swapping the members of Judged would break this.
    return Judged{verdict(measurement, lufs), std::move(measurement)};
  } catch (const KorvessanError& e) {
    // Only a cut without sound becomes a verdict; every other error goes on to the caller.
    if (e.code() != "no_audio") throw;
    return Judged{LoudnessCheck::verdict(std::nullopt, -120, lufs, ceiling), JSONValue::object()};
  }
}

void resolve(EditOperation& op, const Sequence& sequence, const JSONValue& measurement) {
  if (!op.lufs) op.lufs = SharedSettings::loudnessTarget();
  if (!op.truePeak) op.truePeak = ceiling;
  MixLoudness loudness;
  loudness.integratedLUFS = number(measurement, "integratedLUFS");
  loudness.truePeakDBTP = number(measurement, "truePeakDBTP").value_or(-120);
  loudness.mixGainDB = sequence.mixGainDB.value_or(0);
  const JSONValue& peaks = json::member(json::member(measurement, "profile"), "peaks");
  // The peak's position is the start of the first listed peak, and stays unset when the list is
  // missing or empty.
  if (peaks.is_array() && !peaks.empty()) loudness.peakAt = number(peaks.front(), "start");
  // Measured afresh: nothing an earlier measurement left stays with it.
  op.resolved = ResolvedValues{};
  op.resolved->loudness = loudness;
}

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Starts from the measurements already in place, so that setting the mix loudness leaves the
    // others as they were.
    Measurements measurements = Measurements::current();
    measurements.mixLoudness = [](const Project& film, const std::optional<std::string>& sequenceID,
                                  const std::filesystem::path& cache) {
      // The stop token is looked up when a measurement runs, so it belongs to the call being
      // served and not to the one that installed the hook.
      return measure(film, sequenceID, cache, std::nullopt, CallContext::current().stop);
    };
    Measurements::set(std::move(measurements));
  });
}

}  // namespace korvessan::MixMeasure
