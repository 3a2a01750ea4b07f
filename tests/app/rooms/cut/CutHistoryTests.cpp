// Where an answer's change sits in the kept cuts, the cuts' summary lines and
// the cuts popover's list, on a preview film whose kept revisions are given.

#include "app/models/AppPreferences.hpp"
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/CutsList.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

MediaTime at(double seconds) {
  return MediaTime(int64_t(std::llround(seconds * 600)), 600);
}

MediaRange span(double from, double to) {
  return MediaRange(at(from), at(to - from));
}

Clip clip(const std::string& id, std::optional<std::string> asset, double start, double from, double to,
          double speed = 1, ClipKind kind = ClipKind::video, int64_t layer = 0) {
  Clip c(id, std::move(asset), id, kind, layer, at(start), span(from, to), speed);
  return c;
}

Project revision(int64_t number, std::vector<Clip> clips) {
  Project p("Film");
  p.editRevision = number;
  p.sequences[0].id = "seq-1";
  p.sequences[0].clips = std::move(clips);
  return p;
}

Sequence sequence(std::vector<Clip> clips) {
  Sequence s;
  s.clips = std::move(clips);
  return s;
}

NoteAnswer historyAnswerIn(const std::string& cutID, std::optional<MediaRange> range,
                           const std::string& state = "unreviewed") {
  NoteAnswer a(cutID, 1, "Done.", std::nullopt, range, std::nullopt, std::nullopt, 0);
  a.state = state;
  return a;
}

ReviewComment note(const std::string& id, std::vector<NoteAnswer> answers, std::optional<std::string> cutID = {}) {
  ReviewComment n;
  n.id = id;
  n.number = 1;
  n.noteState = NoteState::answered;
  n.cutID = std::move(cutID);
  if (!answers.empty()) n.answers = std::move(answers);
  return n;
}

// Cut 3 (revision 30) moved the kitchen take 4 s later than Cut 2 had it.
class CutHistoryTest : public ::testing::Test {
protected:
  FilmModel film;
  const ReviewCut cut2{"cut-2", "Cut 2", 20, "seq-1", 200};
  const ReviewCut cut3{"cut-3", "Cut 3", 30, "seq-1", 300};

  void SetUp() override {
    CutProjects::preview().clear();
    CutProjects::preview()[20] = revision(20, {clip("a", "take-1", 0, 0, 30), clip("b", "take-2", 30, 10, 40)});
    CutProjects::preview()[30] =
        revision(30, {clip("a", "take-1", 0, 0, 26), clip("c", "take-3", 26, 0, 8), clip("b", "take-2", 34, 10, 40)});
    film.state().setCuts({cut2, cut3});
  }
  void TearDown() override { CutProjects::preview().clear(); }
};

}  // namespace

TEST(CutHistoryMapTime, FollowsTheTakeAndItsSourceMoment) {
  const Sequence from = sequence({clip("a", "take-1", 0, 0, 10), clip("b", "take-2", 10, 5, 15),
                                  clip("t", std::nullopt, 20, 0, 5), clip("s", "take-2", 25, 0, 10, 2)});
  const Sequence to = sequence({clip("x", "take-2", 0, 0, 20), clip("y", "take-1", 20, 0, 10),
                                clip("z", "take-2", 30, 0, 20, 0), clip("snd", "take-9", 0, 0, 40, 1, ClipKind::audio),
                                clip("top", "take-9", 0, 0, 40, 1, ClipKind::video, 2)});
  struct Case {
    const char* name;
    double t;
    std::optional<double> mapped;
  };
  const std::vector<Case> cases{
      {"inside the first clip", 4, 24},
      {"half a tolerance before the first clip", -0.0005, 19.9995},
      {"beyond the tolerance", -0.002, std::nullopt},
      {"the shared cut point takes the clip listed first", 10, 30},
      {"a moment of the second take", 12, 7},
      {"a clip without a take", 22, std::nullopt},
      {"a double-speed clip", 26, 2},
      {"after the last clip", 60, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = FilmHistory::mapTime(c.t, from, to);
    ASSERT_EQ(got.has_value(), c.mapped.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.mapped, 1e-6);
    }
  }
  // Into a frozen clip: the speed floor, never a division by zero.
  const Sequence frozen = sequence({clip("z", "take-2", 30, 0, 20, 0)});
  EXPECT_NEAR(*FilmHistory::mapTime(12, from, frozen), 30 + 7 / 0.0001, 1e-3);
  // A take only on another layer or only as sound is not found.
  const Sequence other = sequence({clip("p", "take-5", 0, 0, 10)});
  const Sequence aside = sequence({clip("lo", "take-1", 0, 0, 60), clip("q", "take-5", 0, 0, 10, 1, ClipKind::audio),
                                   clip("r", "take-5", 0, 0, 10, 1, ClipKind::video, 3)});
  EXPECT_EQ(FilmHistory::mapTime(5, other, aside), std::nullopt);
  // A clip whose times have no timescale is never matched.
  Clip broken = clip("w", "take-1", 0, 0, 10);
  broken.start = MediaTime(0, 0);
  EXPECT_EQ(FilmHistory::mapTime(5, sequence({broken}), to), std::nullopt);
}

