#pragma once

// The cuts the playing benchmarks play: one 1080p take whole, two halves of
// it with a dissolve between them, or the take under a LUT look.

#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/render/SequenceRenderer.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace korvessan::bench {

// What the cut holds besides its picture.
enum Kind : int64_t { plain = 0, dissolve = 1, lut = 2 };

// A warm grade over 33 points, written into `folder` once.
inline std::filesystem::path warmCube(const std::filesystem::path& folder) {
  std::filesystem::path p = folder / "warm.cube";
  if (std::filesystem::exists(p)) return p;
  CubeLUT warm = CubeLUT::make(33, CubeLUT::Kind::threeD, std::string("Warm"), [](const CubeLUT::RGB& c) {
    return CubeLUT::RGB{std::pow(c[0], 0.9f), c[1], std::pow(c[2], 1.1f)};
  });
  std::ofstream(p, std::ios::binary) << warm.text();
  return p;
}

// The cut of `kind` over the 1920×1080 `source` (6 s at `fps` frames a
// second, the cut's own rate too), compiled for previews bounded by `bound`;
// the film's id keeps each benchmark's cache apart.
inline std::shared_ptr<const CompiledSequence> playbackCut(const std::filesystem::path& source,
                                                           const std::filesystem::path& folder,
                                                           const std::string& filmID, int64_t bound, int64_t kind,
                                                           int fps = 24) {
  Project film("Bench");
  film.id = filmID;
  MediaAsset asset = MediaInspector::inspect(source, std::nullopt);
  film.assets = {asset};
  Sequence& cut = film.sequences.at(0);
  cut.width = 1920;
  cut.height = 1080;
  cut.frameRate = FrameRate(fps, 1);
  cut.clips = {Clip("clip", asset.id, "Clip", ClipKind::video, 0, MediaTime::zero,
                    MediaRange(MediaTime::zero, MediaTime(6 * fps, fps)), 1)};
  if (kind == dissolve) {
    // Two halves of the take, the second from a second further on, a
    // second's dissolve between them: 6 s still.
    cut.clips = {Clip("clip", asset.id, "Clip", ClipKind::video, 0, MediaTime::zero,
                      MediaRange(MediaTime::zero, MediaTime(3 * fps, fps)), 1)};
    Clip second("second", asset.id, "Second", ClipKind::video, 0, MediaTime(3 * fps, fps),
                MediaRange(MediaTime(fps, fps), MediaTime(3 * fps, fps)), 1);
    second.transition = ClipTransition("dissolve", fps, 0.5, 0.5);
    cut.clips.push_back(second);
  }
  CompileOptions options;
  options.cacheDirectory = folder / "cache";
  options.previewMaxDimension = bound;
  if (kind == lut) {
    LookContext looks;
    LookSettings look{"Bench", std::nullopt, 1, {}, {}, "you", std::nullopt};
    look.lut = warmCube(folder).string();
    looks.look.film = look;
    options.looks = looks;
  }
  return SequenceRenderer::compile(film, options);
}

}  // namespace korvessan::bench
