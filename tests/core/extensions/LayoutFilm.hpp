/*
 * Provides a ready film and the calls that layout tests make on it. A test places clips, sends an
 * operation through run or lay, which pass it to the edit work, and then looks clips up by id or
 * layer. A refused operation throws, and refusal turns that into a value to inspect. One EditWork
 * holds the state, so operations in a test build on one another.
 */
#pragma once

// A film recorded for layouts: a story take on V1, a camera and a 2880×1800
// screen recording in sync with it, in a 1920×1080 cut at 25 fps; helpers to
// lay clips and run operations with measured values.

#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace korvessan::layouttest {

inline MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

inline MediaAsset take(std::string id, std::string name, double seconds, int64_t w, int64_t h, int audioStreams) {
  std::vector<VideoStream> video{VideoStream(1, w, h, 25.0)};
  std::vector<AudioStream> audio;
  // Streams are numbered from 1 and differ in gain, -1 dB for the first and -2 for the second, so
  // a test can tell whose settings a clip received. A count of 0 gives a take without sound.
  for (int i = 1; i <= audioStreams; ++i) {
    AudioSettings s;
    s.gainDB = -i;
    audio.emplace_back(i, i, "Stereo", 2, 48000.0, std::nullopt, s);
  }
  std::string path = "/films/" + name;  // before name is moved: arguments have no order
  return MediaAsset(std::move(id), std::move(name), std::move(path), sec(seconds), video, audio, 1, 0);
}

struct LayoutFilm {
  EditWork work;

  LayoutFilm() {
    Project film("Layout film");
    film.assets.push_back(take("story", "Story", 60, 1920, 1080, 1));
    film.assets.push_back(take("cam", "Webcam", 60, 1920, 1080, 2));
    film.assets.push_back(take("scr", "Screen Recording 1", 60, 2880, 1800, 0));
    // Left out of the sync group below, as a take that doesn't belong with the other three.
    film.assets.push_back(take("other", "Other", 60, 1920, 1080, 1));
    film.sequences[0] = Sequence("sequence-1", "Main edit", 1920, 1080, FrameRate(25, 1), {});
    EditContext context;
    SyncGroup group;
    group.id = "sync-1";
    group.soundAssetID = "story";
    group.takes = {SyncedTake{"story", 0, 1}, SyncedTake{"cam", 0, 1}, SyncedTake{"scr", 0, 1}};
    context.dailies.syncGroups = std::vector<SyncGroup>{group};
    work = EditWork(std::move(film), 0, context);
  }

  // start is a time in the cut, while in and length describe the source. Use the returned
  // reference before placing another clip, since adding one may move the others.
  Clip& place(std::string id, std::string asset, double start, double in, double length, int64_t layer = 0,
              ClipKind kind = ClipKind::video) {
    work.clips().push_back(
        Clip(std::move(id), asset, asset, kind, layer, sec(start), MediaRange(sec(in), sec(length)), 1));
    return work.clips().back();
  }

  // Returns null for an unknown id. The pointer holds only until the clip list changes.
  const Clip* find(const std::string& id) const {
    for (const Clip& c : work.clips())
      if (c.id == id) return &c;
    return nullptr;
  }

  // Names cam as the camera and scr as the screen; story and other are neither.
  static LayoutMeasure measure() {
    LayoutMeasure m;
    m.cameras = {"cam"};
    m.screens = {"scr"};
    return m;
  }

  // Runs an operation with measured values put in as the edit tool would.
  Outcome run(const std::string& text, std::optional<ResolvedValues> resolved = std::nullopt) {
    EditOperation op = EditOperation::read(json::parse(text));
    if (resolved) op.resolved = std::move(resolved);
    return work.perform(op);
  }

  // layout is pasted in as JSON, so a plain string must bring its own quotes.
  Outcome lay(const std::string& layout, double start, double end) {
    ResolvedValues r;
    r.layout = measure();
    return run(R"({"op": "layout", "layout": )" + layout + R"(, "range": {"start": )" + std::to_string(start) +
                   R"(, "end": )" + std::to_string(end) + "}}",
               r);
  }

  // Sound clips are skipped because they use the same layer numbers as picture. The order is that
  // of the clip list, not of time.
  std::vector<const Clip*> onLayer(int64_t layer) const {
    std::vector<const Clip*> out;
    for (const Clip& c : work.clips())
      if (c.layer == layer && c.kind != ClipKind::audio) out.push_back(&c);
    return out;
  }
};

// Other exception types pass through. If nothing is thrown, the test is marked failed and gets an
// error with the code "none", so it can run on.
template <class Body>
KorvessanError refusal(Body&& body) {
  try {
    body();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "expected a refusal";
  return KorvessanError("none", "");
}

inline std::vector<std::string> effectNames(const Clip& c) {
  std::vector<std::string> out;
  if (c.effects)
    for (const ClipEffect& e : *c.effects) out.push_back(e.name);
  return out;
}

}  // namespace korvessan::layouttest
