#pragma once

// Small films for the edit tests: takes of known length and clips laid by
// seconds, so each case reads like the cut it describes.

#include "core/KorvessanError.hpp"
#include "core/model/Project.hpp"
#include "support/TestTimes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvessan::testing {

inline MediaRange span(double start, double end) {
  return MediaRange(sec(start), sec(end) - sec(start));
}

inline MediaAsset take(const std::string& id, double seconds, bool sound = true, bool picture = true) {
  MediaAsset a;
  a.id = id;
  a.name = id;
  a.path = "/footage/" + id + ".mov";
  a.duration = sec(seconds);
  if (picture) a.video = {VideoStream(0, 1920, 1080, 30)};
  if (sound) a.audio = {AudioStream(1, 1, "Main", 2, 48000, std::nullopt, AudioSettings())};
  return a;
}

// A clip of `assetID` placed at `start`, playing source seconds [from, to).
inline Clip clip(const std::string& id, const std::string& assetID, double start, double from, double to,
                 int64_t layer = 0, ClipKind kind = ClipKind::video) {
  Clip c;
  c.id = id;
  c.lineageID = id;
  if (!assetID.empty()) c.assetID = assetID;
  c.name = id;
  c.kind = kind;
  c.layer = layer;
  c.start = sec(start);
  c.sourceRange = span(from, to);
  c.speed = 1;
  c.grade = ColorGrade{0, 1, 1, 0, 0};
  c.framing = Framing{true, 1, 0, 0, 1};
  return c;
}

inline Project film(std::vector<MediaAsset> assets, std::vector<Clip> clips, int64_t revision = 7) {
  Project p;
  p.schemaVersion = 1;
  p.id = "project-1";
  p.name = "Film";
  p.editRevision = revision;
  p.assets = std::move(assets);
  Sequence s;
  s.id = "sequence-1";
  s.name = "Main edit";
  s.width = 1920;
  s.height = 1080;
  s.frameRate = FrameRate(30, 1);
  s.clips = std::move(clips);
  p.sequences = {std::move(s)};
  return p;
}

template <class F>
KorvessanError thrown(F&& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "no error thrown";
  return {};
}

}  // namespace korvessan::testing
