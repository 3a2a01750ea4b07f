#pragma once

// The desktop tests' usual film: one take, cut whole into the film's first
// sequence (96×54 at 25 frames a second) for the seconds asked.

#include "core/store/ProjectStore.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <filesystem>
#include <memory>

namespace korvessan::testing::desktop {

struct OneTakeFilm {
  std::unique_ptr<ProjectStore> store;
  MediaAsset asset;
};

inline OneTakeFilm filmOfOneTake(const std::filesystem::path& film, const std::filesystem::path& take,
                                 double seconds) {
  OneTakeFilm made{ProjectStore::create(film, "Night Ferry"), MediaInspector::inspect(take, std::nullopt)};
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