TEST_F(CutHistoryTest, ChangePlaceAndWasRange) {
  // The second take's change, 35–38 s of Cut 3, was 31–34 s in Cut 2.
  const auto moved = note("n1", {historyAnswerIn("cut-3", span(35, 38))});
  EXPECT_EQ(film.history().wasRange(moved, cut3), (CutStretch{31, 34}));
  EXPECT_EQ(film.history().changePlace(moved, cut3), "In Cut 3 0:35\u20130:38, was 0:31\u20130:34 in Cut 2");

  // A new take, not in Cut 2: the note written on Cut 2 gives its own stretch.
  auto inserted = note("n2", {historyAnswerIn("cut-3", span(26, 34))}, "cut-2");
  inserted.range = span(25, 27);
  EXPECT_EQ(film.history().changePlace(inserted, cut3), "In Cut 3 0:26\u20130:34, was 0:25\u20130:27 in Cut 2");
  // A moment stands for a stretch of no length.
  inserted.range.reset();
  inserted.time = at(61);
  EXPECT_EQ(film.history().wasRange(inserted, cut3), (CutStretch{61, 61}));
  // Written on another cut: only the first half.
  auto elsewhere = note("n3", {historyAnswerIn("cut-3", span(26, 34))}, "cut-1");
  elsewhere.range = span(25, 27);
  EXPECT_EQ(film.history().changePlace(elsewhere, cut3), "In Cut 3 0:26\u20130:34");
  // Ends that map in reverse order fall back to the note.
  CutProjects::preview()[20] = revision(20, {clip("b", "take-2", 0, 10, 40), clip("a", "take-1", 30, 0, 30)});
  auto reversed = note("n4", {historyAnswerIn("cut-3", span(20, 40))}, "cut-2");
  EXPECT_EQ(film.history().wasRange(reversed, cut3), std::nullopt);
  reversed.range = span(1, 2);
  EXPECT_EQ(film.history().wasRange(reversed, cut3), (CutStretch{1, 2}));
  // No cut, or no answer in it: nothing.
  EXPECT_EQ(film.history().changePlace(moved, std::nullopt), std::nullopt);
  EXPECT_EQ(film.history().changePlace(moved, cut2), std::nullopt);
}

TEST_F(CutHistoryTest, TheFirstCutTakesANoteWithoutACutAndNamesNoCutBefore) {
  auto first = note("n1", {historyAnswerIn("cut-2", span(3, 5))});
  first.range = span(1, 4);
  EXPECT_EQ(film.history().wasRange(first, cut2), (CutStretch{1, 4}));
  EXPECT_EQ(film.history().changePlace(first, cut2), "In Cut 2 0:03\u20130:05, was 0:01\u20130:04 in the cut before");
  first.cutID = "cut-2";
  EXPECT_EQ(film.history().wasRange(first, cut2), std::nullopt);
}

