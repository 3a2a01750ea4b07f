#pragma once

// The framing check of a cut before delivery: faces a crop leaves out or the
// frame's edge cuts through, text over a face, and on a tall film text where
// the phone apps put their buttons and captions.

#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/render/CompiledSequence.hpp"
#include "media/vision/Vision.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::FramingCheck {

struct Problem {
  std::string kind;  // "faceLost", "faceCut", "wordsCovered", "wordsOverFace"
  double at = 0;     // sequence seconds, a multiple of 0.25
  std::string says;
  std::optional<std::string> clipID;  // the face kinds' story clip
  bool operator==(const Problem&) const = default;
};

struct Result {
  std::vector<Problem> problems;  // at most 20, by `at`
  int64_t frames = 0;             // moments chosen, at most 72
  bool operator==(const Result&) const = default;
};

void toJSON(JSONValue& out, const Problem& p);
void fromJSON(const JsonIn& in, Problem& p);
void toJSON(JSONValue& out, const Result& r);
void fromJSON(const JsonIn& in, Result& r);

// Renders `compiled` (the caller's compile of `sequence`, looks applied) at
// chosen moments into a checks folder of `cacheDirectory`, removed however
// the run ends. Throws "cancelled", the frame reads', the engines' and the
// renderer's errors.
Result run(const Project& project, const Sequence& sequence, const std::shared_ptr<const CompiledSequence>& compiled,
           const std::optional<LookContext>& looks, const std::filesystem::path& cacheDirectory,
           const std::function<std::string(const Clip&)>& label, std::stop_token stop = {});

// Every face's box, in the detector's order. Throws "analysis_failed".
std::vector<vision::Box> faceBoxes(const vision::Picture& picture, vision::FaceDetector& detector);

// The pieces of a run, for their own tests.
// The moments to look at, ascending, at most 72.
std::vector<double> moments(const Project& project, const Sequence& sequence);
// Whether a cut is tall enough for the phone apps' zones.
bool isTall(const Sequence& sequence);
// Repeats dropped, the first 20 kept.
std::vector<Problem> thinned(const std::vector<Problem>& found);

}  // namespace korvessan::FramingCheck
