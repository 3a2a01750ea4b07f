/*
 * Gives the prompt tests a film built afresh for each test in its own folder, with small helpers
 * for whole-file text. The environment variables are redirected as the members are initialised;
 * SetUp then writes the styles, creates the store and fills it. Tests mostly use the ids that
 * SetUp keeps in members, such as takeA or noteOne, but some spell ids out, so the order of
 * creation matters to them. Adding an asset, a cut or a numbered note here can shift the texts
 * they expect.
 */
#pragma once

// A film for the prompt tests, written through the real store: a brief with
// every line, a film style with rules, layouts and a transition, house rules,
// a locked scene, credits with a blank line, licences, three kept cuts, a
// sync group, and notes numbered 3, none and 1.

#include "core/directing/Brief.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/model/Project.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace korvessan::testing {

// The stream is a temporary that closes when its statement ends, so the text can be read back
// straight after the call. Binary mode keeps line endings as given, which exact comparison needs.
inline void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, without an error.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The same text with every occurrence of `from` written `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` isn't replaced
  // again. `from` must not be empty: an empty string is found at every position and the loop would
  // not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class PromptFilm : public ::testing::Test {
protected:
  void SetUp() override {
    // The styles go to disk before saveBrief, which is handed this folder along with a brief that
    // names doc-style.
    writeFile(styles() / "house" / "style.json",
              R"({"name":"House","rules":[{"id":"h1","text":"Never cut on a breath."},)"
              R"({"id":"h2","text":"Captions in sentence case."}]})");
    writeFile(styles() / "doc-style" / "style.json",
              R"({"name":"Documentary","summary":"Patient and close.",)"
              R"("rules":[{"id":"r1","area":"pace","text":"Hold reactions."},{"id":"r2","text":"No wipes."}],)"
              R"("layouts":[{"kind":"screenAndYou","corner":"topLeft","name":"Corner cam"},{"kind":"you"}],)"
              R"("transitions":[{"name":"Dip","type":"dipToBlack","frames":12}]})");
    store = ProjectStore::create(film(), "Harbour Light");

    // Creation order fixes the ids as asset-1 to asset-4, which other tests spell out. The 3800
    // seconds of takeA put it on the timeline and leave room for the note at 3725.5.
    takeA = addAsset("A001_C002", true, true, false, 3800);
    takeB = addAsset("B001_C002", true, true);
    sound = addAsset("Zoom_0001", false, true);
    still = addAsset("Harbour map", false, false, true);

    Brief brief;
    brief.logline = "A harbour pilot’s last night shift.";
    brief.feeling = "Quiet, then the storm.";
    brief.lengthMin = 240;
    brief.lengthMax = 330;
    brief.audience = "Festival juries";
    brief.shape = FilmShape::tall;
    brief.mustKeep = {"The foghorn at dawn", "Her hands on the wheel"};
    brief.references = {BriefReference{"ref-1", "Night Crossing", "Its long holds.", std::nullopt}};
    brief.avoid = "Music over dialogue";
    brief.style = "doc-style";
    store->brief().saveBrief(brief, styles());

    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Fixture", [&](Dailies& d) {
      // Scene 2 is stored ahead of scene 1, so list position and scene number disagree. That makes
      // scenes[1] below the Quay, not the Wheelhouse.
      d.scenes = {DailiesScene{"scene-2", 2, "Wheelhouse", false, {{"2A", "wide on the wheel"}, {"2B", ""}}},
                  DailiesScene{"scene-1", 1, "Quay", true, {}}};
      d.scenes[1].folder = "Day 1";
      TakeInfo a(std::optional<std::string>("scene-2"), std::optional<std::string>("2A"),
                 std::optional<std::string>("T3"));
      // This constructor takes scene, setup and take but no asset, so the id is set by hand to
      // match the map key.
      a.assetID = takeA;
      a.folder = "Day 1";
      a.circled = true;
      TakeInfo b(std::optional<std::string>("scene-2"), std::optional<std::string>("2B"), std::nullopt);
      b.assetID = takeB;
      d.takes[takeA] = a;
      d.takes[takeB] = b;
      d.takes[sound] = TakeInfo(sound);
      // Together with takeA this makes two circled takes, the number the turnover values are
      // checked against.
      d.takes[sound].circled = true;
      d.syncGroups = std::vector<SyncGroup>{
          SyncGroup{"sync-1", sound, {SyncedTake{sound, 0, 1}, SyncedTake{takeA, 0.5, 0.9}}, "sound", 0}};
    });

    store->directing().updateDirectingState("Fixture", [](DirectingState& s) {
      s.latitude = Latitude::free;
      s.credits = "Director\nAnna Berg\n\nSound\nTom Lee";
      s.licenses = std::vector<LicenseFile>{LicenseFile{"Licenses/foghorn.pdf", "foghorn.pdf", 1}};
      EditorPreferences p;
      p.twoWaysForFeeling = false;
      p.handleSeconds = 1.75;
      p.musicDuckDB = 6.7;
      p.conflictOrder = {NoteKind::story, NoteKind::feeling};
      s.preferences = p;
    });

    SourceTranscript words(takeA, 2, "en-US", "test", {});
    for (const char* word : {"Steady", "now,", "steady."}) {
      // The count before the push serves as both start second and id number: “Steady” is word-0 at
      // 0–0.5 and “now,” is word-1 at 1–1.5.
      double at = static_cast<double>(words.words.size());
      words.words.push_back(
          TranscriptWord{"word-" + std::to_string(words.words.size()), word, MediaRange::fromSeconds(at, at + 0.5)});
    }
    store->cuts().saveTranscript(words);

    // With these three in place, a turnover's new cut is expected to be called Cut 4.
    for (const char* name : {"Assembly", "Cut 2", "Cut 3"})
      cuts.push_back(store->cuts().createCut(name, std::nullopt, std::nullopt).id);

    // Notes numbered 1, none, 2 and 3; the turnover takes 3, none and 1.
    auto add = [&](const std::string& text, std::optional<MediaRange> range, std::optional<MediaTime> time,
                   std::optional<NoteKind> kind, bool numbered) {
      NoteFields fields;
      fields.kind = kind;
      fields.assignNumber = numbered;
      return store->notes()
          .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, range, time, std::nullopt,
                      fields)
          .id;
    };
    noteOne = add("Open on @Scene 2 sooner, with a @Punch in.", MediaRange::fromSeconds(60, 125.5), std::nullopt,
                  NoteKind::pace, true);
    noteNone = add("The whole thing breathes too little.", std::nullopt, std::nullopt, std::nullopt, false);
    // Uses up number 2 without its id being kept, so the next note gets 3.
    add("Unused.", std::nullopt, MediaTime::fromSeconds(3), std::nullopt, true);
    noteThree = add("Hold her look.", std::nullopt, MediaTime::fromSeconds(3725.5), NoteKind::feeling, true);
  }

  // A take on the shoot's drive; with `seconds` past the default, it also
  // fills the first sequence, so notes can sit an hour in.
  std::string addAsset(const std::string& name, bool picture, bool withSound, bool image = false, double seconds = 95) {
    // Counts up before use, so the first id is asset-1 and assets that a test adds after SetUp
    // begin at asset-5.
    std::string id = "asset-" + std::to_string(++assets);
    int64_t revision = store->revision();
    store->update(revision, "asset-" + name, "asset " + name, "Imported " + name, [&](Project& project) {
      std::vector<VideoStream> video;
      if (picture) video.push_back(VideoStream(1, 1920, 1080, 25));
      std::vector<AudioStream> audio;
      if (withSound) audio.push_back(AudioStream(2, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings()));
      // This records a path without writing a media file there.
      MediaAsset asset(id, name, (root.path() / "Shoot" / (name + ".mov")).string(), MediaTime::fromSeconds(seconds),
                       video, audio, 1000, 0);
      asset.isImage = image;
      project.assets.push_back(asset);
      // The clip spans the whole asset from zero. front() needs the project to have a sequence
      // already.
      if (seconds > 95)
        project.sequences.front().clips.push_back(Clip("clip-" + id, id, name, ClipKind::video, 0,
                                                       MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, seconds),
                                                       1));
    });
    return id;
  }

  std::filesystem::path film() const { return root.path() / "Harbour Light"; }
  std::filesystem::path styles() const { return root.path() / "Styles"; }

  // Declared first because the variables below build their values from root.path(). Members are
  // initialised in this order and destroyed in reverse, so the folder outlives both the overrides
  // and the store.
  TestFolder root;
  // Has to name the same folder as styles(), where SetUp writes the style files.
  ScopedEnv stylesEnv{"KORVESSAN_STYLES_PATH", (root.path() / "Styles").string()};
  ScopedEnv techniquesEnv{"KORVESSAN_TECHNIQUES_PATH", (root.path() / "Techniques").string()};
  ScopedEnv configEnv{"KORVESSAN_CONFIG_DIR", (root.path() / "config").string()};
  ScopedEnv cachesEnv{"KORVESSAN_CACHE_DIR", (root.path() / "caches").string()};
  ScopedEnv libraryEnv{"KORVESSAN_LIBRARY_PATH", (root.path() / "projects.sqlite").string()};
  // Points into the source tree, so prompts are built from the project's own templates unless a
  // test overrides the variable, as OneValue does.
  ScopedEnv resourcesEnv{"KORVESSAN_RESOURCES", std::string(KORVESSAN_SOURCE_DIR) + "/resources"};
  std::shared_ptr<ProjectStore> store;
  int assets = 0;
  std::string takeA, takeB, sound, still;
  std::vector<std::string> cuts;
  std::string noteOne, noteNone, noteThree;
};

}  // namespace korvessan::testing
