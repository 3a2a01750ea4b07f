#pragma once

// The checks of a cut before delivery that look at its cuts: sound that
// starts or stops partway through a word ("midWord"), and a cut between two
// pieces of picture framed so alike that the picture jumps ("jumpCut").

#include "core/assets/Looks.hpp"
#include "core/directing/Dailies.hpp"
#include "core/model/Project.hpp"
#include "core/model/Transcript.hpp"
#include "media/vision/Vision.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::CutCheck {

struct Problem {
  std::string kind;  // "midWord" or "jumpCut"
  double at = 0;     // sequence seconds
  std::string says;
  std::vector<std::string> clipIDs;
  std::optional<double> amount;  // jump cuts only, 0…1
  std::string fix;
  bool operator==(const Problem&) const = default;
};

struct Result {
  std::vector<Problem> problems;  // at most 30, by `at`
  int64_t cuts = 0;
  int64_t compared = 0;
  int64_t notCompared = 0;
  int64_t more = 0;
  bool operator==(const Result&) const = default;
};

void toJSON(JSONValue& out, const Problem& p);
void fromJSON(const JsonIn& in, Problem& p);
void toJSON(JSONValue& out, const Result& r);
void fromJSON(const JsonIn& in, Result& r);

using Label = std::function<std::string(const Clip&)>;

// Checks `sequence` of `project`. `punch` is the smallest punch-in ratio of
// the film's style; `label` names a clip in sentences. Throws "cancelled",
// and the compile's errors; a cut that can't be looked at or compared only
// counts in `notCompared`.
Result run(const Project& project, const Sequence& sequence, const Dailies& dailies,
           const std::vector<SourceTranscript>& transcripts, const std::optional<LookContext>& looks, double punch,
           const std::filesystem::path& cacheDirectory, const Label& label, std::stop_token stop = {});

struct Judgement {
  double amount = 0;
  std::string words;
  bool operator==(const Judgement&) const = default;
};

// Whether a cut jumps, from the feature-print distance of its two frames and
// the largest face box of each (fractions of the frame).
std::optional<Judgement> judge(double distance, const std::optional<vision::Box>& before,
                               const std::optional<vision::Box>& after, double punch);

// The tallest face of at least 6 % of the frame's height, the first listed on
// ties; none when the detector finds none or fails. Blocking.
std::optional<vision::Box> largestFace(const vision::Picture& picture, vision::FaceDetector& detector);

// The checks' frame folder: "Checks-" and 8 characters of a new UUID in
// `cacheDirectory`, made at once (its error thrown) and removed with its
// files when this ends, however the check ends.
class ChecksFolder {
public:
  explicit ChecksFolder(const std::filesystem::path& cacheDirectory);
  ~ChecksFolder();
  ChecksFolder(const ChecksFolder&) = delete;
  ChecksFolder& operator=(const ChecksFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// A rendered frame file read back as an upright RGBA picture; none when it can't be read.
std::optional<vision::Picture> readFrame(const std::filesystem::path& file);

}  // namespace korvessan::CutCheck
