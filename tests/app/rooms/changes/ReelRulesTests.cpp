/*
 * Checks the texts, decisions and geometry of the reel that plays only a film's changes, without
 * opening a film from disk. A short list of changes becomes notes answered in Cut 4, put into an
 * in-memory film that is already playing changes. Each film test then sets a change index and a
 * playback position, and compares what the rules read back from that film. The last test goes
 * through the view instead, which writes to the film's playback. Picture fit, dock width, handle
 * text and hatch lines are checked as plain calculations on numbers.
 */
#include "app/models/AppPreferences.hpp"
#include "app/rooms/changes/HandleHatch.hpp"
#include "app/rooms/changes/ReelRules.hpp"
#include "app/rooms/changes/ReelView.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;
using Kind = ReelRules::Decision::Kind;

namespace {

// The tables fill this by position, so the order of fields matters: {"n3", 3, 10, 12, {}, {"A",
// "B"}, "accepted", "B"} sets no role, two options, the state and the pick. A field added in the
// middle would shift those values.
struct Change {
  std::string id;
  std::optional<int64_t> number;
  double from = 0, to = 0;
  std::optional<std::string> role;   // "editor" for an unasked change
  std::vector<std::string> options;  // labels
  std::string state = "unreviewed";
  std::optional<std::string> pick;
};

// The range is a start and a length, not a start and an end: 30 to 31 becomes 30000/1000 for
// 1000/1000. Rounding to thousandths keeps fractional seconds from being cut short.
ReviewComment note(const Change& c) {
  ReviewComment n;
  n.id = c.id;
  n.number = c.number;
  n.authorRole = c.role;
  n.noteState = NoteState::answered;
  // Stays unset when there are no labels, so a change without options differs from one with an
  // empty list.
  std::optional<std::vector<NoteOption>> options;
  if (!c.options.empty()) {
    options.emplace();
    for (const auto& label : c.options)
      options->push_back({label, "Option " + label, std::nullopt, std::nullopt, std::nullopt});
  }
  // The answer belongs to cut-4, the cut the reel watches. Its summary is built from the id, which
  // is how a test can tell whose line it got.
  NoteAnswer a(
      "cut-4", 4, "Tightened the " + c.id + ".", std::nullopt,
      MediaRange(MediaTime(std::llround(c.from * 1000), 1000), MediaTime(std::llround((c.to - c.from) * 1000), 1000)),
      options, std::nullopt, 0);
  a.state = c.state;
  a.pick = c.pick;
  n.answers = std::vector{a};
  return n;
}

// A film of two kept cuts, Cut 4 watched, with a 60-s sequence.
struct Reel {
  FilmModel film;
  explicit Reel(const std::vector<Change>& changes, bool withProject = true) {
    // The handles widen each passage on both sides, so the expected positions depend on this
    // value: a change at 10 to 12 plays as 8 to 14.
    AppPreferences::set("handleSeconds", 2.0);
    // Cut 3 comes before the watched Cut 4, and the handle tag takes its "CUT 3 PICTURE" from it.
    film.state().setCuts({ReviewCut("cut-3", "Cut 3", 3, "seq-1", 1), ReviewCut("cut-4", "Cut 4", 4, "seq-1", 2)});
    if (withProject) {
      Project p("Launch film");
      p.sequences[0].id = "seq-1";
      p.sequences[0].width = 1920;
      p.sequences[0].height = 800;
      // One 60-second clip covers the whole sequence, so the sample's last passage, 38 to 43 with
      // its handles, still has picture under it.
      p.sequences[0].clips = {Clip("clip-1", std::string("asset-1"), "A001", ClipKind::video, 0, MediaTime(0, 1),
                                   MediaRange(MediaTime(0, 1), MediaTime(60, 1)), 1)};
      film.state().setProject(p);
    }
    std::vector<ReviewComment> notes;
    for (const auto& c : changes) notes.push_back(note(c));
    film.state().setNotes(notes);
    film.playback().setWatchedCutID("cut-4");
    film.changes().setPlayingChanges(true);
  }
  // The index matters where the position is on no change. Left at -1, the position alone has to
  // find the change, as 30.5 finds the second of the sample.
  Reel& at(double seconds, int index = -1) {
    film.changes().setChangeIndex(index);
    film.playback().setPosition(seconds);
    return *this;
  }
};

// One change for each form of label: a numbered note, an editor's change that has a number but
// still reads as unasked, and a note without a number. With 2-second handles the passages are 8 to
// 14, 28 to 33 and 38 to 43, so 20 lies between them.
const std::vector<Change> sample{
    {"n3", 3, 10, 12},
    {"n5", 5, 30, 31, std::string("editor")},
    {"n7", std::nullopt, 40, 41},
};

}  // namespace

