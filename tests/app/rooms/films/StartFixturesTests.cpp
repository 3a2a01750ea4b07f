// The new film's logging and assembly states as the scenes prepare them: the
// footage keeps its length and its count, the not-yet-logged takes form a set
// capped at 83, the transcripts stop at 96, and the assembly's clips run to
// 4:01 even where they name takes the film doesn't hold.

#include "app/rooms/dailies/DailiesFixtures.hpp"
#include "app/rooms/films/StartFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace korvessan;

namespace {

double footageSeconds(const Project& project) {
  double total = 0;
  for (const auto& a : project.assets) total += a.duration.seconds();
  return total;
}

const MediaAsset* assetNamed(const Project& project, const std::string& id) {
  for (const auto& a : project.assets)
    if (a.id == id) return &a;
  return nullptr;
}

TEST(StartFixtures, LoggingKeepsTheFootageWholeAndLeavesASetOfTakesUnlogged) {
  const auto dailiesFilm = DailiesFixtures::film();
  const auto film = StartFixtures::logging();
  const Project& before = *dailiesFilm->project();
  const Project& after = *film->project();

  EXPECT_FALSE(film->layers().onboardingDismissed());
  // One file gone at the end, the unreadable one added: same count, same length.
  EXPECT_EQ(after.assets.size(), before.assets.size());
  EXPECT_NEAR(footageSeconds(after), footageSeconds(before), 1e-6);
  ASSERT_GT(after.assets.size(), 17u);
  const MediaAsset& r3d = after.assets[17];
  EXPECT_EQ(r3d.id, "clip-r3d");
  EXPECT_EQ(r3d.name, "CLIP0031.R3D");
  EXPECT_EQ(r3d.duration.seconds(), 0);
  EXPECT_TRUE(r3d.video.empty());
  EXPECT_TRUE(r3d.audio.empty());

  const Dailies& d = film->dailies();
  ASSERT_TRUE(d.takes.contains("clip-r3d"));
  EXPECT_EQ(d.takes.at("clip-r3d").flags, std::vector<std::string>{"Unreadable"});
  ASSERT_TRUE(assetNamed(after, "take-4b-t1"));
  EXPECT_TRUE(assetNamed(after, "take-4b-t1")->audio.empty());
  ASSERT_TRUE(d.takes.contains("take-4b-t1"));
  EXPECT_EQ(d.takes.at("take-4b-t1").flags, std::vector<std::string>{"No audio"});
  EXPECT_EQ(d.takes.at("take-1a-t5").flags, std::vector<std::string>{"Traffic"});
  EXPECT_EQ(d.takes.at("take-3a-t2").flags, std::vector<std::string>{"Wind"});
  for (const auto& scene : d.scenes) EXPECT_FALSE(scene.locked) << scene.id;
  auto five = std::find_if(d.scenes.begin(), d.scenes.end(), [](const auto& s) { return s.number == 5; });
  ASSERT_NE(five, d.scenes.end());
  EXPECT_EQ(five->title, "Launch day?");

  // Not yet logged: every asset without a take. Scene 5's takes, the unsorted
  // clips and filler from the end, at most 83 and each counted once, so some
  // of scene 5's filler (collected twice) leaves room for no more.
  std::set<std::string> unlogged;
  for (const auto& a : after.assets)
    if (!d.takes.contains(a.id)) unlogged.insert(a.id);
  EXPECT_LE(unlogged.size(), 83u);
  EXPECT_GE(unlogged.size(), 82u);
  for (const auto& a : after.assets) {
    if (a.id.starts_with("unsorted-")) {
      EXPECT_TRUE(unlogged.contains(a.id)) << a.id;
    }
    auto was = dailiesFilm->dailies().takes.find(a.id);
    if (was != dailiesFilm->dailies().takes.end() && was->second.sceneID == "scene-5") {
      EXPECT_TRUE(unlogged.contains(a.id)) << a.id;
    }
  }
  // Every take left names an asset of the film.
  for (const auto& [id, take] : d.takes) EXPECT_TRUE(assetNamed(after, id)) << id;

  // Transcripts: the sample's six without take-2a-t3, then room tone on logged
  // filler until 96; none for an unlogged take.
  const auto& transcripts = film->transcripts();
  EXPECT_EQ(transcripts.size(), 96u);
  for (const auto& t : transcripts) {
    EXPECT_NE(t.assetID, "take-2a-t3");
    if (t.assetID.starts_with("take-filler")) {
      EXPECT_TRUE(d.takes.contains(t.assetID)) << t.assetID;
    }
  }

  ASSERT_EQ(film->jobs().size(), 1u);
  EXPECT_EQ(film->jobs().front().status, "running");
  EXPECT_EQ(film->jobs().front().progress, 0.7);
  ASSERT_TRUE(film->editorStatus());
  EXPECT_EQ(film->editorStatus()->phase, "Logging");
  EXPECT_EQ(film->editorStatus()->progress, 0.61);
  EXPECT_FALSE(film->editorStatus()->agent);
  ASSERT_EQ(film->events().size(), 1u);
  EXPECT_EQ(film->events().front().kind, "dailies.updated");
  EXPECT_NEAR(film->events().front().createdAt, film->editorStatus()->updatedAt - 570, 1e-6);
}

TEST(StartFixtures, DecodeAnswersNoneForMembersThatMakeNoValue) {
  EXPECT_EQ(StartFixtures::decode<EditorStatus>({{"phase", "Logging"}, {"updatedAt", 3}})->phase, "Logging");
  EXPECT_FALSE(StartFixtures::decode<EditorStatus>({{"phase", 12}}));
  EXPECT_FALSE(StartFixtures::decode<ProjectEvent>({{"id", "one"}, {"kind", "dailies.updated"}}));
}

TEST(StartFixtures, TheAssemblyIsCutAskedAboutAndDelivered) {
  const auto cutting = StartFixtures::assembling();
  const auto& clips = cutting->project()->sequences.front().clips;
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(clips[2].id, "clip-take-2a-t2");
  EXPECT_NEAR(clips[2].start.seconds(), 34, 1e-9);
  EXPECT_NEAR(clips[2].sourceRange.start.seconds(), 2, 1e-9);
  EXPECT_NEAR(clips[2].sourceRange.duration.seconds(), 36, 1e-9);
  ASSERT_EQ(cutting->turnovers().size(), 1u);
  EXPECT_EQ(cutting->turnovers().front().state, TurnoverState::cutting);
  EXPECT_EQ(cutting->turnovers().front().kind, "assembly");
  // An open assembly turnover ends the onboarding: the dailies room shows.
  EXPECT_FALSE(cutting->rooms().onboardingStep());

  const auto asking = StartFixtures::assemblyQuestion();
  EXPECT_EQ(asking->layers().selectedSceneID(), std::optional<std::string>("scene-3"));
  EXPECT_TRUE(asking->dailies().takes.at("take-3a-t2").circled);
  ASSERT_EQ(asking->questions().size(), 1u);
  ASSERT_EQ(asking->questions().front().choices.size(), 2u);
  EXPECT_EQ(asking->questions().front().choices[0].label, "Lead with T2");
  EXPECT_FALSE(asking->questions().front().choices[0].recommended);

  const auto ready = StartFixtures::assemblyReady();
  const auto& all = ready->project()->sequences.front().clips;
  ASSERT_EQ(all.size(), 7u);
  EXPECT_NEAR(all.back().end().seconds(), 241, 1e-9);
  // Three of the clips name takes the film doesn't hold; the scene draws anyway.
  int missing = 0;
  for (const auto& clip : all)
    if (!assetNamed(*ready->project(), *clip.assetID)) ++missing;
  EXPECT_EQ(missing, 3);
  const Turnover& done = ready->turnovers().front();
  EXPECT_EQ(done.state, TurnoverState::delivered);
  EXPECT_EQ(done.resultCutID, std::optional<std::string>("cut-assembly"));
  EXPECT_TRUE(done.message->ends_with("\nScene 5: kept the last look long. Done."));
  ASSERT_EQ(ready->cuts().size(), 1u);
  EXPECT_EQ(ready->cuts().front().name, "Assembly");
  EXPECT_TRUE(ready->layers().previewAssemblyReady());
  ASSERT_TRUE(ready->layers().toast());
  EXPECT_EQ(ready->layers().toast()->title, "The assembly is ready. 4:01.");
  EXPECT_TRUE(ready->layers().toast()->editor);
}

}  // namespace
