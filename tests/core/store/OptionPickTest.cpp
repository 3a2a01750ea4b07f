/*
 * Checks what happens when the director picks one of the options in a note's latest answer. An
 * option with a revision has its version of the stretch swapped into the film as a new revision;
 * the cut then points at that revision, and later answers in the same cut shift by the change in
 * length. An option without a revision only has its pick recorded. The last test calls
 * OptionSwap::swap directly, which builds the new sequence from the current one, the version now
 * in the cut and the version wanted.
 */
#include "core/extensions/OptionSwap.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/TurnoverStore.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The editor kept two versions of the first shot: A (8 s, revision 2) and B
// (7 s, revision 3, in the kept cut). Later clips ripple with the first.
class OptionPickTest : public DirectingFixture {
protected:
  void SetUp() override {
    DirectingFixture::SetUp();
    // The order matters: each call commits one revision, and the options below name 2 and 3 by
    // number. The cut is made last so that it stands on revision 3, with B in it.
    version(8);  // revision 2: A
    version(7);  // revision 3: B
    cut = store->cuts().createCut("Cut 2", std::nullopt, std::nullopt);
    picked = answered({{"A", "Eight", 2}, {"B", "Seven", 3}}, MediaRange::fromSeconds(0, 7));
  }
  void version(double firstLength) {
    store->update(store->revision(), "v" + std::to_string(firstLength), "r", "Version", [&](Project& p) {
      auto& clips = p.sequences[0].clips;
      // The second clip's start is set outright, not shifted, so a version doesn't depend on the
      // one before it: 8 s puts that clip at 8 s, 7 s puts it at 7 s.
      clips[0].sourceRange.duration = sec(firstLength);
      clips[1].start = sec(firstLength);
    });
  }
  struct Opt {
    const char* label;
    const char* summary;
    std::optional<int64_t> revision;
  };
  // A note on revision 1 whose latest answer lies in `cutID` (the kept cut by default).
  ReviewComment answered(const std::vector<Opt>& options, std::optional<MediaRange> range,
                         std::optional<std::string> cutID = std::nullopt) {
    ReviewComment n = note();
    // The answer is written straight into the stored note, so a test can choose its cut, range and
    // options freely.
    rewriteNote(n.id, [&](ReviewComment& c) {
      std::optional<std::vector<NoteOption>> list;
      // Without options the list stays unset instead of being stored empty.
      if (!options.empty()) {
        list.emplace();
        for (const auto& o : options) list->push_back({o.label, o.summary, o.revision, std::nullopt, std::nullopt});
      }
      c.status = "addressed";
      c.noteState = NoteState::answered;
      c.answers = std::vector<NoteAnswer>{
          NoteAnswer(cutID.value_or(cut.id), 3, "Did it.", std::nullopt, range, list, std::nullopt, 1)};
    });
    return store->notes().comment(n.id);
  }
  // Reads the note back from the store, so it shows what was saved. The note must already have an
  // answer.
  NoteAnswer answerOf(const std::string& id) { return *store->notes().comment(id).latestAnswer(); }

  ReviewCut cut;
  ReviewComment picked;
};

