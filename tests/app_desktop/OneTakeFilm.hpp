#pragma once

// The desktop tests' usual film: one take, cut whole into the film's first
// sequence (96×54 at 25 frames a second) for the seconds asked.

#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace korvessan::testing::desktop {

// A picture-only test-pattern take of that size and rate, H.264, written to
// `take`: the caller checks the run.
inline ChildRun makeTestPattern(const std::filesystem::path& take, int seconds) {
  ChildLaunch how;
  how.program = "ffmpeg";
  const std::string pattern = "testsrc=s=96x54:r=25:d=" + std::to_string(seconds);
  how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      pattern,
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
  return ChildProcesses::run(how);
}

struct OneTakeFilm {
  std::unique_ptr<ProjectStore> store;
  MediaAsset asset;
};

inline OneTakeFilm filmOfOneTake(const std::filesystem::path& film, const std::filesystem::path& take, double seconds,
                                 const std::string& name = "Night Ferry") {
  OneTakeFilm made{ProjectStore::create(film, name), MediaInspector::inspect(take, std::nullopt)};
  made.store->update(made.store->revision(), "desktop-test", "{}", "Cut the take", [&](Project& p) {
    p.assets.push_back(made.asset);
    Sequence& cut = p.sequences.at(0);
    cut.width = 96;
    cut.height = 54;
    cut.frameRate = FrameRate(25, 1);
    cut.clips = {Clip("clip", made.asset.id, "Harbour", ClipKind::video, 0, MediaTime::zero,
                      MediaRange(MediaTime::zero, MediaTime::fromSeconds(seconds)), 1)};
  });
  return made;
}

}  // namespace korvessan::testing::desktop
