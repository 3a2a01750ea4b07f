#pragma once

// Films and footage for the render tests: movies whose every frame has a
// grey of its own (so a pixel names the frame), made once per run.

#include "core/model/Project.hpp"
#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"

#include <cmath>
#include <filesystem>
#include <string>

namespace korvessan::testing {

// grey.mov: 64×36, 24 fps, 3 s; frame n has luma 16 + 3n (lossless, BT.709 tags).
// late.mov: grey.mov's picture starting 0.2 s late, under 3.2 s of sound.
// rotated-grey.mov: 64×36, left half white, right half black, shown a quarter turn clockwise.
// short.mov: grey.mov's first 2 s of picture under 3 s of sound.
// sound-only.m4a: 1 s of sound.
inline std::filesystem::path renderFixture(const std::string& name) {
  std::filesystem::path path = fixtureFolder() / name;
  if (std::filesystem::exists(path)) return path;
  std::string out = path.string();
  std::vector<std::string> tags{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
  if (name == "grey.mov") {
    std::vector<std::string> args{"-f",       "lavfi",
                                  "-i",       "color=c=black:s=64x36:r=24:d=3",
                                  "-vf",      "geq=lum='16+3*N':cb=128:cr=128",
                                  "-c:v",     "libx264",
                                  "-qp",      "0",
                                  "-preset",  "ultrafast",
                                  "-pix_fmt", "yuv420p"};
    args.insert(args.end(), tags.begin(), tags.end());
    args.push_back(out);
    ffmpeg(args);
  } else if (name == "late.mov") {
    ffmpeg({"-itsoffset", "0.2", "-i", renderFixture("grey.mov").string(), "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=3.2", "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a",
            "aac", out});
  } else if (name == "halves.mov") {
    std::vector<std::string> args{"-f",       "lavfi",
                                  "-i",       "color=c=black:s=64x36:r=24:d=1",
                                  "-vf",      "geq=lum='if(lt(X,32),235,16)':cb=128:cr=128",
                                  "-c:v",     "libx264",
                                  "-qp",      "0",
                                  "-preset",  "ultrafast",
                                  "-pix_fmt", "yuv444p"};
    args.insert(args.end(), tags.begin(), tags.end());
    args.push_back(out);
    ffmpeg(args);
  } else if (name == "rotated-grey.mov") {
    ffmpeg({"-i", renderFixture("halves.mov").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", out});
  } else if (name == "short.mov") {
    ffmpeg({"-t", "2", "-i", renderFixture("grey.mov").string(), "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=3", "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a",
            "aac", out});
  } else if (name == "sound-only.m4a") {
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-c:a", "aac", out});
  } else {
    throw std::runtime_error("no render fixture " + name);
  }
  return path;
}

// The frame number a grey.mov picture value names.
inline int greyFrame(int value) {
  return static_cast<int>(std::lround(value * 219.0 / 255.0 / 3.0));
}

inline MediaAsset assetOf(const std::filesystem::path& file) {
  return MediaInspector::inspect(file, std::nullopt);
}

// A film with one cut of the given canvas and rate and these assets.
inline Project filmWith(std::vector<MediaAsset> assets, int64_t width = 64, int64_t height = 36,
                        FrameRate rate = FrameRate(24, 1)) {
  Project project("Render test");
  project.id = "project-00000000-0000-4000-8000-000000000001";
  project.assets = std::move(assets);
  Sequence& cut = project.sequences.at(0);
  cut.width = width;
  cut.height = height;
  cut.frameRate = rate;
  return project;
}

inline Clip clipOf(const std::string& id, const MediaAsset& asset, MediaTime start, MediaRange source,
                   int64_t layer = 0, double speed = 1) {
  return Clip(id, asset.id, id, ClipKind::video, layer, start, source, speed);
}

inline MediaTime secs(double s) {
  return MediaTime::fromSeconds(s);
}

// Render workers of this build.
inline void useBuiltWorker() {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
}

}  // namespace korvessan::testing
