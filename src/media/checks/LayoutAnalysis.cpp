/*
 * Finds faces in takes and uses them to split sync groups into cameras and screen recordings.
 * measure collects the groups that lie under the story, sort ranks a group's takes by faceScore
 * and by name, and faceTrack then follows the main face through those picked as cameras. Both face
 * measures read frames on the calling thread, detect inside visionThreads(), and keep the answer
 * in a JSON file unless a frame was missing. Detector boxes count y from the bottom, the answers
 * here from the top.
 */
#include "media/checks/LayoutAnalysis.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "media/checks/TakeFrames.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/threads/VisionWork.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan::LayoutAnalysis {

namespace {

KorvessanError cancelled() {
  return KorvessanError("cancelled", "Measuring the faces was cancelled.");
}

// A missing, unreadable or undecodable entry all answer nothing, so a damaged cache file leads to
// a new measurement instead of an error.
template <class T>
std::optional<T> readCached(const std::filesystem::path& file) {
  try {
    auto bytes = AssetFiles::read(file);
    if (!bytes) return std::nullopt;
    return decodeText<T>(*bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string lowered(const std::string& text) {
  std::string out = text;
  // The parameter is unsigned because std::tolower is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The words must be given in lower case, since only the name is lowered.
bool containsAny(const std::string& name, std::initializer_list<const char*> words) {
  const std::string low = lowered(name);
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return low.find(w) != std::string::npos; });
}

bool namedCamera(const MediaAsset& take) {
  return containsAny(take.name, {"camera", "webcam", "facecam", "cam-", "cam_", "a-cam", "a cam"});
}

// Called inside the perform lambdas, so the fallback detector is fetched on the thread that uses
// it.
vision::FaceDetector& detectorOf(vision::FaceDetector* given) {
  return given ? *given : vision::threadFaceDetector();
}

}  // namespace

std::optional<Face> largestFace(const vision::Picture& picture, const std::optional<FaceSample>& near,
                                vision::FaceDetector& detector) {
  std::vector<vision::Face> faces;
  try {
    faces = detector.rectangles(picture);
  } catch (const std::exception&) {
    // A failing detector counts as nobody in the picture, so one bad frame doesn't end a whole
    // track.
    return std::nullopt;
  }
  std::optional<vision::Box> chosen;
  double best = 0;
  for (const vision::Face& face : faces) {
    const vision::Box& box = face.box;
    if (!(box.height > 0.02)) continue;
    // The lowest score wins: the distance to the earlier face, or the height negated so that the
    // tallest is lowest. The flip puts y from the top as in near: a midY of 0.6 is compared as
    // 0.4. With near given, size no longer matters above the 0.02 floor.
    double score = near ? std::hypot(box.midX() - near->x, (1 - box.midY()) - near->y) : -box.height;
    if (!chosen || score < best) {
      chosen = box;
      best = score;
    }
  }
  if (!chosen) return std::nullopt;
  return Face{chosen->midX(), 1 - chosen->midY(), chosen->height};
}

std::optional<Face> largestFace(const vision::Picture& picture, const std::optional<FaceSample>& near) {
  return largestFace(picture, near, vision::threadFaceDetector());
}

std::vector<TimedPicture> frames(const MediaAsset& take, const std::vector<double>& times, double tolerance) {
  // Opened outside the try, so a take that can't be opened is an error for the caller, while a
  // single bad frame below merely shortens the answer. Callers compare the sizes to notice that.
  TakeFrames source(take);
  std::vector<TimedPicture> out;
  for (double t : times) {
    try {
      if (auto picture = source.at(t, tolerance, 640, 640)) out.push_back({t, std::move(*picture)});
    } catch (const KorvessanError&) {
      // A frame that doesn't decode is passed over.
    }
  }
  return out;
}

// Size and modified time are part of the key, so a changed file gets a new entry. The suffix has
// to change whenever the stored form or the way of measuring does, or old entries would still be
// answered.
std::string cacheKey(const MediaAsset& take, const std::string& kind) {
  return take.path + ":" + std::to_string(take.fileSize) + ":" + AudioProcessor::decimalKey(take.modifiedAt) + ":" +
         kind + "-v1";
}

std::filesystem::path cache(const MediaAsset& take, const std::string& kind, const std::filesystem::path& directory) {
  return directory / "Faces" / (AudioProcessor::digest(cacheKey(take, kind)) + ".json");
}

void save(const JSONValue& value, const std::filesystem::path& file) {
  try {
    std::error_code ignored;
    // The error is dropped because a folder that couldn't be made shows up as a failed write,
    // which is caught as well.
    std::filesystem::create_directories(file.parent_path(), ignored);
    AssetFiles::writeAtomically(file, json::dump(value));
  } catch (const std::exception&) {
    // The answer stands without its cache.
  }
}

FaceTrack faceTrack(const MediaAsset& take, const std::filesystem::path& directory, std::stop_token stop,
                    vision::FaceDetector* detector) {
  const std::filesystem::path entry = cache(take, "faces", directory);
  if (auto kept = readCached<FaceTrack>(entry)) return *kept;
  FaceTrack track;
  const double D = take.duration.seconds();
  // Without a usable length there is nothing to sample, and the empty track is kept as the answer.
  // The negated comparison also catches NaN.
  if (take.duration.timescale <= 0 || !(D > 0)) {
    save(track, entry);
    return track;
  }
  // One sample a second up to an hour, then wider steps that hold the track near 3600 samples: a
  // take of two hours is sampled every 2 seconds.
  const double step = std::max(D / 3600, 1.0);
  const double tolerance = step * 0.5;
  // A track with a frame missing would show nobody there for good; it is
  // answered but measured again next time.
  bool whole = true;
  double t = 0;
  while (t < D) {
    if (stop.stop_requested()) throw cancelled();
    std::vector<double> batch;
    // Batches of 24 limit how many pictures are held at once and how long a stop request waits to
    // be seen.
    do {
      batch.push_back(t);
      t += step;
    } while (batch.size() < 24 && t < D);
    std::vector<TimedPicture> pictures = frames(take, batch, tolerance);
    if (pictures.size() != batch.size()) whole = false;
    // Carries the last face found over from the earlier batches, so the track stays with the same
    // person when somebody else comes nearer to the lens. Until a first face is found, the tallest
    // is taken.
    std::optional<FaceSample> guide = track.samples.empty() ? std::nullopt : std::optional(track.samples.back());
    std::vector<FaceSample> found = visionThreads().perform([&] {
      vision::FaceDetector& faces = detectorOf(detector);
      std::vector<FaceSample> samples;
      for (const TimedPicture& frame : pictures) {
        // A frame without a face adds no sample and leaves the guide where it was.
        if (auto face = largestFace(frame.picture, guide, faces)) {
          samples.push_back({frame.t, face->x, face->y, face->h});
          guide = samples.back();
        }
      }
      return samples;
    });
    track.samples.insert(track.samples.end(), found.begin(), found.end());
  }
  if (whole) save(track, entry);
  return track;
}

double faceScore(const MediaAsset& take, const std::filesystem::path& directory, std::stop_token,
                 vision::FaceDetector* detector) {
  const std::filesystem::path entry = cache(take, "score", directory);
  if (auto kept = readCached<double>(entry)) return *kept;
  const double D = take.duration.seconds();
  const std::vector<double> times = {0.1 * D, 0.3 * D, 0.5 * D, 0.7 * D, 0.9 * D};
  std::vector<TimedPicture> pictures = frames(take, times, 0.25);
  std::vector<double> heights = visionThreads().perform([&] {
    vision::FaceDetector& faces = detectorOf(detector);
    std::vector<double> out;
    for (const TimedPicture& frame : pictures) {
      auto face = largestFace(frame.picture, std::nullopt, faces);
      // Frames without a face count as 0, so a face seen briefly doesn't make a camera.
      out.push_back(face ? face->h : 0);
    }
    return out;
  });
  std::sort(heights.begin(), heights.end());
  // The median: heights of 0, 0, 0.2, 0.3 and 0.31 score 0.2. With four pictures it is the upper
  // of the middle two, and with none 0.
  const double score = heights.empty() ? 0 : heights[heights.size() / 2];
  if (pictures.size() == times.size()) save(JSONValue(score), entry);
  return score;
}

bool looksLikeScreen(const MediaAsset& take) {
  if (containsAny(take.name, {"screen", "recording", "capture", "display", "cleanshot"})) return true;
  if (take.video.empty()) return false;
  const VideoStream& v = take.video.front();
  // Keeps the division below away from a height of zero.
  if (v.height < 1) return false;
  const double ratio = static_cast<double>(v.width) / static_cast<double>(v.height);
  // 1920 by 1080 gives 1.78 and passes for a camera, 1280 by 800 gives 1.6 and counts as a screen.
  // A telling name has already decided before the shape is looked at.
  if (std::fabs(ratio - 16.0 / 9.0) <= 0.05) return false;
  return std::fabs(ratio - 9.0 / 16.0) > 0.05;
}

Sorted sort(const std::vector<MediaAsset>& takes, const std::filesystem::path& directory, std::stop_token stop,
            vision::FaceDetector* detector) {
  std::vector<std::pair<const MediaAsset*, double>> ranked;
  for (const MediaAsset& take : takes) ranked.push_back({&take, faceScore(take, directory, stop, detector)});
  // Stable, so takes with equal scores keep the order they came in and the choice is repeatable.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const double top = ranked.empty() ? 0 : ranked.front().second;

  Sorted out;
  std::vector<std::pair<const MediaAsset*, double>> named;
  for (const auto& pair : ranked)
    if (namedCamera(*pair.first) && !looksLikeScreen(*pair.first)) named.push_back(pair);
  std::vector<std::pair<const MediaAsset*, double>> cameras;
  // Names decide only if they leave at least one take to be a screen; otherwise the face scores
  // do.
  if (!named.empty() && named.size() < takes.size()) {
    cameras = named;
  } else if (top >= 0.05) {
    cameras.push_back(ranked.front());
    // Other takes join the best one if they reach 80 percent of its score: with a top of 0.30 the
    // bar is 0.24.
    for (size_t i = 1; i < ranked.size(); ++i)
      if (ranked[i].second >= 0.8 * top && !looksLikeScreen(*ranked[i].first)) cameras.push_back(ranked[i]);
    // When every take passed, the last and so lowest ranked is given up to the screens. A lone
    // take is given up too, which leads to the empty answer below.
    if (cameras.size() == takes.size()) cameras.pop_back();
  } else {
    // Nobody shows a face of any size, so the first take that doesn't look like a screen is made
    // the camera, with a score of 0.
    for (const MediaAsset& take : takes)
      if (!looksLikeScreen(take)) {
        cameras.push_back({&take, 0});
        break;
      }
  }
  std::set<std::string> chosen;
  for (const auto& [take, score] : cameras) {
    out.cameras.push_back({take->id, score});
    chosen.insert(take->id);
  }
  for (const MediaAsset& take : takes)
    if (!chosen.count(take.id)) out.screens.push_back(take.id);
  // A split needs both sides; with one of them empty nothing is reported at all.
  if (out.cameras.empty() || out.screens.empty()) return {};
  return out;
}

LayoutMeasure measure(const Project& project, const Sequence& sequence, const Dailies& dailies,
                      const std::optional<MediaRange>& range, const std::filesystem::path& directory,
                      std::stop_token stop, vision::FaceDetector* detector) {
  const int64_t story = sequence.storyLayer();
  std::vector<const SyncGroup*> groups;
  for (const Clip& clip : sequence.clips) {
    if (clip.kind != ClipKind::video || clip.layer != story || !clip.assetID) continue;
    // Overlap of half-open ranges: a clip that ends exactly where the range starts is left out.
    if (range && !(clip.start < range->end() && range->start < clip.end())) continue;
    const SyncGroup* group = dailies.syncGroup(clip.assetID);
    if (!group) continue;
    // Many story clips can come from one group; it is kept once, in order of first appearance.
    if (std::none_of(groups.begin(), groups.end(), [&](const SyncGroup* g) { return g->id == group->id; }))
      groups.push_back(group);
  }
  auto assetOf = [&](const std::string& id) -> const MediaAsset* {
    for (const MediaAsset& a : project.assets)
      if (a.id == id) return &a;
    return nullptr;
  };
  std::vector<std::pair<std::string, double>> cameras;
  LayoutMeasure out;
  for (const SyncGroup* group : groups) {
    std::vector<MediaAsset> takes;
    for (const SyncedTake& entry : group->takes) {
      for (const MediaAsset& a : project.assets)
        if (a.id == entry.assetID && !a.video.empty() && !a.isImage) {
          takes.push_back(a);
          break;
        }
    }
    // A single usable take can't be divided into camera and screen.
    if (takes.size() < 2) continue;
    Sorted sorted = sort(takes, directory, stop, detector);
    cameras.insert(cameras.end(), sorted.cameras.begin(), sorted.cameras.end());
    out.screens.insert(out.screens.end(), sorted.screens.begin(), sorted.screens.end());
    for (const auto& [id, score] : sorted.cameras)
      if (const MediaAsset* take = assetOf(id)) out.faces[id] = faceTrack(*take, directory, stop, detector);
  }
  // Ranks the cameras of all groups together by score; equal scores stay in group order.
  std::stable_sort(cameras.begin(), cameras.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [id, score] : cameras) out.cameras.push_back(id);
  return out;
}

}  // namespace korvessan::LayoutAnalysis