TEST_F(OptionPickTest, PickingAVersionSwapsItIntoTheLatestCut) {
  ReviewComment later = answered({}, MediaRange::fromSeconds(10, 12));
  // This starts half a microsecond before the old end of the stretch at 7 s. It still counts as
  // after it, so a rounding error can't leave an answer behind when the cut moves.
  ReviewComment justInside = answered({}, MediaRange::fromSeconds(6.9999995, 9));
  ReviewComment earlier = answered({}, MediaRange::fromSeconds(5, 6));
  ReviewComment otherCut = answered({}, MediaRange::fromSeconds(10, 12), std::string("cut-old"));
  const std::string laterCursor = cli("SELECT cursor FROM comments WHERE id = '" + later.id + "';");

  expectEvents([&] { store->turnovers().pickOption(picked.id, "A", true); },
               "edit.committed|4|Used option A for note 1\nfeedback.updated|1|Used option A for note 1\n");
  Project now = store->read();
  EXPECT_EQ(now.sequences[0].clips[0].sourceRange.duration, sec(8));
  EXPECT_EQ(now.sequences[0].clips[1].start, sec(8));
  // The pick changes the cut in place: it keeps its id and name and only points at the new
  // revision.
  EXPECT_EQ(payload("cuts", cut.id)["editRevision"], 4);
  EXPECT_EQ(payload("cuts", cut.id)["name"], "Cut 2");
  NoteAnswer a = answerOf(picked.id);
  EXPECT_EQ(a.inCut, "A");
  EXPECT_EQ(a.pick, "A");
  // A is one second longer than B, so the answer's own range grows with the stretch, from 0–7 s to
  // 0–8 s.
  EXPECT_EQ(a.range, MediaRange::fromSeconds(0, 8));
  // Later answers of this cut move by the second gained; their cursor stays.
  EXPECT_EQ(answerOf(later.id).range, MediaRange::fromSeconds(11, 13));
  EXPECT_EQ(answerOf(justInside.id).range, MediaRange::fromSeconds(7.9999995, 10));
  EXPECT_EQ(answerOf(earlier.id).range, MediaRange::fromSeconds(5, 6));
  EXPECT_EQ(answerOf(otherCut.id).range, MediaRange::fromSeconds(10, 12));
  EXPECT_EQ(cli("SELECT cursor FROM comments WHERE id = '" + later.id + "';"), laterCursor);

  // Picking the other one swaps back; picking it again changes no cut.
  expectEvents([&] { store->turnovers().pickOption(picked.id, "B", true); },
               "edit.committed|5|Used option B for note 1\nfeedback.updated|1|Used option B for note 1\n");
  EXPECT_EQ(store->read().sequences[0].clips[1].start, sec(7));
  // The last argument sets or clears the pick. B is already in the cut, so clearing touches the
  // note alone: no edit is committed and inCut stays B.
  expectEvents([&] { store->turnovers().pickOption(picked.id, "B", false); },
               "feedback.updated|1|Used option B for note 1\n");
  EXPECT_EQ(answerOf(picked.id).inCut, "B");
  EXPECT_FALSE(answerOf(picked.id).pick);
  EXPECT_EQ(payload("cuts", cut.id)["editRevision"], 5);
}

TEST_F(OptionPickTest, LooksAndRefusals) {
  // Looks keep no versions: only the pick changes, even in an older cut.
  ReviewComment looks =
      answered({{"Warm", "w", std::nullopt}, {"Cool", "c", std::nullopt}}, std::nullopt, std::string("cut-old"));
  // Without a number, the event's summary ends after the option's name.
  rewriteNote(looks.id, [](ReviewComment& c) { c.number.reset(); });
  expectEvents([&] { store->turnovers().pickOption(looks.id, "Cool", true); }, "feedback.updated|1|Used option Cool\n");
  EXPECT_EQ(answerOf(looks.id).pick, "Cool");
  EXPECT_FALSE(answerOf(looks.id).inCut);
  store->turnovers().pickOption(looks.id, "Cool", false);
  EXPECT_FALSE(answerOf(looks.id).pick);

  // One option with a revision makes this a choice between versions, so B is refused further down
  // instead of being recorded as a look.
  ReviewComment mixed = answered({{"A", "a", 2}, {"B", "b", std::nullopt}}, std::nullopt, std::string("cut-gone"));
  ReviewComment none = answered({}, std::nullopt);
  expectRefusal([&] { store->turnovers().pickOption("feedback-none", "A", true); }, "feedback_not_found",
                "Note not found.");
  expectRefusal([&] { store->turnovers().pickOption(none.id, "A", true); }, "no_options",
                "This answer has no option A.");
  expectRefusal([&] { store->turnovers().pickOption(picked.id, "C", true); }, "no_options",
                "This answer has no option C.");
  // An answer whose cut is gone can't swap; once A is in the cut, B has no version to swap back to.
  expectRefusal([&] { store->turnovers().pickOption(mixed.id, "A", true); }, "cut_not_found",
                "This answer\u2019s cut is gone.");
  rewriteNote(mixed.id, [&](ReviewComment& c) {
    c.answers->back().cutID = cut.id;
    c.answers->back().inCut = "A";
  });
  expectRefusal([&] { store->turnovers().pickOption(mixed.id, "B", true); }, "no_version",
                "The editor didn\u2019t keep a separate version of option B.");

  // This comes last because from here on `cut` is no longer the latest. The new cut stands on the
  // same revision and differs by its later creation time, so it is age that stops the pick, not a
  // changed film.
  store->database().write([&](Database& db) {
    ReviewCut newer("cut-new", "Cut 3", 3, cut.sequenceID, cut.createdAt + 10);
    db.execute("INSERT INTO cuts (id, payload) VALUES (?, ?)", {newer.id, Blob{encodeText(newer)}});
  });
  expectRefusal(
      [&] { store->turnovers().pickOption(picked.id, "A", true); }, "cut_moved_on",
      "Cut 2 isn\u2019t the latest cut, so its options can\u2019t change it. Reply in the latest cut instead.");
}

