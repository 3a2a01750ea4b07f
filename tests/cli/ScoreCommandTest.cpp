// `korvessan score` against a real film whose cut plays a take ffmpeg made:
// the card's length against the brief and its pace, the refusal of a cut
// that isn't there, and the comparison of two cards.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/directing/Brief.hpp"
#include "core/json/Json.hpp"
#include "core/model/Project.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;

// The program's path and the subcommand go in front of the case's own arguments. The list is taken
// by value, so the caller's copy stays as it was, and the command gets an empty standard input.
subprocess::Finished score(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {KORVESSAN_BINARY, "score"});
  return subprocess::runProgram(arguments, "");
}

// The take the films play, made once for the suite: each case imports it
// into a film of its own and changes only that film.
const fs::path& madeTake() {
  // Both statics are set up on the first call. The folder is declared first because the take's
  // initialiser writes into it, and it's destroyed after the path at exit.
  static TestFolder folder;
  static const fs::path take = [] {
    const fs::path file = folder / "take.mov";
    // ffmpeg draws the source itself, a 640x360 test picture at 30 frames a second with a 440 Hz
    // tone, so no media file is needed. Its 12 s are more than the 6 s the longest clip plays.
    auto made = subprocess::runProgram({"ffmpeg",
                                        "-nostdin",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc2=s=640x360:r=30:d=12",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=f=440:d=12",
                                        "-c:v",
                                        "libx264",
                                        "-preset",
                                        "ultrafast",
                                        "-pix_fmt",
                                        "yuv420p",
                                        "-c:a",
                                        "aac",
                                        "-shortest",
                                        file.string()},
                                       "");
    // An ASSERT would return without a value, which a lambda returning a path can't do. A failed
    // ffmpeg is therefore noted against the case that called first, and the path is handed out all
    // the same.
    EXPECT_EQ(made.status, 0) << made.err;
    return file;
  }();
  return take;
}

// Members are set up in the order they stand: the folder first, since the paths below are built
// from it, and the environment before the constructor opens the store. They're destroyed in
// reverse, so this hold on the store goes first and the folder last.
struct ScoredFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv testing{"KORVESSAN_TESTING", "1"};
  fs::path film = folder / "Scored.korvessan";
  fs::path take = madeTake();
  std::shared_ptr<ProjectStore> store;

  ScoredFilm() {
    store = ProjectStore::create(film, "Scored");
    JSONValue imported =
        sdk::callTools(folder.path(), film, JSONValue::array({call("korvessan_import", {{"path", take.string()}})}));
    EXPECT_FALSE(imported[0]["isError"]) << imported;
    const std::string asset = imported[0]["value"]["asset"]["id"];
    // Story clips of 2, 4 and 6 s, one after another.
    store->update(store->revision(), "cut", "cut", "Cut the take", [&](Project& project) {
      // Clearing first means the three clips below are the whole edit, whatever the sequence held
      // before.
      auto& clips = project.sequences.front().clips;
      clips.clear();
      // The running start on the timeline: the clips begin at 0, 2 and 6 s and the film ends at 12
      // s.
      double at = 0;
      for (double length : {2.0, 4.0, 6.0}) {
        // Each clip plays the take from its start, so the clips share material. The ids come out
        // as clip-2, clip-4 and clip-6; the cast drops fractions, so lengths that share a whole
        // number would share an id.
        clips.push_back(Clip("clip-" + std::to_string(int(length)), asset, "take.mov", ClipKind::video, 0,
                             MediaTime::fromSeconds(at), MediaRange::fromSeconds(0, length), 1));
        at += length;
      }
    });
    Brief brief = store->brief().brief();
    brief.lengthMin = 10;
    brief.lengthMax = 11;
    store->brief().saveBrief(brief, folder / "Styles");
  }
};

