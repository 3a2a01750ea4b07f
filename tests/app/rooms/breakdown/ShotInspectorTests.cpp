// The selected shot's inspector: the sections it shows, what its drafts
// commit, the missing-shot choices, the make detail and the rows the shot
// plays under.
#include "app/rooms/breakdown/ShotInspector.hpp"

#include "app/rooms/breakdown/PlaysAt.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
namespace SI = ShotInspector;

namespace {

// The id "shot-1" is the one the notes test looks for, and the source is the only thing most tests
// vary.
BreakdownShot shot(ShotSource source = ShotSource::shoot) {
  BreakdownShot s;
  s.id = "shot-1";
  s.code = "2D";
  s.setupID = "s2";
  s.source = source;
  return s;
}

TEST(ShotInspector, NilIfBlankTrimsSpacesAndTabsOnly) {
  EXPECT_EQ(SI::nilIfBlank(""), std::nullopt);
  EXPECT_EQ(SI::nilIfBlank(" \t "), std::nullopt);
  // Trimming only decides whether the text is blank. Text that is not blank comes back with its
  // spaces.
  EXPECT_EQ(SI::nilIfBlank("  a "), "  a ");
  EXPECT_EQ(SI::nilIfBlank("\n\n"), "\n\n") << "line breaks are text here";
}

TEST(ShotInspector, ThePictureLabelJoinsSizeAndMove) {
  struct Row {
    std::optional<ShotSize> size;
    std::optional<ShotMove> move;
    std::optional<std::string> label;
  };
  // The separator appears only when both parts are there, and with neither the result is empty and
  // not a blank string.
  const Row rows[] = {{ShotSize::close, ShotMove::pan, "Close \u00B7 Turns side to side"},
                      {ShotSize::medium, ShotMove::push, "Medium \u00B7 Moves in"},
                      {ShotSize::close, std::nullopt, "Close"},
                      {std::nullopt, ShotMove::track, "Moves alongside"},
                      {std::nullopt, std::nullopt, std::nullopt}};
  for (const Row& r : rows) {
    BreakdownShot s = shot();
    s.size = r.size;
    s.move = r.move;
    SCOPED_TRACE(r.label.value_or("none"));
    EXPECT_EQ(SI::pictureLabel(s), r.label);
  }
}

TEST(ShotInspector, ThePictureAreaAndItsLineFollowSourceAndCoverage) {
  struct Row {
    const char* name;
    ShotSource source;
    ShotCoverage coverage;
    bool okd;
    bool drop;
    std::optional<std::string> line;
  };
  // Shared by four rows: shots to shoot, make or record from the screen all have a drawing until a
  // take arrives.
  const std::string drawn = "Drawn by the editor. The take takes its place when it comes in.";
  // Takes come before the source: once any are in, the line counts them, whatever the source.
  // Without takes, a shot that is already had gets the drop zone and no line, and a sound shot
  // gets neither, as there is no picture to draw. The OK does not change the line for a take.
  const Row rows[] = {
      {"have, no takes", ShotSource::have, ShotCoverage::needsFootage(), false, true, std::nullopt},
      {"have, got", ShotSource::have, ShotCoverage::gotTakes({"a1"}), true, false,
       "1 take. Circle a different one in Dailies."},
      {"shoot, planned", ShotSource::shoot, ShotCoverage::planned(), false, false, drawn},
      {"shoot, missing", ShotSource::shoot, ShotCoverage::missing(), true, false, drawn},
      {"make, to make", ShotSource::make, ShotCoverage::toMake(), true, false, drawn},
      {"screen, planned", ShotSource::screen, ShotCoverage::planned(), false, false, drawn},
      {"sound, planned", ShotSource::sound, ShotCoverage::planned(), true, false, std::nullopt},
      {"three takes", ShotSource::shoot, ShotCoverage::gotTakes({"a", "b", "c"}), true, false,
       "3 takes. Circle the one you want in Dailies."},
      {"a take before the OK", ShotSource::shoot, ShotCoverage::gotTakes({"a"}), false, false,
       "1 take. Circle a different one in Dailies."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BreakdownShot s = shot(r.source);
    EXPECT_EQ(SI::showsDropZone(s, r.coverage), r.drop);
    EXPECT_EQ(SI::takesLine(s, r.coverage, r.okd), r.line);
  }
}

TEST(ShotInspector, TheHeaderChipIsMissingWhileUndecidedAndGotItOnceOKd) {
  struct Row {
    const char* name;
    ShotCoverage coverage;
    std::optional<MissingChoice> decided;
    bool okd;
    std::optional<SI::Chip> chip;
  };
  // The chip for takes waits for the OK, unlike the line under the picture. A missing shot loses
  // its chip as soon as any choice is made.
  const Row rows[] = {
      {"missing, undecided", ShotCoverage::missing(), std::nullopt, true, SI::Chip{"Missing", "bad", ""}},
      {"missing, decided", ShotCoverage::missing(), MissingChoice::pickup, true, std::nullopt},
      {"got, OK'd", ShotCoverage::gotTakes({"a"}), std::nullopt, true, SI::Chip{"Got it", "ok", "checkmark"}},
      {"got, before the OK", ShotCoverage::gotTakes({"a"}), std::nullopt, false, std::nullopt},
      {"planned", ShotCoverage::planned(), std::nullopt, true, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BreakdownShot s = shot();
    s.missing = r.decided;
    // The optional chip is compared whole, so its text, style and symbol must all match, or there
    // must be no chip.
    EXPECT_EQ(SI::statusChip(s, r.coverage, r.okd), r.chip);
  }
}

TEST(ShotInspector, TheHowFieldAndSourceSegmentsFollowTheSource) {
  EXPECT_EQ(SI::howField(ShotSource::shoot),
            (SI::HowField{"How to shoot it", "Where the camera goes, and how long to record"}));
  for (ShotSource s : {ShotSource::screen, ShotSource::sound})
    EXPECT_EQ(SI::howField(s), (SI::HowField{"How to record it", "What to record, and how long"}));
  // Shots to make or already had record nothing, so they get no such field.
  EXPECT_EQ(SI::howField(ShotSource::make), std::nullopt);
  EXPECT_EQ(SI::howField(ShotSource::have), std::nullopt);

  const std::vector<ShotSource> four = {ShotSource::shoot, ShotSource::screen, ShotSource::make, ShotSource::have};
  EXPECT_EQ(SI::sourceOptions(ShotSource::have), four);
  std::vector<ShotSource> five = four;
  // Sound is offered only to a shot that is already sound. Otherwise its current source would be
  // missing from the choices.
  five.insert(five.begin(), ShotSource::sound);
  EXPECT_EQ(SI::sourceOptions(ShotSource::sound), five) << "sound is kept, and first";
}

TEST(ShotInspector, DraftsCommitOnlyWhatDiffersFromTheStoredText) {
  struct Row {
    const char* draft;
    // Both columns hold what would be written, and an empty optional means that nothing is.
    std::optional<std::string> what;
    std::optional<std::string> how;
  };
  // Stored: what "A desk", how none.
  const Row rows[] = {
      {"  \n ", std::nullopt, std::nullopt},  // blank what is never written; blank how equals none
      {"  A desk \n", std::nullopt, "A desk"},
      {"A desk, at night", "A desk, at night", "A desk, at night"},
      {"", std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.draft);
    EXPECT_EQ(SI::commitWhat(r.draft, "A desk"), r.what);
    EXPECT_EQ(SI::commitHow(r.draft, std::nullopt), r.how);
  }
  // An empty string differs here from an empty optional: the first overwrites "Tripod" with
  // nothing, the second leaves it alone.
  EXPECT_EQ(SI::commitHow(" ", std::string("Tripod")), "") << "clearing the how writes it empty";
  EXPECT_EQ(SI::commitHow("Tripod ", std::string("Tripod")), std::nullopt);
}

TEST(ShotInspector, TheComposerAddsOnlyANoteWithWordsInIt) {
  EXPECT_FALSE(SI::canAdd(" \t "));
  EXPECT_FALSE(SI::canAdd(""));
  // Line breaks count as blank here, although nilIfBlank keeps them as text.
  EXPECT_FALSE(SI::canAdd("\n \n")) << "it would be stored as an empty note";
  EXPECT_TRUE(SI::canAdd(" x\n"));
  EXPECT_EQ(SI::composerLead(3), "Note 3 on");
}

TEST(ShotInspector, MissingChoicesAndTheMakeDetailCarryTheEstimate) {
  struct Row {
    std::optional<double> estimate;
    std::string makeIt;
    std::string plan;
    std::optional<std::string> cost;
  };
  // No estimate means free, with no cost line at all. Amounts follow the list's rule: 250 prints
  // without cents, 4.5 as $4.50, and 9.999 rounds to $10.00.
  const Row rows[] = {
      {std::nullopt, "The editor makes it in Korvessan, for free.", "A graphic Korvessan draws. Free.", std::nullopt},
      {4.5, "The editor makes it. About $4.50, and asks first if it\u2019s more.", "The editor plans how to make it.",
       "About $4.50 to make"},
      {250, "The editor makes it. About $250, and asks first if it\u2019s more.", "The editor plans how to make it.",
       "About $250 to make"},
      {9.999, "The editor makes it. About $10.00, and asks first if it\u2019s more.",
       "The editor plans how to make it.", "About $10.00 to make"},
  };
  for (const Row& r : rows) {
    // The -1 only labels the row without an estimate in a failure message.
    SCOPED_TRACE(r.estimate.value_or(-1));
    const auto choices = SI::missingChoices(r.estimate);
    // Stops the test before the three indexed reads if a choice is missing. The order is checked
    // too, and only the first choice depends on the estimate.
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0], (SI::Choice{MissingChoice::make, "Make it", r.makeIt}));
    EXPECT_EQ(choices[1],
              (SI::Choice{MissingChoice::pickup, "Pick it up", "It goes on the pickup list for your next shoot."}));
    EXPECT_EQ(choices[2],
              (SI::Choice{MissingChoice::without, "Do without it", "The shots around it play over its moment."}));
    BreakdownShot s = shot(ShotSource::make);
    s.estimate = r.estimate;
    EXPECT_EQ(SI::makeDetail(s), (SI::MakeDetail{r.plan, r.cost}));
    // A stored plan replaces both stock texts, the free one and the priced one.
    s.makePlan = "Type on black";
    EXPECT_EQ(SI::makeDetail(s).plan, "Type on black") << "a plan shows whatever the estimate";
  }
  EXPECT_EQ(SI::missingQuestion("2D"), "No take came in for 2D. What should happen?");
}

TEST(ShotInspector, ASecondClickOnTheMarkedChoiceTakesItBack) {
  // The current choice comes first and the clicked one second. Clicking the same choice again
  // clears it, and clicking another replaces it without clearing first.
  EXPECT_EQ(SI::decide(std::nullopt, MissingChoice::pickup), MissingChoice::pickup);
  EXPECT_EQ(SI::decide(MissingChoice::pickup, MissingChoice::pickup), std::nullopt);
  EXPECT_EQ(SI::decide(MissingChoice::pickup, MissingChoice::without), MissingChoice::without);
}

TEST(ShotInspector, NotesAreThoseOnTheShotAndNotDropped) {
  auto note = [](std::string id, std::optional<std::vector<std::string>> shots, PrepNoteState state) {
    PrepNote n;
    n.id = std::move(id);
    n.shotIDs = std::move(shots);
    n.state = state;
    return n;
  };
  Breakdown b;
  // "n1" and "n5" are on shot-1. "n2" is dropped, "n3" is on another shot and "n4" names no shots
  // at all. "n5" shows that a shot may come anywhere in the list and that a turned over note still
  // counts.
  b.notes = {note("n1", std::vector<std::string>{"shot-1"}, PrepNoteState::written),
             note("n2", std::vector<std::string>{"shot-1"}, PrepNoteState::dropped),
             note("n3", std::vector<std::string>{"shot-2"}, PrepNoteState::written),
             note("n4", std::nullopt, PrepNoteState::written),
             note("n5", std::vector<std::string>{"shot-2", "shot-1"}, PrepNoteState::turnedOver)};
  std::vector<std::string> ids;
  for (const PrepNote& n : SI::notes(b, "shot-1")) ids.push_back(n.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"n1", "n5"}));
  EXPECT_EQ(SI::notes(b, "shot-2").size(), 2u) << "a note on several shots is on each";
}