TEST(OptionSwap, TheCurrentCutMustStillHoldTheVersion) {
  auto clip = [](const char* id, double at, double length, ClipKind kind = ClipKind::video) {
    return Clip(id, std::string("asset-1"), id, kind, kind == ClipKind::audio ? 1 : 0, MediaTime::fromSeconds(at),
                MediaRange::fromSeconds(0, length), 1);
  };
  Sequence from("seq", "S", 1920, 1080, FrameRate(30, 1),
                {clip("a", 0, 5), clip("b", 5, 5), clip("c", 10, 5), clip("bed", 0, 15, ClipKind::audio)});
  // The version wanted puts a clip of 3 s in place of b's 5 s, so c moves up from 10 s to 8 s and
  // the bed ends at 13 s.
  Sequence to = from;
  to.clips[1] = clip("b2", 5, 3);
  to.clips[2].start = MediaTime::fromSeconds(8);
  to.clips[3].sourceRange.duration = MediaTime::fromSeconds(13);
  // Two equal versions leave nothing to swap, which gives an empty result and not an error.
  EXPECT_FALSE(OptionSwap::swap(from, from, from));

  Sequence current = from;
  current.clips.push_back(clip("d", 15, 2));  // added later, after the stretch
  auto result = OptionSwap::swap(current, from, to);
  ASSERT_TRUE(result);
  // Among the video clips only b was replaced. Whatever follows moves by 3 - 5 = -2 s: c from 10
  // to 8 s, and d, which neither version knows, from 15 to 13 s.
  EXPECT_EQ(result->at, MediaTime::fromSeconds(5));
  EXPECT_EQ(result->removed, MediaTime::fromSeconds(5));
  EXPECT_EQ(result->inserted, MediaTime::fromSeconds(3));
  std::vector<std::string> ids;
  for (const Clip& c : result->sequence.clips) ids.push_back(c.id + "@" + std::to_string(c.start.seconds()));
  // The kept clips in their order, the option's clip put in, then the
  // option's bed: the option changed the music under the cut.
  EXPECT_EQ(ids, (std::vector<std::string>{"a@0.000000", "c@8.000000", "d@13.000000", "b2@5.000000", "bed@0.000000"}));
  EXPECT_EQ(result->sequence.clips[4].sourceRange.duration, MediaTime::fromSeconds(13));

  // b now lasts 4 s where the version being replaced has 5 s. Swapping would throw away that later
  // change, so the call fails.
  current.clips[1] = clip("b", 5, 4);  // the stretch itself changed since
  EXPECT_EQ(failure([&] { OptionSwap::swap(current, from, to); }).code(), "option_moved");
}

}  // namespace
