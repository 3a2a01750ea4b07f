/*
 * Keeps one set of measuring functions for the whole process and hands it to the edit tools by
 * copy. A caller takes the set with current() and runs its functions on that copy, so the mutex is
 * held just while the set is copied or replaced, not while footage is measured. set() fills each
 * empty function from unavailable(), which keeps every member callable. The Unmeasured functions
 * build refusals without throwing them; the caller throws.
 */
#include "tools/edit/Measurements.hpp"

#include "media/checks/CutPoints.hpp"
#include "media/music/SongBeats.hpp"
#include "media/render/shaders/ShaderEffect.hpp"
#include "tools/runtime/CallContext.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>

namespace korvessan {

namespace {

// A local static is built at the first call, so the mutex is ready even when another file's static
// initialiser calls set().
std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference to the shared set, so callers must hold guard() for as long as they use
// it.
Measurements& installed() {
  static Measurements measurements = Measurements::unavailable();
  return measurements;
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
  if (!measurements.musicMaterial) measurements.musicMaterial = defaults.musicMaterial;
  if (!measurements.mixLoudness) measurements.mixLoudness = defaults.mixLoudness;
  if (!measurements.shaderParams) measurements.shaderParams = defaults.shaderParams;
  std::lock_guard lock(guard());
  installed() = std::move(measurements);
}

Measurements Measurements::unavailable() {
  Measurements m;
  m.pictureCuts = [](const MediaAsset& take, double from, double to, const std::filesystem::path& cache) {
    CutPoints::Measured measured;
    try {
      measured = CutPoints::measure(take, from, to, cache, CallContext::current().stop);
    } catch (const KorvessanError& e) {
      // A stop comes out of the cut points as an ordinary error with the code "cancelled". It is
      // rethrown as CancellationError so that callers see a stopped call and not a failed
      // measurement; other errors pass through unchanged.
      if (e.code() == "cancelled") throw CancellationError();
      throw;
    }
    PictureCuts cuts;
    for (const auto& b : measured.blinks) cuts.blinks.push_back({b.t, b.start, b.end, b.depth, b.x});
    for (const auto& a : measured.actions) cuts.actions.push_back({a.t, a.strength});
    cuts.faceSeconds = measured.faceSeconds;
    cuts.faces = measured.faces;
    return cuts;
  };
  m.songBeats = [](const MediaAsset& song, const Project& film, const std::filesystem::path& cache) {
    return SongBeats::heard(song, film, cache);
  };
  m.musicMaterial = [](const MediaAsset& song, const Project& film, const BeatGrid& grid) {
    return SongBeats::material(song, film, grid);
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

}  // namespace korvessan