TEST_F(CutHistoryTest, SummariesCountAnswersOrCirclesAndTheLengthChange) {
  Dailies dailies;
  dailies.takes["take-1"] = TakeInfo(std::nullopt, std::nullopt, std::nullopt);
  dailies.takes["take-1"].circled = true;
  film.state().setDailies(dailies);
  film.state().setNotes(
      {note("n1", {historyAnswerIn("cut-3", span(34, 38))}), note("n2", {historyAnswerIn("cut-3", std::nullopt)})});
  // Cut 2 runs 60 s, Cut 3 64 s.
  EXPECT_EQ(film.history().cutSummary(cut2), "From 1 circle \u00b7 1:00");
  EXPECT_EQ(film.history().cutSummary(cut3), "Answered 2 notes \u00b7 1:04 \u00b7 +4 s");

  // 3.4 s shorter reads −3 s; the same length ±0 s; an assembly after other cuts counts circles.
  CutProjects::preview()[30] = revision(30, {clip("a", "take-1", 0, 0, 56.6)});
  film.state().setNotes({note("n1", {historyAnswerIn("cut-3", std::nullopt)})});
  EXPECT_EQ(film.history().cutSummary(cut3), "Answered 1 note \u00b7 0:57 \u00b7 \u22123 s");
  CutProjects::preview()[30] = revision(30, {clip("a", "take-1", 0, 0, 60)});
  EXPECT_EQ(film.history().cutSummary(cut3), "Answered 1 note \u00b7 1:00 \u00b7 \u00b10 s");
  const ReviewCut assembly{"cut-3", "Assembly", 30, "seq-1", 300};
  film.state().setCuts({cut2, assembly});
  EXPECT_EQ(film.history().cutSummary(assembly), "From 1 circle \u00b7 1:00 \u00b7 \u00b10 s");

  // No answers and no running time: nothing at all; the first cut with no circles still says so.
  film.state().setNotes({});
  CutProjects::preview().clear();
  film.state().setCuts({cut2, cut3});
  EXPECT_EQ(film.history().cutSummary(cut3), "");
  film.state().setDailies(Dailies{});
  EXPECT_EQ(film.history().cutSummary(cut2), "From 0 circles");
}

TEST_F(CutHistoryTest, TheListIsNewestFirstWithTheEventsItShows) {
  auto event = [](int64_t id, const std::string& kind, const std::string& summary, double time) {
    ProjectEvent e;
    e.id = id;
    e.kind = kind;
    e.summary = summary;
    e.createdAt = time;
    return e;
  };
  film.state().setEvents(
      {event(1, "directing.updated", "Locked a scene", 300), event(2, "look.updated", "Changed the look", 300),
       event(3, "edit.committed", "Moved a clip", 250), event(4, "edit.committed", "Shape: 9:16", 260),
       event(5, "graphic.words", "Changed the words of the title", 150),
       event(6, "directing.updated", "Locked picture", 398.5), event(7, "note.added", "Unlocked a scene", 50)});
  DirectingState directing;
  directing.pictureLocked = true;
  directing.pictureLockedAt = 400;
  film.state().setDirecting(directing);

  std::vector<std::string> ids;
  for (const auto& item : CutsList::items(film)) ids.push_back(item.id);
  // Equal times keep cuts before events, events in their order; the lock's
  // event 1.5 s from the lock time stands for it.
  EXPECT_EQ(ids, (std::vector<std::string>{"event-6", "cut-3", "event-1", "event-2", "event-4", "cut-2", "event-5",
                                           "event-7"}));
  // Two seconds away, the lock is added.
  directing.pictureLockedAt = 400.5;
  film.state().setDirecting(directing);
  const auto items = CutsList::items(film);
  EXPECT_EQ(items.front().id, "event-picture-lock");
  EXPECT_EQ(items.front().label, "Picture locked");

  const std::vector<std::pair<std::string, std::string>> icons{
      {"Changed the look", "camera.filters"},
      {"Look reset", "lock.fill"},
      {"Changed the words of the title", "character.cursor.ibeam"},
      {"Shape: 9:16", "aspectratio"},
      {"Scene unlocked", "lock.open"},
      {"Scene locked", "lock.fill"},
      {"Picture unlocked", "lock.open"}};
  for (const auto& [label, icon] : icons) EXPECT_EQ(CutsList::eventIcon(label), icon) << label;

  // Rows: the latest has the prism marker, the first has nothing to compare with.
  const auto first = CutsList::cutRow(film, cut2);
  const auto latest = CutsList::cutRow(film, cut3);
  EXPECT_FALSE(first.latest);
  EXPECT_TRUE(latest.latest);
  EXPECT_TRUE(latest.watched);
  EXPECT_EQ(first.compareTitle, "");
  EXPECT_EQ(latest.compareTitle, "Compare with Cut 2");
  EXPECT_EQ(latest.duration, "1:04");

  FilmModel empty;
  EXPECT_TRUE(CutsList::items(empty).empty());
}
