#pragma once

// Faces in takes and which takes of a sync group are cameras and which are
// screen recordings. A take's face track (where its main face is, a sample a
// second) and face score (how big its largest face is) are measured once per
// take file and kept in the cache folder's Faces folder, which the screen
// activity's pieces share.

#include "core/directing/Dailies.hpp"
#include "core/extensions/LayoutMeasure.hpp"
#include "core/json/Coding.hpp"
#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Project.hpp"
#include "core/model/Sequence.hpp"
#include "media/vision/Vision.hpp"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::LayoutAnalysis {

// A face's centre and height, fractions of the picture, origin top left.
struct Face {
  double x = 0;
  double y = 0;
  double h = 0;
  bool operator==(const Face&) const = default;
};

// The tallest face over 0.02 of the picture's height (the first of equals), or
// with `near` the one whose centre is nearest it.
std::optional<Face> largestFace(const vision::Picture& picture, const std::optional<FaceSample>& near,
                                vision::FaceDetector& detector);
std::optional<Face> largestFace(const vision::Picture& picture, const std::optional<FaceSample>& near = std::nullopt);

struct TimedPicture {
  double t = 0;  // the time asked for
  vision::Picture picture;
};
// Upright pictures of the take at most 640 × 640, of the times whose frame
// could be read within `tolerance`, in order. Throws "source_changed" and the
// errors of opening the file.
std::vector<TimedPicture> frames(const MediaAsset& take, const std::vector<double>& times, double tolerance);

// The cache file of one kind of measure of a take; neither read nor made here.
std::string cacheKey(const MediaAsset& take, const std::string& kind);
std::filesystem::path cache(const MediaAsset& take, const std::string& kind, const std::filesystem::path& directory);
// Writes the value atomically with the program's encoder; a failure is ignored.
void save(const JSONValue& value, const std::filesystem::path& file);
template <class T>
void save(const T& value, const std::filesystem::path& file) {
  save(encode(value), file);
}

// Kept only when every frame asked for was read. Throws "cancelled" and the errors of `frames`.
FaceTrack faceTrack(const MediaAsset& take, const std::filesystem::path& directory, std::stop_token stop = {},
                    vision::FaceDetector* detector = nullptr);
double faceScore(const MediaAsset& take, const std::filesystem::path& directory, std::stop_token stop = {},
                 vision::FaceDetector* detector = nullptr);

struct Sorted {
  std::vector<std::pair<std::string, double>> cameras;  // asset id, face score
  std::vector<std::string> screens;
  bool operator==(const Sorted&) const = default;
};
// The video takes of one sync group as cameras and screens.
Sorted sort(const std::vector<MediaAsset>& takes, const std::filesystem::path& directory, std::stop_token stop = {},
            vision::FaceDetector* detector = nullptr);

// The takes in sync with the story over `range` (all of it when none).
LayoutMeasure measure(const Project& project, const Sequence& sequence, const Dailies& dailies,
                      const std::optional<MediaRange>& range, const std::filesystem::path& directory,
                      std::stop_token stop = {}, vision::FaceDetector* detector = nullptr);

// By its name, or by a picture shape other than 16:9 and 9:16.
bool looksLikeScreen(const MediaAsset& take);

}  // namespace korvessan::LayoutAnalysis