TEST(ScoreCommand, TheNewestCutIsScoredAgainstTheBrief) {
  ScoredFilm f;
  // Nothing is edited between the two cuts, so they hold the same clips and only the name tells
  // which one was scored.
  f.store->cuts().createCut("First cut", std::nullopt, std::nullopt);
  f.store->cuts().createCut("Second cut", std::nullopt, std::nullopt);

  auto run = score({"--project", f.film.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const JSONValue card = json::parse(run.out);
  EXPECT_EQ(card["film"], "Scored");
  EXPECT_EQ(card["cut"], "Second cut");
  EXPECT_EQ(card["length"], 12);
  // The brief allows 10 to 11 s and the film runs 12 s, so it's 1 s over the nearer end.
  EXPECT_EQ(card["measures"]["lengthOffSeconds"], 1);
  // Shots of 2, 4 and 6 s average 4. Quarters are 3 s long, and the figures fit counting a shot
  // where it starts: 0 and 2 s fall in the first, (2 + 4) / 2 = 3, and 6 s in the third. A quarter
  // where no shot starts is null, not 0.
  EXPECT_EQ(card["pace"], JSONValue({{"shots", 3},
                                     {"averageShot", 4},
                                     {"medianShot", 4},
                                     {"shortest", 2},
                                     {"longest", 6},
                                     {"averageShotByQuarter", {3, nullptr, 6, nullptr}}}));
  // The delivery check's own answer, whole, and the measures taken from it.
  ASSERT_TRUE(card["check"].is_object()) << card;
  EXPECT_EQ(card["check"]["editRevision"], card["editRevision"]);
  EXPECT_TRUE(card["measures"].contains("soundOffTarget"));
  EXPECT_TRUE(card["measures"].contains("framingProblems"));
  // These keys are left out altogether, not written as null or empty.
  EXPECT_FALSE(card.contains("mustKeep") || card.contains("notes") || card.contains("runs"));

  // Against itself as the reference, every cut point and all the material match.
  auto same = score({"--project", f.film.string(), "--cut", "FIRST CUT", "--reference", "second cut"});
  ASSERT_EQ(same.status, 0) << same.err;
  const JSONValue measured = json::parse(same.out);
  // The arguments differ from the stored names in case, yet both cuts are found, and the card
  // gives the names as stored.
  EXPECT_EQ(measured["cut"], "First cut");
  EXPECT_EQ(measured["reference"], JSONValue({{"cut", "Second cut"}, {"length", 12}, {"shots", 3}}));
  EXPECT_EQ(measured["measures"]["cutPointPrecision"], 1);
  EXPECT_EQ(measured["measures"]["cutPointRecall"], 1);
  EXPECT_EQ(measured["measures"]["sameMaterial"], 1);
}

TEST(ScoreCommand, ACutThatIsntThereIsNamedWithTheCutsThereAre) {
  ScoredFilm f;
  // This run has to come before any cut is made: with no names to list, the command gives a
  // message of its own.
  auto none = score({"--project", f.film.string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "This film has no cut to score.\n");

  f.store->cuts().createCut("First cut", std::nullopt, std::nullopt);
  f.store->cuts().createCut("Second cut", std::nullopt, std::nullopt);
  // "First" is the start of a real name and is still refused, so a name has to match whole. With
  // --reference alone the newest cut is scored and just the reference is missing.
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--cut", "Final"}, {"--reference", "Final"}, {"--cut", "First"}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    std::vector<std::string> all = {"--project", f.film.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto run = score(all);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "There's no cut " + arguments[1] + ". Cuts: First cut, Second cut.\n");
  }

  // The reference is looked for only once the cut is checked: with its take
  // gone, the check's own failure is the one told.
  const fs::path away = f.take.string() + ".away";
  fs::rename(f.take, away);
  auto gone = score({"--project", f.film.string(), "--reference", "Final"});
  // The take is shared by the whole suite, so it goes back straight after the run, before any
  // check.
  fs::rename(away, f.take);
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "Couldn't read " + f.take.string() + ": No such file or directory.\n");
}

TEST(ScoreCommand, TwoCardsAreComparedMeasureByMeasure) {
  TestFolder folder;
  auto card = [&](const std::string& name, JSONValue measures) {
    fs::path file = folder / name;
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the command reads it.
    std::ofstream(file) << JSONValue{{"measures", std::move(measures)}}.dump();
    return file.string();
  };
  const std::string before = card("before.json", {{"jumpCuts", 2}, {"spend", 1}, {"sameMaterial", 0.8}});
  const std::string after = card("after.json", {{"jumpCuts", 3}, {"spend", 1.25}, {"sameMaterial", 0.65}});
  auto run = score({"--compare", before, after});
  ASSERT_EQ(run.status, 0) << run.err;
  // Spend rose by 0.25 and gets no line, while sameMaterial moved by 0.15 and does, so the size of
  // a change alone doesn't decide what is told.
  EXPECT_EQ(run.out, "jumpCuts went from 2 to 3\nsameMaterial went from 0.8 to 0.65\n");

  auto missing = score({"--compare", before, (folder / "gone.json").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Can't read " + (folder / "gone.json").string() + ".\n");
}

}  // namespace
}  // namespace korvessan::testing
