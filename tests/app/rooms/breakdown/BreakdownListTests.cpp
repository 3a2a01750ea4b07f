// What the breakdown list says about the breakdown and each shot, and how
// its heads are drawn.
#include "app/rooms/breakdown/BreakdownList.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
namespace BL = BreakdownList;
using Case = ShotCoverage::Case;

namespace {

// Every shot built here shares the setup "s1", so tests tell shots apart by id, code, source and
// row ids. By default a shot is one to shoot that plays under no row.
BreakdownShot shot(std::string id, std::string code, ShotSource source = ShotSource::shoot,
                   std::vector<std::string> rows = {}) {
  BreakdownShot s;
  s.id = std::move(id);
  s.code = std::move(code);
  s.setupID = "s1";
  s.source = source;
  s.rowIDs = std::move(rows);
  return s;
}

// The summary stays empty unless one is given, so a run can be done and still have nothing to say.
EditorRun run(EditorJob job, EditorRunState state, std::optional<std::string> summary = std::nullopt) {
  EditorRun r;
  r.job = job;
  r.state = state;
  r.summary = std::move(summary);
  return r;
}

TEST(BreakdownList, HeadSubtitleChipsAndProgress) {
  Breakdown b;
  b.shots = {shot("a", "1A"), shot("b", "1B", ShotSource::make), shot("c", "1C", ShotSource::make),
             shot("d", "2A", ShotSource::have)};
  BL::Context draft;
  EXPECT_EQ(BL::subtitle(b, draft), "4 shots from the script you OK\u2019d \u00B7 OK it and the numbers become slates");
  // The OK is read from the breakdown: the same default context gives a new subtitle once okAt is
  // set.
  b.okAt = 1;
  EXPECT_EQ(BL::subtitle(b, draft), "4 shots \u00B7 nothing shot yet");
  // Filled by position: footage is in, nine takes, no run in progress, no list of past runs.
  BL::Context shooting{true, 9, std::nullopt, nullptr};
  EXPECT_EQ(BL::subtitle(b, shooting), "4 shots \u00B7 9 takes in");

  // Shots are counted per source, one chip each. Of the four shots one is to shoot, two are to
  // make and one is already had, and no price shows while none has an estimate.
  EXPECT_EQ(BL::sourceChips(b),
            (std::vector<BL::Chip>{{"Shoot 1", "plain", ""}, {"Make 2", "agent", ""}, {"Have it 1", "ok", ""}}));
  const std::pair<double, const char*> estimates[] = {{4.5, "Make 2 \u00B7 about $4.50"},
                                                      {12, "Make 2 \u00B7 about $12"}};
  for (auto [estimate, text] : estimates) {
    // Only "b" gets a price and "c" stays without one. The chip still counts both, and its amount
    // is just that of "b". A whole 12 prints without cents, while 4.5 prints as $4.50.
    b.shots[1].estimate = estimate;
    EXPECT_EQ(BL::sourceChips(b)[1].text, text);
  }
  // 9.999 is not a whole amount, so it keeps its two decimals even though it rounds up to a whole
  // number of dollars.
  EXPECT_EQ(BL::amount(9.999), "$10.00");

  EXPECT_FALSE(BL::questionChip(b));
  b.shots[3].question = PrepQuestion{};
  b.shots[1].question = PrepQuestion{};
  b.shots[0].question = PrepQuestion{};
  b.shots[0].question->answeredAt = 5;  // answered: counts nowhere
  // Three shots carry a question and one is answered, which leaves "b" and "d". The chip leads to
  // "b" because it is stored first, although "d" was given its question earlier. The assertion
  // also guards the dereferences that follow.
  ASSERT_TRUE(BL::questionChip(b));
  EXPECT_EQ(BL::questionChip(b)->text, "2 questions");
  EXPECT_EQ(BL::questionChip(b)->shotID, "b");

  Dailies dailies;
  TakeInfo t;
  t.assetID = "take";
  t.setupCode = "1A";
  dailies.takes["take"] = t;
  // The values take the dailies as they are now, so the take has to be added first. Its setup code
  // "1A" matches the code of shot "a", which gives one shot in of four, or 0.25.
  BreakdownPage::Values v = BreakdownPage::Values::make(b, std::nullopt, dailies);
  BL::Progress p = BL::progress(b, v);
  EXPECT_EQ(p.text, "1 of 4 in");
  EXPECT_DOUBLE_EQ(p.value, 0.25);
  // A breakdown without shots must give 0 and not the result of dividing by zero.
  EXPECT_DOUBLE_EQ(BL::progress(Breakdown{}, v).value, 0);
}

TEST(BreakdownList, TheUpdateBannerAndTheEditorsLine) {
  Breakdown b;
  // "r2" is shared by both shots, and "gone" is an id that the script built below never contains.
  b.shots = {shot("a", "3A", ShotSource::shoot, {"r1", "r2"}), shot("b", "5B", ShotSource::shoot, {"r2", "gone"})};
  AVScript script;
  BL::Context none;
  EXPECT_FALSE(BL::updateBanner(b, script, none));  // no revision either side
  // One missing revision counts as a difference: the script has 1 and the breakdown none, so the
  // banner shows.
  script.revision = 1;
  ASSERT_TRUE(BL::updateBanner(b, script, none));
  EXPECT_EQ(BL::updateBanner(b, script, none)->detail, "The editor brings the shots up to date.");
  b.scriptRevision = 5;
  script.revision = 5;
  EXPECT_FALSE(BL::updateBanner(b, script, none));
  script.revision = 6;
  b.okAt = 1;
  // With the script at 6 and the shots made from 5 the banner is back. Its detail now speaks of
  // what stays, because the breakdown has been OK'd since the first banner.
  EXPECT_EQ(BL::updateBanner(b, script, none)->detail, "Shot numbers and your edits stay.");
  // A breakdown run in progress hides the banner, since the shots are already being brought up to
  // date. A running script job, checked next, does not hide it.
  BL::Context working{false, 0, run(EditorJob::breakdown, EditorRunState::working), nullptr};
  EXPECT_FALSE(BL::updateBanner(b, script, working));
  BL::Context otherJob{false, 0, run(EditorJob::script, EditorRunState::working), nullptr};
  EXPECT_TRUE(BL::updateBanner(b, script, otherJob));

  for (int i = 0; i < 14; ++i) {
    AVRow r;
    r.id = "r" + std::to_string(i);
    script.rows.push_back(r);
  }
  // Built only after the fourteen rows r0 to r13 are in the script, because the values number the
  // rows they are given.
  BreakdownPage::Values v = BreakdownPage::Values::make(b, script, Dailies{});
  EXPECT_EQ(BL::editorSays(b, v, working), "Breaking down the script: 3 of its 14 moments have a shot so far.");

  // In the footage stage with both shots missing (another take of setup s1 is in).
  Dailies dailies;
  TakeInfo t;
  t.assetID = "x";
  t.setupCode = "9Z";
  dailies.takes["x"] = t;
  Breakdown withOther = b;
  // The extra shot goes into a copy, so "b" keeps its two shots for the checks at the end. The
  // take's setup code matches only this shot, which is why the line names 3A and 5B but not 9Z.
  withOther.shots.push_back(shot("z", "9Z"));
  BreakdownPage::Values missing = BreakdownPage::Values::make(withOther, script, dailies);
  BL::Context shooting{true, 1, std::nullopt, nullptr};
  EXPECT_EQ(BL::editorSays(withOther, missing, shooting),
            "3A, 5B didn\u2019t come in. Choose what to do with each: make it, pick it up on the next shoot, or do "
            "without.");

  // The newest run comes last. The failed one is passed over, so the line is the summary of the
  // last run that finished.
  std::vector<EditorRun> runs = {run(EditorJob::breakdown, EditorRunState::done, "First pass."),
                                 run(EditorJob::breakdown, EditorRunState::done, "Second pass."),
                                 run(EditorJob::breakdown, EditorRunState::failed, "Broke.")};
  // The context holds the address of the list, so the list must outlive it, and the change made to
  // it below is seen without building a new context.
  BL::Context after{false, 0, std::nullopt, &runs};
  EXPECT_EQ(BL::editorSays(b, v, after), "Second pass.");
  runs[1].summary.reset();
  // The last finished run now has no summary. The search does not go back to "First pass.", so the
  // editor says nothing.
  EXPECT_EQ(BL::editorSays(b, v, after), std::nullopt);
  EXPECT_EQ(BL::editorSays(b, v, none), std::nullopt);
}

TEST(BreakdownList, ScriptOrderAndGroupCounts) {
  Breakdown b;
  // Stored in an order unlike the script's. "two" lists r7 before r2, and "late" names only a row
  // that the script lacks.
  b.shots = {shot("late", "1A", ShotSource::shoot, {"gone"}), shot("two", "2A", ShotSource::shoot, {"r7", "r2"}),
             shot("ten", "10A", ShotSource::shoot, {"r2"}), shot("first", "5C", ShotSource::shoot, {"r1"})};
  AVScript script;
  for (int i = 1; i <= 7; ++i) {
    AVRow r;
    r.id = "r" + std::to_string(i);
    script.rows.push_back(r);
  }
  BreakdownPage::Values v = BreakdownPage::Values::make(b, script, Dailies{});
  std::vector<std::string> order;
  for (const auto& s : BL::inScriptOrder(b, v)) order.push_back(s.id);
  // "two" follows "ten" although it is stored earlier and also plays under r2, as its first listed
  // row is r7. A shot with no row in the script goes last.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "ten", "two", "late"}));
  EXPECT_EQ(BL::groupCount({}, v, false), "0 shots");
  EXPECT_EQ(BL::groupCount({b.shots[0]}, v, false), "1 shot");
  // With the flag set the count becomes those that are in out of the total. The dailies are empty,
  // so it is 0 of 4.
  EXPECT_EQ(BL::groupCount(b.shots, v, true), "0 of 4");
  EXPECT_EQ(BL::groupCount({}, v, true), "0 of 0");
}

TEST(BreakdownList, CaptionsAndStatusChips) {
  Dailies dailies;
  for (auto [id, code, circled] : {std::tuple{"t1", "12A-1", false}, {"t2", "12A-2", true}, {"t3", "12A-3", true}}) {
    TakeInfo t;
    t.assetID = id;
    t.code = code;
    t.circled = circled;
    dailies.takes[id] = t;
  }
  Breakdown draft;
  Breakdown ok;
  ok.okAt = 1;
  BreakdownShot sound = shot("s", "4A", ShotSource::sound);
  sound.size = ShotSize::close;
  sound.move = ShotMove::still;
  BreakdownShot make = shot("m", "6A", ShotSource::make);
  BreakdownShot made = make;
  made.estimate = 9.999;
  BreakdownShot plain = shot("p", "1A");
  BreakdownShot have = shot("h", "2A", ShotSource::have);
  // Coverage holds take ids only. The caption looks up codes and circles in the dailies, where t2
  // is the first circled take.
  const ShotCoverage three = ShotCoverage::gotTakes({"t1", "t2", "t3"});
  struct Row {
    const char* name;
    // A reference, so both breakdowns must outlive the table. They differ only in okAt.
    const Breakdown& breakdown;
    BreakdownShot shot;
    ShotCoverage coverage;
    std::string caption;
  };
  // Takes are captioned only after the OK: the same three takes give an empty caption in the
  // draft. A plain shot to shoot does not mention its source, and an uncircled take adds no code
  // to the count.
  const Row rows[] = {
      {"sound, close, still", draft, sound, ShotCoverage::planned(), "Sound only \u00B7 Close \u00B7 Camera still"},
      {"nothing to say", draft, plain, ShotCoverage::planned(), ""},
      {"made, free", draft, make, ShotCoverage::toMake(), "Made in Korvessan \u00B7 free"},
      {"made, priced", draft, made, ShotCoverage::toMake(), "Made shot \u00B7 about $10.00"},
      {"needs footage", draft, have, ShotCoverage::needsFootage(), "Not added yet"},
      {"takes, the first circled", ok, plain, three, "3 takes \u00B7 12A-2 circled"},
      {"takes before the OK", draft, plain, three, ""},
      {"one take", ok, plain, ShotCoverage::gotTakes({"t1"}), "1 take"},
      {"no takes", ok, plain, ShotCoverage::gotTakes({}), "0 takes"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(BL::caption(r.breakdown, r.shot, r.coverage, dailies), r.caption);
  }
  // The first circled take has no code: nothing added, though a later one has.
  dailies.takes["t2"].code.reset();
  EXPECT_EQ(BL::caption(ok, plain, three, dailies), "3 takes");

  BreakdownShot pickup = plain, without = plain, toMake = plain;
  pickup.missing = MissingChoice::pickup;
  without.missing = MissingChoice::without;
  toMake.missing = MissingChoice::make;
  struct Status {
    const char* name;
    BreakdownShot shot;
    ShotCoverage coverage;
    bool footage;
    BL::Chip chip;
  };
  // Without footage, a shot with takes still shows its source, "Shoot". One that is already had
  // reads "Have it" either way. A missing shot shows the choice made for it, and "Missing" only
  // while there is none. Needing footage outranks the source, so even a sound shot reads "Add
  // footage".
  const Status chips[] = {
      {"got, shooting", plain, three, true, {"Got it", "ok", "checkmark"}},
      {"have it, shooting", have, three, true, {"Have it", "ok", "checkmark"}},
      {"got, not shooting", plain, three, false, {"Shoot", "plain", ""}},
      {"have it, not shooting", have, three, false, {"Have it", "ok", "checkmark"}},
      {"planned", sound, ShotCoverage::planned(), false, {"Sound", "plain", ""}},
      {"missing to make", toMake, ShotCoverage::missing(), true, {"Make", "agent", ""}},
      {"missing to pick up", pickup, ShotCoverage::missing(), true, {"Pick up", "plain", ""}},
      {"missing without", without, ShotCoverage::missing(), true, {"Without", "label", ""}},
      {"missing, undecided", plain, ShotCoverage::missing(), true, {"Missing", "bad", "exclamationmark.triangle"}},
      {"needs footage", sound, ShotCoverage::needsFootage(), false, {"Add footage", "plain", ""}},
      {"to make", make, ShotCoverage::toMake(), false, {"Make", "agent", ""}},
  };
  for (const Status& s : chips) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(BL::status(s.shot, s.coverage, s.footage), s.chip);
  }

  Breakdown second;
  second.pass = 2;
  BreakdownShot fresh = plain;
  fresh.pass = 2;
  BreakdownShot old = plain;
  old.pass = 1;
  BreakdownShot added = plain;
  added.addedAfterOK = true;
  // A shot is marked when it belongs to the current later pass: pass 2 in a breakdown at pass 2,
  // but not pass 1.
  EXPECT_TRUE(BL::marked(second, fresh));
  EXPECT_FALSE(BL::marked(second, old));
  // A shot added after the OK is marked whatever the pass.
  EXPECT_TRUE(BL::marked(Breakdown{}, added));
  Breakdown firstPass;
  firstPass.pass = 1;
  old.pass = 1;
  // In the first pass every shot is new, so matching pass numbers mark nothing.
  EXPECT_FALSE(BL::marked(firstPass, old));
}

// Drawn by the real executable and read through its item tree: the group
// heads take their sizes from the list's width class, and the question chip
// carries its help.
TEST(BreakdownScenes, GroupHeadsTakeTheirWidthClassesSizesAndTheQuestionChipItsHelp) {
  korvessan::testing::SnapshotRun run;
  const auto tree = run.folder / "74-breakdown-draft.json";
  const auto png = run.folder / "74-breakdown-draft.png";
  // The picture's path goes in as an argument and the item tree's path through the environment.
  // One run writes both.
  auto result =
      run.app({"--snapshot", "74-breakdown-draft", png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  // A failed run ends the test here, with its error output, before a tree that may not exist is
  // read.
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue drawn = json::parse(korvessan::testing::readText(tree));
  // The list's width less its two side paddings inside it is the content's:
  // narrow below 1240, medium below 1440, else wide.
  const double content = korvessan::testing::named(drawn, "breakdownList")["width"].get<double>() - 64;
  // A list 1303 wide leaves 1239 and takes step 0, 1304 leaves 1240 and takes step 1, and 1504
  // leaves 1440 and takes step 2. Working from the drawn width keeps the test independent of the
  // window's size.
  const int step = content < 1240 ? 0 : content < 1440 ? 1 : 2;
  const double nameSize[] = {13, 14, 15}, needsSize[] = {12.5, 13.5, 13.5};
  EXPECT_DOUBLE_EQ(korvessan::testing::named(drawn, "groupName")["fontPixels"].get<double>(), nameSize[step])
      << content;
  EXPECT_DOUBLE_EQ(korvessan::testing::named(drawn, "groupNeeds")["fontPixels"].get<double>(), needsSize[step])
      << content;
  EXPECT_EQ(korvessan::testing::named(drawn, "questionChip").value("help", ""),
            "Go to the first shot the editor is asking about");
}

}  // namespace
