/*
 * Checks the arithmetic of the change strip: which passage it shows, how that passage divides into
 * changed spans and the handles around them, and how seconds map to widths and back. Notes with
 * answer ranges are put into the film's state, and ChangeStrip reads them from there on each call,
 * so a case is set up by replacing the notes. Span ids count up from 0 within one passage, handles
 * included.
 */
#include "app/models/AppPreferences.hpp"
#include "app/rooms/changes/ChangeStrip.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;

namespace {

// A range is a start and a length, so the end is turned into a difference. Rounding to thousandths
// keeps values such as 14.005 at 14005/1000, where plain truncation could lose a thousandth and
// upset the gap cases.
ReviewComment changedAt(const std::string& id, double from, double to) {
  ReviewComment n;
  n.id = id;
  n.noteState = NoteState::answered;
  n.answers = std::vector{NoteAnswer(
      "cut-1", 1, "Done.", std::nullopt,
      MediaRange(MediaTime(std::llround(from * 1000), 1000), MediaTime(std::llround((to - from) * 1000), 1000)),
      std::nullopt, std::nullopt, 0)};
  return n;
}

using Spans = std::vector<ChangeStrip::Span>;

}  // namespace

TEST(ChangeStrip, SpansOfAPassage) {
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "seq-1", 1)});
  const CutStretch passage{10, 20};
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> changes;
    Spans expected;
  };
  // The pairs around a hundredth of a second matter most: 0.005 s between or before changes yields
  // no handle, while 0.02 s does. Changes of 12 to 15 and 14 to 16 merge into 12 to 16, and a
  // change ending exactly at 10 still leaves an empty changed span there.
  const std::vector<Case> cases{
      {"handles on both sides", {{12, 14}}, Spans{{0, {10, 12}, false}, {1, {12, 14}, true}, {2, {14, 20}, false}}},
      {"no change left: one handle", {}, Spans{{0, {10, 20}, false}}},
      {"overlapping changes make one",
       {{12, 15}, {14, 16}},
       Spans{{0, {10, 12}, false}, {1, {12, 16}, true}, {2, {16, 20}, false}}},
      {"a 0.005-s gap: two changed spans, no handle",
       {{12, 14}, {14.005, 15}},
       Spans{{0, {10, 12}, false}, {1, {12, 14}, true}, {2, {14.005, 15}, true}, {3, {15, 20}, false}}},
      {"ends at the passage start: a zero-length change there",
       {{8, 10}},
       Spans{{0, {10, 10}, true}, {1, {10, 20}, false}}},
      {"starts 0.005 s in: no leading handle", {{10.005, 20}}, Spans{{0, {10.005, 20}, true}}},
      {"starts 0.02 s in: a leading handle", {{10.02, 20}}, Spans{{0, {10, 10.02}, false}, {1, {10.02, 20}, true}}},
      {"clipped to the passage", {{5, 25}}, Spans{{0, {10, 20}, true}}},
      {"outside the passage", {{21, 22}}, Spans{{0, {10, 20}, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReviewComment> notes;
    for (const auto& [from, to] : c.changes) notes.push_back(changedAt("n" + std::to_string(notes.size()), from, to));
    film.state().setNotes(notes);
    const auto got = ChangeStrip::spans(film, passage);
    // Stops here on a wrong count, because the loop indexes both lists by the size of the result.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.expected[i].id);
      EXPECT_EQ(got[i].changed, c.expected[i].changed);
      EXPECT_NEAR(got[i].range.lower, c.expected[i].range.lower, 1e-9);
      EXPECT_NEAR(got[i].range.upper, c.expected[i].range.upper, 1e-9);
    }
  }
  // A passage shorter than the gap with no change: nothing.
  film.state().setNotes({});
  EXPECT_TRUE(ChangeStrip::spans(film, {10, 10.005}).empty());
}

TEST(ChangeStrip, PassageWidthsPlayheadAndSeeking) {
  // The preference is shared by the whole process, so it is set here and not taken from whatever
  // ran before. With 2 s on each side, changes at 10 to 12 and 30 to 31 give the passages 8 to 14
  // and 28 to 33.
  AppPreferences::set("handleSeconds", 2.0);
  FilmModel film;
  EXPECT_EQ(ChangeStrip::passage(film), std::nullopt);
  film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "seq-1", 1)});
  Project p("Film");
  p.sequences[0].id = "seq-1";
  p.sequences[0].clips = {Clip("clip-1", std::string("asset-1"), "A001", ClipKind::video, 0, MediaTime(0, 1),
                               MediaRange(MediaTime(0, 1), MediaTime(60, 1)), 1)};
  film.state().setProject(p);
  film.state().setNotes({changedAt("n1", 10, 12), changedAt("n2", 30, 31)});
  film.changes().setChangeIndex(1);
  film.playback().setPosition(11);
  EXPECT_EQ(ChangeStrip::passage(film), (CutStretch{28, 33}));  // the index holds, wherever the playhead is
  // There are two passages, so index 2 is out of range and the playhead decides: 11 falls in the
  // first passage, and 50, which lies beyond both, gives the last.
  film.changes().setChangeIndex(2);
  EXPECT_EQ(ChangeStrip::passage(film), (CutStretch{8, 14}));
  film.playback().setPosition(50);
  EXPECT_EQ(ChangeStrip::passage(film), (CutStretch{28, 33}));

  const CutStretch passage{8, 14};
  const auto spans = ChangeStrip::spans(film, passage);
  const auto w = ChangeStrip::widths(spans, passage, 304);  // 300 usable
  // The spans 8 to 10, 10 to 12 and 12 to 14 each take a third of the six seconds, hence 100 each.
  EXPECT_EQ(w, (std::vector<double>{100, 100, 100}));
  // A zero-length change still gets a width of 2, so it does not vanish from the strip.
  EXPECT_EQ(ChangeStrip::widths(Spans{{0, {8, 8}, true}}, passage, 300), std::vector<double>{2});
  // The position is held to the passage first and then shifted left by 1: 11 is halfway, so 150
  // becomes 149, while 5 and 20 land at the two ends.
  for (auto [position, offset] : {std::pair{5.0, -1.0}, std::pair{11.0, 149.0}, std::pair{20.0, 299.0}})
    EXPECT_EQ(ChangeStrip::playheadOffset(position, passage, 300), offset);
  // The way back has no shift: 150 of 300 is half of six seconds, so 8 + 3 gives 11, and points
  // beyond the strip stop at its ends.
  for (auto [x, time] : {std::pair{-20.0, 8.0}, std::pair{150.0, 11.0}, std::pair{900.0, 14.0}})
    EXPECT_EQ(ChangeStrip::seekTime(x, 300, passage), time);
}