TEST(ShotInspector, PlaysUnderShowsAtMostTheFirstFourNumberedRows) {
  // Speaker and story are optional because a card's head and text fall back on them when the row's
  // own text is empty.
  auto row = [](std::string id, double seconds, HeardKind kind, std::string text,
                std::optional<std::string> speaker = std::nullopt, std::optional<std::string> story = std::nullopt) {
    AVRow r;
    r.id = std::move(id);
    r.seconds = seconds;
    r.sound.kind = kind;
    r.sound.text = std::move(text);
    r.sound.speaker = std::move(speaker);
    r.story = std::move(story);
    return r;
  };
  AVScript script;
  // The first four rows each take another path to a head and a text: spoken words, a speaker
  // without words, a story line and silence. The last two exist to pass the limit of four.
  script.rows = {row("r1", 5, HeardKind::voice, "The town sleeps."),
                 row("r2", 4, HeardKind::onCamera, "", std::string("Mara")),
                 row("r3", 3, HeardKind::music, "", std::nullopt,
                     std::string("Beat 3 \u00B7 The lake \u00B7 0:05\u20130:12. She waits.")),
                 row("r4", 2, HeardKind::silence, ""),
                 row("r5", 2, HeardKind::effect, "Rain"),
                 row("r6", 2, HeardKind::effect, "Thunder")};
  std::unordered_map<std::string, int64_t> numbers;
  // Rows are numbered from 1, so number n stands for the row at index n - 1.
  for (std::size_t i = 0; i < script.rows.size(); ++i) numbers[script.rows[i].id] = static_cast<int64_t>(i + 1);
  PlaysAt plays(script);

  BreakdownShot s = shot();
  s.rowIDs = {"r1", "r2", "r3", "r4", "r5", "r6"};
  auto cards = SI::playsUnder(s, numbers, script, plays);
  ASSERT_EQ(cards.size(), 4u);
  // The time comes from the same lookup the cards use, so this checks how the head is put together
  // and not the time itself.
  EXPECT_EQ(cards[0], (SI::Card{"r1", "VOICE-OVER \u00B7 " + plays.times({"r1"}), "The town sleeps."}));
  EXPECT_EQ(cards[1], (SI::Card{"r2", "MARA \u00B7 " + plays.times({"r2"}), "On camera"}));
  // The story "Beat 3 · The lake · 0:05–0:12. She waits." gives its middle part, in capitals, as
  // the head, and the sentence after the times as the text.
  EXPECT_EQ(cards[2], (SI::Card{"r3", "THE LAKE \u00B7 " + plays.times({"r3"}), "She waits."}));
  EXPECT_EQ(cards[3], (SI::Card{"r4", "SILENCE \u00B7 " + plays.times({"r4"}), "Silence"}));
  // The expected heads would match even if the lookup gave no time, so this makes sure that there
  // is one.
  EXPECT_FALSE(cards[0].head.ends_with(" \u00B7 ")) << "the row has a time";

  // An id the page did not number is skipped, and the fifth is never read.
  numbers.erase("r2");
  cards = SI::playsUnder(s, numbers, script, plays);
  // The limit covers the first four ids and not the first four cards. Without r2 the rest are r1,
  // r3 and r4, and r5 does not move up to fill the gap.
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[1].rowID, "r3");
  // A number outside the script (map and script out of step) shows no card.
  numbers["r1"] = 40;
  // The script has six rows, so 40 points past its end and r1 drops out too, which leaves r3 and
  // r4.
  EXPECT_EQ(SI::playsUnder(s, numbers, script, plays).size(), 2u);
  s.rowIDs.clear();
  EXPECT_TRUE(SI::playsUnder(s, numbers, script, plays).empty());
}

}  // namespace
