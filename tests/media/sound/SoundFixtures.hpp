#pragma once

// Sound made by ffmpeg for the sound tests, and the take each file is to the
// program (inspected as the import inspects it).

#include "core/model/MediaAsset.hpp"
#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundFile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace korvessan::testing {

// A file made with lavfi source `source` (e.g. "sine=f=440:r=48000") and the
// extra output arguments, then inspected.
inline MediaAsset soundTake(const std::filesystem::path& file, const std::string& source,
                            const std::vector<std::string>& output = {}) {
  std::vector<std::string> args{"-f", "lavfi", "-i", source};
  args.insert(args.end(), output.begin(), output.end());
  args.push_back(file.string());
  ffmpeg(args);
  return MediaInspector::inspect(file, std::nullopt);
}

// Every sample of a decoded file, interleaved.
inline std::vector<float> samplesOf(const std::filesystem::path& file, int* channels = nullptr) {
  SoundFile f = SoundFile::openForReading(file);
  std::vector<float> all(static_cast<size_t>(f.frames() * f.channels()));
  int64_t got = 0;
  while (got < f.frames()) {
    int64_t n = f.read(all.data() + got * f.channels(), f.frames() - got);
    if (n == 0) break;
    got += n;
  }
  all.resize(static_cast<size_t>(got * f.channels()));
  if (channels) *channels = f.channels();
  return all;
}

// A reference video of `length` seconds that cuts from red to blue at
// `cut`, where `effect` sounds in what is quiet otherwise.
inline void cutFromRedToBlueOn(const std::filesystem::path& video, const std::filesystem::path& effect, double cut,
                               double length) {
  const auto seconds = [](double s) { return std::to_string(s); };
  ffmpeg({"-f",
          "lavfi",
          "-i",
          "color=c=red:s=320x240:r=25:d=" + seconds(cut),
          "-f",
          "lavfi",
          "-i",
          "color=c=blue:s=320x240:r=25:d=" + seconds(length - cut),
          "-i",
          effect.string(),
          "-f",
          "lavfi",
          "-i",
          "anullsrc=r=48000:cl=mono:d=" + seconds(length),
          "-filter_complex",
          "[0:v][1:v]concat=n=2:v=1:a=0[v];[2:a]adelay=" + std::to_string(std::lround(cut * 1000)) +
              ",apad[s];[3:a][s]amix=inputs=2:duration=first[a]",
          "-map",
          "[v]",
          "-map",
          "[a]",
          "-c:v",
          "libx264",
          "-pix_fmt",
          "yuv420p",
          "-c:a",
          "aac",
          video.string()});
}

}  // namespace korvessan::testing
