#pragma once

// A small film for the edit operations: one 1920×1080 cut at 25 fps, a
// 10-second take with picture and sound, a sound-only take, a still and a
// picture-only take, with helpers to lay clips on the cut.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvessan::edittest {

inline MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

inline MediaAsset makeAsset(std::string id, std::string name, double seconds, bool picture, bool sound) {
  std::vector<VideoStream> video;
  std::vector<AudioStream> audio;
  if (picture) video.emplace_back(1, 1920, 1080, 25.0);
  if (sound) audio.emplace_back(2, 1, "Stereo", 2, 48000.0, std::nullopt, AudioSettings());
  std::string path = "/films/" + name;  // before name is moved: arguments have no order
  return MediaAsset(std::move(id), std::move(name), std::move(path), sec(seconds), video, audio, 1, 0);
}

struct Film {
  EditWork work;

  Film() {
    Project film("Test film");
    film.assets.push_back(makeAsset("take", "Take", 10, true, true));
    film.assets.push_back(makeAsset("sound", "Room tone", 20, false, true));
    film.assets.push_back(makeAsset("mute", "Mute take", 8, true, false));
    MediaAsset still = makeAsset("still", "Poster", 0, true, false);
    still.isImage = true;
    film.assets.push_back(still);
    film.sequences[0] = Sequence("sequence-1", "Main edit", 1920, 1080, FrameRate(25, 1), {});
    work = EditWork(std::move(film), 0);
  }

  // A clip of `asset` at `start` playing [in, in + length) of it.
  Clip& place(std::string id, double start, double in, double length, int64_t layer = 0,
              ClipKind kind = ClipKind::video, std::string asset = "take") {
    work.clips().push_back(
        Clip(std::move(id), asset, asset, kind, layer, sec(start), MediaRange(sec(in), sec(length)), 1));
    return work.clips().back();
  }

  const Clip& clip(const std::string& id) const { return work.clips()[work.clipIndex(id, "clipID")]; }
  double start(const std::string& id) const { return clip(id).start.seconds(); }
  double end(const std::string& id) const { return clip(id).end().seconds(); }

  Outcome run(const std::string& text) { return work.perform(EditOperation::read(json::parse(text))); }
};

struct EditFixture : ::testing::Test, Film {};

// Runs `body`, expecting a KorvessanError with this code and message.
template <class Body>
void expectRefusal(Body&& body, const std::string& code, const std::string& message) {
  try {
    body();
    ADD_FAILURE() << "expected " << code << ": " << message;
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.message(), message);
    EXPECT_FALSE(e.index);
  }
}

}  // namespace korvessan::edittest
