/*
 * Pins the fixed values of the sample film that other code can draw on: its cuts, brief, dailies
 * and notes, and the whole film put together from them. The smaller functions return plain values
 * that are checked as they come. The film from make is different: withCut4 and withTurnover change
 * it in place, so the checks around those calls hold only in the order written.
 */
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
namespace SF = korvessan::SampleFilm;

TEST(SampleFilmTest, TheFilmDocumentsOfCuts3And4) {
  // The second argument comes back as the project's editRevision, as the check on cut 4's 19
  // shows.
  auto cut3 = SF::project(SF::cut3Clips(), 12);
  ASSERT_EQ(cut3.assets.size(), 17u);
  EXPECT_EQ(cut3.assets[16].id, "take-5b-t1");
  EXPECT_EQ(cut3.assets[0].path, "/Volumes/Shoot SSD/B001_C004_1018.mov");
  ASSERT_EQ(cut3.sequences.size(), 1u);
  const auto& clips3 = cut3.sequences[0].clips;
  ASSERT_EQ(clips3.size(), 9u);
  std::vector<std::string> ids;
  // The text after an id's last dash is the clip's start in whole seconds, so "clip-take-1b-t2-9"
  // would give "9".
  for (const auto& c : clips3) ids.push_back(c.id.substr(c.id.rfind('-') + 1));
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "14", "25", "52", "65", "110", "140", "176", "200"}));
  // 140 to 176 s of a 38 s take uses it from 2 s to its very end.
  EXPECT_DOUBLE_EQ(clips3[6].sourceRange.start.seconds(), 2);
  EXPECT_DOUBLE_EQ(clips3[6].sourceRange.end().seconds(), 38);
  EXPECT_DOUBLE_EQ(cut3.sequences[0].duration().seconds(), 220);

  auto cut4 = SF::project(SF::cut4Clips(), 19);
  // The list is used again, now for whole ids; without clearing it, index 1 would still be cut 3's
  // "14".
  ids.clear();
  for (const auto& c : cut4.sequences[0].clips) ids.push_back(c.id);
  EXPECT_EQ(ids[1], "clip-take-1b-t2-9");
  EXPECT_EQ(ids[5], "clip-take-4c-t2-104");
  EXPECT_EQ(cut4.editRevision, 19);

  // 1e300 is a finite number, so a test for NaN and infinity alone would let it through.
  for (double bad : {std::nan(""), 1e300, -double(INFINITY)}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SF::project({{"take-1a-t5", bad, 10}}, 1), std::invalid_argument);
  }
}

TEST(SampleFilmTest, BriefDailiesAndCuts) {
  auto brief = SF::briefValue();
  EXPECT_EQ(brief.lengthMin, 180);
  EXPECT_EQ(brief.lengthMax, 240);
  for (const auto& r : brief.references) EXPECT_FALSE(r.path);
  EXPECT_TRUE(brief.isComplete());

  auto open = SF::dailies(false);
  auto locked = SF::dailies(true);
  for (const auto& s : open.scenes) EXPECT_FALSE(s.locked);
  for (const auto& s : locked.scenes) EXPECT_EQ(s.locked, s.id == "scene-5");
  EXPECT_EQ(locked.takes.size(), 17u);
  EXPECT_TRUE(locked.takes.at("take-2a-t4").unusable);
  EXPECT_EQ(locked.takes.at("take-2a-t1").flags, std::vector<std::string>{"Flubbed line at 0:31"});

  ASSERT_EQ(SF::cuts().size(), 3u);
  EXPECT_EQ(SF::cut4().name, "Cut 4");
  // Fixed local times, not the time of building.
  EXPECT_EQ(SF::cuts()[0].createdAt, SF::localTime(2026, 10, 20, 9, 12));
}

TEST(SampleFilmTest, NotesAndPreviewFilms) {
  auto notes = SF::cut3Notes();
  ASSERT_EQ(notes.size(), 7u);
  for (const auto& n : notes) {
    SCOPED_TRACE(n.id);
    // A note's number sets both its time and its cursor: note 3 is stamped 3 past the 10:00 base
    // and has cursor 3.
    EXPECT_EQ(n.createdAt, SF::localTime(2026, 10, 27, 10, 0) + double(*n.number));
    EXPECT_EQ(n.cursor, *n.number);
  }
  EXPECT_EQ(notes[6].scope, "cut");
  EXPECT_EQ(notes[6].sceneID, "scene-4");
  EXPECT_EQ(notes[6].authorRole, "outside");
  EXPECT_EQ(notes[6].author, SF::producer);
  SF::NoteSpec unnumbered;
  auto loose = SF::note(unnumbered);
  // Without a number the id is "note-" and six more characters, 11 in all, and the cursor falls
  // back to 0.
  EXPECT_EQ(loose.id.size(), std::string("note-").size() + 6);
  EXPECT_EQ(loose.cursor, 0);

  auto film = SF::make(Room::cut);
  EXPECT_TRUE(film->isPreview());
  ASSERT_EQ(film->notes().size(), 4u);
  EXPECT_EQ(film->notes()[1].kind, NoteKind::feeling);
  EXPECT_EQ(film->notes()[2].noteState, NoteState::draft);
  EXPECT_EQ(film->notes()[2].text, "");
  EXPECT_EQ(film->cuts().size(), 3u);
  EXPECT_TRUE(film->turnovers().empty());
  EXPECT_EQ(film->playback().position(), 46.5);
  EXPECT_EQ(film->playback().displayed(), film->project());
  EXPECT_TRUE(film->queries().scene(std::string("scene-5"))->locked);

  SF::withCut4(*film);
  ASSERT_EQ(film->notes().size(), 7u);
  for (const auto& n : film->notes()) {
    SCOPED_TRACE(n.id);
    EXPECT_EQ(n.status, "addressed");
    // This must stop the test when it fails, since front() on an empty list is undefined.
    ASSERT_EQ(n.answers->size(), 1u);
    EXPECT_EQ(n.answers->front().cutID, "cut-4");
    EXPECT_EQ(n.answers->front().state, "unreviewed");
    EXPECT_EQ(n.answers->front().preferred.has_value(), n.id == "note-2");
  }
  EXPECT_EQ(film->cuts().back().id, "cut-4");
  // Cut 3 has nine clips, so ten shows that the film's project changed along with its list of
  // cuts.
  EXPECT_EQ(film->project()->sequences[0].clips.size(), 10u);
  // Every answer waits for review, so the film opens in the cut room.
  EXPECT_EQ(film->queries().unreviewedAnswers().size(), 7u);

  for (bool readBack : {false, true}) {
    SCOPED_TRACE(readBack);
    // A fresh film for each pass, as withTurnover adds to the one it is given. The last argument
    // fills the read-back and leaves the seven progress entries as they are.
    auto turned = SF::make(Room::cut);
    SF::withTurnover(*turned, TurnoverState::readBack, readBack);
    const auto& t = turned->turnovers().front();
    EXPECT_EQ(t.readBack.size(), readBack ? 7u : 0u);
    EXPECT_EQ(t.progress.size(), 7u);
    EXPECT_FALSE(t.readBackApproved);
  }
}
