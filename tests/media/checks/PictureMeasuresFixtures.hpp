/*
 * Lets a test script what the vision engines see while the measures run on real video files.
 * patternTake and clipOf supply a take and a clip of it, and standIns swaps chosen engines and
 * leaves the others standard. Faces, motion and rectangles are lent by pointer, so the test owns
 * them, must keep them alive while the engines are in use and can read their counters afterwards.
 * Trackers are built anew for each request, so their count starts again at 0.
 */
#pragma once

// Takes made by ffmpeg for the picture measures, and stand-ins for the
// engines that answer by the number of the picture they are shown.

#include "media/MediaFixtures.hpp"
#include "media/checks/TimelineAnalysis.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/vision/Rectangles.hpp"
#include "media/vision/Registration.hpp"
#include "media/vision/Subjects.hpp"

#include <atomic>
#include <functional>

namespace korvessan::testing {

// A test pattern of `seconds` at `fps`, `size` as "WxH", made once per name.
inline MediaAsset patternTake(const std::filesystem::path& folder, const std::string& name, double seconds, int fps,
                              const std::string& size = "64x36") {
  std::filesystem::path file = folder / (name + ".mp4");
  // The name alone decides reuse: asking again in the same folder with another length, rate or
  // size returns the first file.
  if (!std::filesystem::exists(file))
    ffmpeg({"-f", "lavfi", "-i",
            "testsrc2=size=" + size + ":rate=" + std::to_string(fps) + ":duration=" + std::to_string(seconds), "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
  asset.name = name;
  return asset;
}

// `from` and `to` are seconds in the take, `start` is the place in the cut, and speed is 1. Two
// clips of one take share an id.
inline Clip clipOf(const MediaAsset& asset, double from, double to, double start = 0, int layer = 0) {
  return Clip("clip-" + asset.name, asset.id, asset.name, ClipKind::video, layer, MediaTime::fromSeconds(start),
              MediaRange::fromSeconds(from, to), 1);
}

// Faces by the picture's number (0 first), counting every picture shown.
struct ScheduledFaces : vision::FaceDetector {
  // Must be set before the first picture, since calling an empty std::function throws.
  std::function<std::vector<vision::Box>(int)> at;
  std::atomic<int> shown = 0;
  std::vector<vision::Face> rectangles(const vision::Picture&) override {
    std::vector<vision::Face> out;
    // The range expression runs once, so the count rises by one per picture, however many boxes
    // come back.
    for (const vision::Box& b : at(shown++)) out.push_back(vision::Face{b, {}, {}, {}});
    return out;
  }
  std::vector<vision::Face> landmarks(const vision::Picture&, const std::vector<vision::Face>& faces) override {
    return faces;
  }
};

struct ScheduledMotion : vision::Registration {
  std::function<std::optional<vision::Motion>(int)> at;
  std::atomic<int> pairs = 0;
  std::optional<vision::Motion> motion(const vision::Picture&, const vision::Picture&) override { return at(pairs++); }
};

struct FixedRectangles : vision::RectangleDetector {
  std::vector<vision::Rectangle> found;
  std::atomic<int> looked = 0;
  std::vector<vision::Rectangle> detect(const vision::Picture&, const vision::RectangleRequest&) override {
    ++looked;
    return found;
  }
};

// Keeps the rectangle where it started; `confidence(n)` for the n-th later picture.
struct StillTracker : vision::RectangleTracker {
  std::function<double(int)> confidence;
  vision::Rectangle r;
  int n = 0;
  // Leaves `n` alone, so only a new tracker counts from 0.
  void start(const vision::Picture&, const vision::Rectangle& rectangle) override { r = rectangle; }
  vision::Rectangle next(const vision::Picture&) override {
    vision::Rectangle out = r;
    out.confidence = confidence(n++);
    return out;
  }
};

inline TimelineAnalysis::Engines standIns(ScheduledFaces* faces = nullptr, ScheduledMotion* motion = nullptr,
                                          FixedRectangles* rectangles = nullptr,
                                          std::function<double(int)> confidence = nullptr) {
  TimelineAnalysis::Engines e = TimelineAnalysis::standardEngines();
  if (faces) e.faces = [faces]() -> vision::FaceDetector& { return *faces; };
  if (motion) e.registration = [motion]() -> vision::Registration& { return *motion; };
  if (rectangles) e.rectangles = [rectangles]() -> vision::RectangleDetector& { return *rectangles; };
  if (confidence)
    e.tracker = [confidence]() {
      // Each tracker gets its own copy of the function, so nothing here depends on the caller's
      // copy staying alive.
      auto t = std::make_unique<StillTracker>();
      t->confidence = confidence;
      return std::unique_ptr<vision::RectangleTracker>(std::move(t));
    };
  return e;
}

inline std::string sha256sum(const std::filesystem::path& folder, const std::string& text) {
  std::filesystem::path file = folder / "key.txt";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    // Closing flushes the buffered bytes; the program run next would otherwise read an incomplete
    // file.
    std::fclose(f);
  }
  ProgramResult run = runProgram({"sha256sum", file.string()});
  // The tool prints 64 hex digits, then the file name, which is cut off.
  return run.out.substr(0, 64);
}

}  // namespace korvessan::testing
