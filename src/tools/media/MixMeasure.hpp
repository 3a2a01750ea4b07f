#pragma once

// The loudness of a film's mix as the tools use it: measured on a fresh
// compile, judged against the shared loudness target and a −1 dBTP ceiling,
// and reported after sound edits, at the finishing list's sound gate and to
// the loudness edit.

#include "core/json/Json.hpp"
#include "core/model/LoudnessCheck.hpp"
#include "core/model/Project.hpp"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace korvessan {

struct EditOperation;

namespace MixMeasure {

inline constexpr double ceiling = -1.0;

// The renderer's loudness answer for a sequence of `film` (the first when
// none is named), or for `range` of it; compiled with no looks at scale 1.
JSONValue measure(const Project& film, const std::optional<std::string>& sequenceID, const std::filesystem::path& cache,
                  const std::optional<MediaRange>& range = std::nullopt, std::stop_token stop = {});

// The verdict on a loudness answer against `target`: its integrated loudness
// when a number, its true peak when a number (else −120).
LoudnessCheck::Verdict verdict(const JSONValue& measurement, double target);
// "On target." where the verdict has no sentence.
std::string says(const LoudnessCheck::Verdict& verdict);

// The measure tool's six-member target of a whole-cut measurement.
JSONValue target(const JSONValue& measurement, double mixGainDB);
// The report after a sound edit: {editRevision, integratedLUFS,
// truePeakDBTP, target {lufs, truePeakDBTP, ready, says}, loudest, overCeiling}.
JSONValue report(const JSONValue& measurement, int64_t revision);

// The main cut of `film` measured and judged; a cut without sound gives the
// silent verdict and an empty measurement.
struct Judged {
  LoudnessCheck::Verdict verdict;
  JSONValue measurement;
};
Judged judge(const Project& film, const std::filesystem::path& cache, std::stop_token stop = {});

// Fills a loudness operation: `lufs` the target and `truePeak` −1 when
// absent, and its resolved loudness from `measurement`, the working film's
// whole mix.
void resolve(EditOperation& op, const Sequence& sequence, const JSONValue& measurement);

// Installs the real mix measurement for the edit tools; once per process.
void install();

}  // namespace MixMeasure
}  // namespace korvessan
