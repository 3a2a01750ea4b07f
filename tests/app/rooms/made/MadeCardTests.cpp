/*
 * Checks the words on a made item's card: its fact rows, its title, the quoted request and the
 * help behind the check row. The tests start from one sample record, change a few fields and
 * compare the text from MadeCard with literals. A record names its take and note by id, and the
 * fixture's film turns those ids into a file name and a note number, so the ids in both must
 * agree.
 */
#include "app/models/FilmModel.hpp"
#include "app/pieces/MadeCard.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using Facts = std::vector<std::pair<std::string, std::string>>;

// Help is dropped here so the tables can compare plain pairs; the last test reads it from the fact
// itself.
Facts shown(const std::vector<MadeCard::Fact>& facts) {
  Facts out;
  for (const auto& f : facts) out.emplace_back(f.label, f.value);
  return out;
}

// Builds a fresh record on each call, so one case's change can't leak into the next. Fields a case
// leaves alone still show: 5 seconds as "0:05", 0.4 as "$0.40".
MadeRecord shot() {
  MadeRecord r;
  r.assetID = "made-1";
  r.kind = MadeKind::shot;
  r.service = "openrouter";
  r.version = "minimax/hailuo-3-max";
  r.versionName = "MiniMax H3 Max";
  r.asked = "A wide of the street at dusk";
  r.seconds = 5;
  r.spend = 0.4;
  r.noteID = "note-3";
  return r;
}

class MadeCardTest : public ::testing::Test {
protected:
  FilmModel film;
  void SetUp() override {
    Project project;
    MediaAsset take;
    take.id = "take-1";
    take.name = "A001.mov";
    project.assets = {take};
    film.state().setProject(project);
    // The film knows one note with a number and one without. The ids take-gone and note-gone are
    // left out on purpose of both lists, as cases below need ids that resolve to nothing.
    ReviewComment numbered;
    numbered.id = "note-3";
    numbered.number = 3;
    ReviewComment unnumbered;
    unnumbered.id = "note-x";
    film.state().setNotes({numbered, unnumbered});
  }
};

TEST_F(MadeCardTest, TheFactsOfAMadeItemByWhoMadeItAndWhatItAnswers) {
  MadeCheck broken;
  broken.verdict = MadeCheck::Verdict::broken;
  // The row names the time of the broken frame, 4.2 s cut down to 0:04, not that of the clean one
  // at 1.0.
  broken.frames = {{1.0, MadeCheck::Verdict::clean, std::nullopt}, {4.2, MadeCheck::Verdict::broken, std::nullopt}};
  const struct {
    const char* why;
    std::function<void(MadeRecord&)> change;
    Facts expected;
  } cases[] = {
      {"through the service, from a frame, checked",
       [&](MadeRecord& r) {
         r.first = MadeFrame("take-1", 12.0);
         r.check = broken;
       },
       {{"Version", "minimax/hailuo-3-max"},
        {"From", "A001.mov at 0:12"},
        {"Length", "0:05"},
        {"Checked", "Looks broken at 0:04"},
        {"Spent", "$0.40"},
        {"For", "Note 3"}}},
      {"on this computer at no cost, sharpened, of a take the film lost",
       [](MadeRecord& r) {
         r.kind = MadeKind::upscale;
         // The record still carries its version, but local work shows no Version row, and a spend
         // of zero reads "Nothing".
         r.service = "local";
         r.spend = 0;
         r.seconds.reset();
         // The range runs from 2 to 6 seconds. The take isn't in the project, so "a take" stands
         // in for its name.
         r.from = MadeFrom("take-gone", 2, 6.0);
         r.sharpenedFrom = "1280 × 720";
         r.noteID.reset();
       },
       {{"From", "a take · 0:02–0:06"},
        {"Sharpened", "From 1280 × 720 on this computer"},
        {"Spent", "Nothing"},
        {"For", "Unasked"}}},
      {"through the service at no cost, for a note without a number",
       [](MadeRecord& r) {
         // Zero spent through a service stays an amount, "$0.00". A note without a number and a
         // deleted note both read "Note –".
         r.spend = 0;
         r.noteID = "note-x";
       },
       {{"Version", "minimax/hailuo-3-max"}, {"Length", "0:05"}, {"Spent", "$0.00"}, {"For", "Note –"}}},
      {"for a note that was deleted",
       [](MadeRecord& r) { r.noteID = "note-gone"; },
       {{"Version", "minimax/hailuo-3-max"}, {"Length", "0:05"}, {"Spent", "$0.40"}, {"For", "Note –"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MadeRecord r = shot();
    c.change(r);
    // The pairs are compared as a list, so the order of the rows counts too.
    EXPECT_EQ(shown(MadeCard::facts(film, r)), c.expected);
  }
}

TEST_F(MadeCardTest, TitleAskedWordsAndTheCheckedHelp) {
  MadeRecord r = shot();
  EXPECT_EQ(MadeCard::title(r), "Made with MiniMax H3 Max");
  EXPECT_EQ(MadeCard::asked(r), "“A wide of the street at dusk”");
  // versionName is still set: the local service alone changes the title.
  r.service = "local";
  EXPECT_EQ(MadeCard::title(r), "Made on this computer");
  // The asked words are still in the record; these two kinds hide them.
  for (MadeKind kind : {MadeKind::slowMotion, MadeKind::upscale}) {
    r.kind = kind;
    EXPECT_EQ(MadeCard::asked(r), "");
  }
  r.kind = MadeKind::music;
  // With nothing asked the result is empty, not a pair of quotation marks around nothing.
  r.asked.clear();
  EXPECT_EQ(MadeCard::asked(r), "");

  const struct {
    std::vector<std::string> findings;
    std::string help;
  } checks[] = {{{}, "Korvessan looked at five frames and found nothing broken."},
                {{"The sky flickers.", "A hand melts at 0:03."}, "The sky flickers. A hand melts at 0:03."},
                // The checker's lists of times end without a full stop.
                {{"Something looks broken at 0:04 and 0:05", "Slightly off at 0:03"},
                 "Something looks broken at 0:04 and 0:05. Slightly off at 0:03."}};
  for (const auto& c : checks) {
    SCOPED_TRACE(c.help);
    MadeCheck check;
    // The verdict keeps its default, so the value is "Looks clean" in each case and just the help
    // varies with the findings.
    check.findings = c.findings;
    r.check = check;
    const auto facts = MadeCard::facts(film, r);
    auto found = std::find_if(facts.begin(), facts.end(), [](const auto& f) { return f.label == "Checked"; });
    // Stops here if the row is missing, since the lines below read through the iterator.
    ASSERT_NE(found, facts.end());
    EXPECT_EQ(found->value, "Looks clean");
    EXPECT_EQ(found->help, c.help);
  }
}

}  // namespace
}  // namespace korvessan
