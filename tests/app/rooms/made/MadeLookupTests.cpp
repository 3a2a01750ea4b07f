/*
 * Checks which made record MadeLookup finds for one option of a note's answer. The fixture files
 * small documents by revision in the shared CutProjects previews and gives the film records that
 * all belong to one note. A record matches when the document behind the option uses its asset and
 * its turnover fits the watched cut. The tests vary the option, the option that is in the cut and
 * the documents.
 */
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/changes/MadeLookup.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// A document whose one cut uses the asset.
Project usingAsset(const std::string& assetID, int64_t revision) {
  Project p;
  p.editRevision = revision;
  Sequence cut;
  // The same sequence id as the ReviewCut in the fixture, so the cut and its document name one
  // sequence.
  cut.id = "seq";
  cut.clips = {Clip("clip", assetID, "Made", ClipKind::video, 0, MediaTime::zero,
                    MediaRange(MediaTime::zero, MediaTime::fromSeconds(2)), 1)};
  p.sequences = {cut};
  return p;
}

class MadeLookupTest : public ::testing::Test {
protected:
  FilmModel film;
  ReviewComment note;
  NoteAnswer answer;

  void SetUp() override {
    // The previews are static and outlive a test, so they are emptied before and after each one.
    CutProjects::clear();
    // Each key repeats the document's own revision. Revision 7 is the watched cut's, 5 and 6
    // belong to options A and C.
    CutProjects::preview()[5] = usingAsset("made-own", 5);
    CutProjects::preview()[6] = usingAsset("take-only", 6);
    CutProjects::preview()[7] = usingAsset("made-in-cut", 7);
    Turnover t;
    t.id = "turnover-t";
    t.resultCutID = "cut-2";
    film.state().setTurnovers({t});
    film.state().setCuts({ReviewCut("cut-2", "Cut 2", 7, "seq", 0)});
    note.id = "feedback-n";
    std::vector<MadeRecord> records;
    // The records differ in asset and turnover: no turnover, the one that produced the cut, and
    // one the film doesn't have.
    for (const auto& [id, turnover] : {std::pair<std::string, std::optional<std::string>>{"made-own", std::nullopt},
                                       {"made-in-cut", "turnover-t"},
                                       {"made-elsewhere", "turnover-other"}}) {
      MadeRecord r;
      r.assetID = id;
      r.noteID = note.id;
      r.turnoverID = turnover;
      records.push_back(r);
    }
    film.made().setRecords(records);
    answer.revision = 7;
    answer.options = std::vector<NoteOption>{{"A", "Own version", 5, {}, {}},
                                             {"B", "As the cut is", std::nullopt, {}, {}},
                                             {"C", "Without made media", 6, {}, {}}};
  }
  void TearDown() override { CutProjects::clear(); }
};

TEST_F(MadeLookupTest, AnOptionFindsTheMadeAssetItsVersionUses) {
  // Option A leads to revision 5 and made-own. B has no revision, so it is found through the cut's
  // revision 7 while it is in the cut, and not at all otherwise. C leads to revision 6, whose
  // asset has no record.
  const struct {
    const char* why;
    const char* option;
    const char* inCut;
    std::optional<std::string> expected;
  } cases[] = {
      {"its own revision, not in the cut", "A", "B", "made-own"},
      {"no revision of its own, in the cut", "B", "B", "made-in-cut"},
      {"no revision of its own, not in the cut", "B", "A", std::nullopt},
      {"a revision that uses no made asset", "C", "B", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    answer.inCut = c.inCut;
    // Points into answer.options, so that list must stay unchanged until the lookup is done.
    const NoteOption* option = nullptr;
    for (const auto& o : *answer.options)
      if (o.label == c.option) option = &o;
    ASSERT_TRUE(option);
    auto found = MadeLookup::recordFor(note, *option, answer, film);
    EXPECT_EQ(found ? std::optional<std::string>(found->assetID) : std::nullopt, c.expected);
  }
}

TEST_F(MadeLookupTest, AMadeRecordOfAnotherTurnoverIsNeverTheOptions) {
  // Only the other turnover's record uses the version: the watched cut's turnover hides it.
  CutProjects::preview()[5] = usingAsset("made-elsewhere", 5);
  answer.inCut = "B";
  EXPECT_FALSE(MadeLookup::recordFor(note, (*answer.options)[0], answer, film));
}

}  // namespace
}  // namespace korvessan
