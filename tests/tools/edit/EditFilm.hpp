/*
 * Builds a small film in the store before each test and gives the tests two ways into the tools:
 * one for answers, one for refusals. SetUp stores takes and cut in a single update, then saves the
 * transcript separately. The takes name files in the test's folder that are never written here, so
 * a tool that has to read picture or sound fails on the missing file. Measurements are shared
 * beyond the fixture, so they are reset on both sides of a test.
 */
#pragma once

// A film for the edit tools: takes with and without picture and sound, one
// take with a word-timed transcript whose pauses fall at known places, and a
// cut of them on V1 at 30 fps.
//
// A's words (take seconds): Hello 0.4–1.0, there. 1.0–1.6, How 2.4–2.6,
// are 3.0–3.2, you 3.6–3.8, today? 3.8–4.4; so its pauses are 0–0.4 (after a
// sentence), 1.6–2.4 (after one), 2.6–3.0, 3.2–3.6 and 4.4–20 (after one).

#include "../runtime/FilmFixture.hpp"

#include "core/edit/EditOperation.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/CutStore.hpp"
#include "tools/edit/Measurements.hpp"

#include <fmt/format.h>

namespace korvessan::testing {

class EditFilm : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    Measurements::set(Measurements::unavailable());
    int64_t revision = store->revision();
    store->update(revision, "takes", "takes", "Imported the takes", [&](Project& project) {
      project.assets.push_back(take("A", 20, true, true));
      project.assets.push_back(take("N", 20, true, true));
      project.assets.push_back(take("M", 20, true, false));
      project.assets.push_back(take("S", 20, false, true));
      project.assets.push_back(take("Long", 400, true, true));
      auto& clips = project.sequences.front().clips;
      // V1 is filled at 0–8, from 10 for 0.31 s, and at 14–19.9. The gaps between are on purpose:
      // tests ask there for a shot and expect a refusal.
      clips.push_back(clip("clip-A", "A", 0, 0, 3));
      clips.push_back(clip("clip-N", "N", 3, 0, 3));
      clips.push_back(clip("clip-M", "M", 6, 0, 2));
      clips.push_back(clip("clip-A2", "A", 10, 2.5, 2.81));
      clips.push_back(clip("clip-N2", "N", 14, 0, 3));
      clips.push_back(clip("clip-R2", "A", 17, 2.1, 5.0));
      Clip sound = clip("clip-S", "S", 8, 0, 2);
      // clip() makes picture clips, so the kind is changed here. The sound fills 8–10, where V1
      // has no shot.
      sound.kind = ClipKind::audio;
      clips.push_back(sound);
    });
    std::vector<TranscriptWord> words;
    auto word = [&](const std::string& text, double start, double end) {
      words.push_back({"word-" + std::to_string(words.size()), text, MediaRange::fromSeconds(start, end)});
    };
    word("Hello", 0.4, 1.0);
    word("there.", 1.0, 1.6);
    word("How", 2.4, 2.6);
    word("are", 3.0, 3.2);
    word("you", 3.6, 3.8);
    word("today?", 3.8, 4.4);
    store->cuts().saveTranscript(SourceTranscript("asset-A", 1, "en-US", "test", words));
  }
  // A test may have installed measurements that point at its own local objects; they must be gone
  // before the next test measures.
  void TearDown() override {
    Measurements::set(Measurements::unavailable());
    FilmFixture::TearDown();
  }

  // Picture is stream 0 and sound is numbered 1 even when there is no picture, so tests can use
  // audio track 1 for each take that has sound.
  MediaAsset take(const std::string& name, double seconds, bool picture, bool sound) {
    std::vector<VideoStream> video;
    if (picture) video.push_back(VideoStream(0, 1920, 1080, 30));
    std::vector<AudioStream> audio;
    if (sound) audio.push_back(AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings()));
    return MediaAsset("asset-" + name, name + ".mov", (folder / (name + ".mov")).string(),
                      MediaTime::fromSeconds(seconds), video, audio, 1000, 0, std::vector<uint8_t>{1, 2, 3});
  }
  // at is in cut seconds, from and to in the take's. A take's second s plays at at + (s − from):
  // for clip-R2, 3.0 plays at 17.9.
  static Clip clip(const std::string& id, const std::string& asset, double at, double from, double to) {
    return Clip(id, "asset-" + asset, asset + ".mov", ClipKind::video, 0, MediaTime::fromSeconds(at),
                MediaRange::fromSeconds(from, to), 1);
  }

  JSONValue call(const std::string& tool, JSONValue arguments = JSONValue::object()) {
    return runtime->invoke(tool, arguments).value;
  }
  KorvessanError refusal(const std::string& tool, JSONValue arguments) {
    try {
      runtime->invoke(tool, arguments);
    } catch (const KorvessanError& e) {
      return e;
    }
    ADD_FAILURE() << tool << " did not refuse " << json::dump(arguments, false);
    return KorvessanError("none", "");
  }
};

}  // namespace korvessan::testing