TEST(ReelRules, TagCounterAndStatus) {
  struct Case {
    const char* name;
    std::vector<Change> changes;
    double position;
    int index;
    bool firstCut = false;  // watch Cut 3, which has no cut before it
    std::string tag, counter, status;
  };
  // A missing number leaves the tag's trailing space but drops the note from the spoken status.
  // Index 9 is beyond the three changes and counts as 1 of 3, with no note named; with no changes
  // at all the counter still starts at 1 and reads "1 of 0".
  const std::vector<Case> cases{
      {"a change with its note", sample, 11, -1, false, "CHANGED · NOTE 3", "1 of 3",
       "Playing changes, change 1 of 3, note 3"},
      {"an unasked change", sample, 30.5, -1, false, "CHANGED · UNASKED", "2 of 3",
       "Playing changes, change 2 of 3, note 5"},
      {"a note without a number", sample, 40.5, -1, false, "CHANGED · NOTE ", "3 of 3",
       "Playing changes, change 3 of 3"},
      {"in the lead-in handle", sample, 9, 0, false, "HANDLE · CUT 3 PICTURE", "1 of 3",
       "Playing changes, change 1 of 3, note 3"},
      {"between passages: a handle", sample, 20, 9, false, "HANDLE · CUT 3 PICTURE", "1 of 3",
       "Playing changes, change 1 of 3"},
      {"no cut before: OLD",
       {{"n3", 3, 10, 12}},
       9,
       0,
       true,
       "HANDLE · OLD PICTURE",
       "1 of 1",
       "Playing changes, change 1 of 1, note 3"},
      {"every change gone", {}, 5, 0, false, "HANDLE · CUT 3 PICTURE", "1 of 0", "Playing changes, change 1 of 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reel reel(c.changes);
    // Takes Cut 3 out and leaves Cut 4 watched, so there is no earlier cut to name and the tag
    // falls back to "OLD".
    if (c.firstCut) reel.film.state().setCuts({ReviewCut("cut-4", "Cut 4", 4, "seq-1", 2)});
    reel.at(c.position, c.index);
    EXPECT_EQ(ReelRules::tagText(reel.film), c.tag);
    EXPECT_EQ(ReelRules::counterText(reel.film), c.counter);
    EXPECT_EQ(ReelRules::accessibilityStatus(reel.film), c.status);
  }
  // Once the changes stop playing, the status has neither count nor note, even though the film
  // still holds all three.
  Reel ended(sample);
  ended.film.changes().setPlayingChanges(false);
  EXPECT_EQ(ReelRules::accessibilityStatus(ended.film), "Played every change");
}

TEST(ReelRules, DecisionArea) {
  struct Case {
    const char* name;
    Change change;
    bool locked;
    ReelRules::Decision expected;
  };
  // A choice needs at least two options, and only the first two are offered. Once accepted, a pick
  // decides the wording: "Used B" with one, "Accepted" without. A locked picture gives a
  // default-constructed decision, though the same change would otherwise offer Accept.
  const std::vector<Case> cases{
      {"one Accept", {"n3", 3, 10, 12}, false, {Kind::accept, "n3", "", "Accept note 3", {}}},
      {"one option: still Accept", {"n3", 3, 10, 12, {}, {"A"}}, false, {Kind::accept, "n3", "", "Accept note 3", {}}},
      {"no number", {"n3", std::nullopt, 10, 12}, false, {Kind::accept, "n3", "", "Accept note ", {}}},
      {"three options: the first two",
       {"n3", 3, 10, 12, {}, {"A", "B", "C"}},
       false,
       {Kind::options, "n3", "", "", {"A", "B"}}},
      {"accepted", {"n3", 3, 10, 12, {}, {}, "accepted"}, false, {Kind::done, "n3", "Accepted", "", {}}},
      {"used an option",
       {"n3", 3, 10, 12, {}, {"A", "B"}, "accepted", std::string("B")},
       false,
       {Kind::done, "n3", "Used B", "", {}}},
      {"reopened", {"n3", 3, 10, 12, {}, {}, "reopened"}, false, {Kind::reopened, "n3", "", "", {}}},
      {"picture locked", {"n3", 3, 10, 12}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reel reel({c.change});
    if (c.locked) {
      DirectingState d;
      d.pictureLocked = true;
      reel.film.state().setDirecting(d);
    }
    reel.at(11);
    EXPECT_EQ(ReelRules::decision(reel.film), c.expected);
  }
  // Nothing playing: no decision and no line.
  Reel reel(sample);
  // Position 20 is outside every passage and index 9 names no change, so neither can supply one.
  reel.at(20, 9);
  EXPECT_EQ(ReelRules::decision(reel.film).kind, Kind::none);
  EXPECT_EQ(ReelRules::playingLine(reel.film), std::nullopt);
  reel.at(30.5);
  const auto line = ReelRules::playingLine(reel.film);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->unasked);
  EXPECT_EQ(line->summary, "Tightened the n5.");
}

TEST(ReelRules, HandleTextEndCardCrumbsAndFit) {
  struct Handle {
    double seconds;
    std::string text;
  };
  // Rounds to whole seconds with halves going up, so 2.5 gives 3 and 2.4 gives 2. Huge values are
  // capped before they are printed, and values that are not finite give no text.
  for (const auto& [seconds, text] : std::vector<Handle>{{2.0, "2 s handles"},
                                                         {2.5, "3 s handles"},
                                                         {2.4, "2 s handles"},
                                                         {0, "0 s handles"},
                                                         {1e300, "1000000000000000 s handles"},
                                                         {std::numeric_limits<double>::quiet_NaN(), ""},
                                                         {std::numeric_limits<double>::infinity(), ""}}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(ReelRules::handleText(seconds), text);
  }
  EXPECT_EQ(ReelRules::endCardText(0), "That’s every change. Nothing left to look at.");
  EXPECT_EQ(ReelRules::endCardText(1), "That’s every change. 1 to look at.");
  EXPECT_EQ(ReelRules::endCardText(4), "That’s every change. 4 to look at.");

  Reel reel(sample);
  EXPECT_EQ(ReelRules::crumbs(reel.film), (std::vector<std::string>{"Launch film", "Cut 4", "Only what changed"}));
  FilmModel empty;
  EXPECT_EQ(ReelRules::crumbs(empty), (std::vector<std::string>{"Film", "", "Only what changed"}));

  using Size = ReelRules::PictureSize;
  // The picture keeps its shape inside the given space: 1440 × 1080 / 1920 = 810 fits under 900,
  // while the square below is held by the height.
  EXPECT_EQ(ReelRules::pictureFit(std::nullopt, 1440, 900), (Size{1440, 810}));  // 1920 × 1080 without a sequence
  EXPECT_EQ(ReelRules::pictureFit(std::pair{1000.0, 1000.0}, 1440, 900), (Size{900, 900}));
  EXPECT_EQ(ReelRules::pictureFit(std::pair{1000.0, 0.0}, 100, 100), (Size{100, 0.1}));  // height taken as at least 1
  // The width less 48, kept between 0 and 1000: 1440 is capped, 600 gives 552, and 30 would give
  // −18.
  EXPECT_EQ(ReelRules::dockWidth(1440), 1000);
  EXPECT_EQ(ReelRules::dockWidth(600), 552);
  EXPECT_EQ(ReelRules::dockWidth(30), 0);
}

TEST(ReelRules, HandleHatchLines) {
  // From (x, h) to (x + h, 0) for x = −h, −h + 5, … while x < w.
  const auto lines = HandleHatch::lines(12, 10);
  ASSERT_EQ(lines.size(), 5u);  // x = −10, −5, 0, 5, 10
  EXPECT_EQ(lines.front(), (HandleHatch::Line{-10, 10, 0, 0}));
  // The last line ends at 20, beyond the width of 12: lines are not clipped here.
  EXPECT_EQ(lines.back(), (HandleHatch::Line{10, 10, 20, 0}));
  // An empty area is a case of its own: with no width, the stepping rule alone would still give
  // lines at −10 and −5.
  EXPECT_TRUE(HandleHatch::lines(0, 10).empty());
  EXPECT_TRUE(HandleHatch::lines(10, 0).empty());
}

TEST(ReelRules, ScrubbingTheStripStopsAndSeeksInsideThePassage) {
  Reel reel(sample);
  reel.at(11, 0);  // the passage 8 … 14
  // Declared after the reel, so it is destroyed first and never outlives the film it points to.
  ReelView view;
  view.setFilm(&reel.film);
  struct Case {
    double x;
    double seconds;
  };
  // A press seeks as a drag does; beyond either end holds at that end.
  for (const auto& [x, seconds] : std::vector<Case>{{0, 8}, {100, 11}, {200, 14}, {-50, 8}, {500, 14}}) {
    SCOPED_TRACE(x);
    // Started again for each case, so every scrub has to stop playback itself.
    reel.film.playback().setPlaying(true);
    view.scrub(x, 200);
    EXPECT_FALSE(reel.film.playback().playing());
    EXPECT_NEAR(reel.film.playback().position(), seconds, 1e-9);
  }
  const auto spans = view.spans();
  ASSERT_EQ(spans.size(), 3);
  EXPECT_FALSE(spans[0].toMap()["changed"].toBool());
  EXPECT_TRUE(spans[1].toMap()["changed"].toBool());
  EXPECT_EQ(view.tagAccessible(), view.tag().toLower());
}
