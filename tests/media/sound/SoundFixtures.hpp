#pragma once

// Sound made by ffmpeg for the sound tests, and the take each file is to the
// program (inspected as the import inspects it).

#include "core/model/MediaAsset.hpp"
#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundFile.hpp"

#include <gtest/gtest.h>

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

}  // namespace korvessan::testing
