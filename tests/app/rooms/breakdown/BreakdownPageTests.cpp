// The breakdown room's derived values: its three states, the lookups the rows
// share, the first selection, the list's width class and the nav.
#include "app/rooms/breakdown/BreakdownPage.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
namespace BP = BreakdownPage;

namespace {

// Unlike the list tests' helper, the setup is given here, because grouping by setup is what these
// tests check.
BreakdownShot shot(std::string id, std::string code, std::string setup) {
  BreakdownShot s;
  s.id = std::move(id);
  s.code = std::move(code);
  s.setupID = std::move(setup);
  return s;
}

// Filled by position, so the empty fourth value must stay between the name and the no-camera flag.
BreakdownSetup setup(std::string id, int64_t number, std::string name, std::optional<bool> noCamera = std::nullopt) {
  return {std::move(id), number, std::move(name), std::nullopt, noCamera};
}

// Awkward on purpose: setups out of order, two of them numbered 2, one without shots, codes that
// differ only in case, a 10 that sorts before 2 as plain text, and a shot whose setup is not
// listed.
Breakdown sample() {
  Breakdown b;
  b.setups = {setup("s3", 3, "Whiteboard"), setup("s1", 1, "Narration", true), setup("s2", 2, "Desk at night"),
              setup("s2b", 2, "Desk again")};
  b.shots = {shot("a", "10A", "s2"), shot("b", "2B", "s2"), shot("c", "2A", "s2"),
             shot("d", "2a", "s2"),  shot("e", "3A", "s3"), shot("f", "9Z", "nowhere")};
  return b;
}

TEST(BreakdownPage, TheListsWidthClassFromTheMeasuredColumn) {
  // The limits apply to the width less 64 of padding: 1304 leaves 1240, the first medium width,
  // and 1504 leaves 1440, the first wide one. A width of 0 must still give a class.
  const std::pair<double, PageWidth> cases[] = {
      {0, PageWidth::narrow},      {40, PageWidth::narrow}, {1303, PageWidth::narrow}, {1304, PageWidth::medium},
      {1503.9, PageWidth::medium}, {1504, PageWidth::wide}, {2000, PageWidth::wide}};
  for (auto [available, expected] : cases) {
    SCOPED_TRACE(available);
    EXPECT_EQ(BP::widthClass(available), expected);
  }
}

TEST(BreakdownPage, EmptyWaitingOrThePage) {
  Breakdown none;
  Breakdown one;
  one.shots = {shot("a", "1A", "s1")};
  using Shows = BP::RoomState::Shows;
  EXPECT_EQ(BP::roomState(std::nullopt, false).shows, Shows::empty);
  EXPECT_EQ(BP::roomState(std::nullopt, false).title, "No breakdown yet");
  EXPECT_EQ(BP::roomState(none, false).message, "OK the script and the editor breaks it down into shots by setup.");
  // An empty breakdown waits only while a run is going. Without a run it is treated like no
  // breakdown at all.
  EXPECT_EQ(BP::roomState(none, true).shows, Shows::waiting);
  EXPECT_EQ(BP::roomState(none, true).title, "Breaking down the script");
  // The first shot shows the page, the run still going or not.
  EXPECT_EQ(BP::roomState(one, true).shows, Shows::page);
  EXPECT_EQ(BP::roomState(one, false).shows, Shows::page);
}

TEST(BreakdownPage, ValuesEveryRowLooksUp) {
  AVScript script;
  // "r1" comes twice. It keeps number 1, but the repeat still takes place 3, so "r3" is number 4.
  for (const char* id : {"r1", "r2", "r1", "r3"}) {
    AVRow row;
    row.id = id;
    row.seconds = 2;
    script.rows.push_back(row);
  }
  BP::Values v = BP::Values::make(sample(), script, Dailies{});
  EXPECT_EQ(v.rowNumber.at("r1"), 1);  // its first place
  EXPECT_EQ(v.rowNumber.at("r3"), 4);
  std::vector<std::string> codes;
  for (const auto& s : v.shotsIn.at("s2")) codes.push_back(s.code);
  // Codes sort by number and then letter, ignoring case. "2A" and "2a" are equal that way and keep
  // their stored order.
  EXPECT_EQ(codes, (std::vector<std::string>{"2A", "2a", "2B", "10A"}));
  ASSERT_TRUE(v.shotsIn.count("nowhere"));
  // An id without a shot gets planned coverage, so callers need not check first.
  EXPECT_EQ(v.coverageOf("not-a-shot"), ShotCoverage::planned());

  BP::Values bare = BP::Values::make(sample(), std::nullopt, Dailies{});
  EXPECT_TRUE(bare.rowNumber.empty());
  EXPECT_EQ(bare.plays.times({"r1"}), "");

  std::vector<int64_t> numbers;
  std::vector<std::string> names;
  for (const auto& s : BP::setups(sample())) {
    numbers.push_back(s.number);
    names.push_back(s.name);
  }
  // The two setups numbered 2 keep their stored order, which puts "Desk at night" ahead of "Desk
  // again".
  EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 2, 3}));
  EXPECT_EQ(names[1], "Desk at night");
}

TEST(BreakdownPage, TheFirstSelection) {
  Breakdown b = sample();
  EXPECT_EQ(BP::initialSelection(b, std::nullopt), "a");
  // An open question outranks the first stored shot, so the selection moves from "a" to "e".
  b.shots[4].question = PrepQuestion{};
  EXPECT_EQ(BP::initialSelection(b, std::nullopt), "e");
  // A requested code wins over the open question and matches in any case. An unknown code falls
  // back to the question, and once that is answered to the first shot.
  EXPECT_EQ(BP::initialSelection(b, std::string("2b")), "b");
  EXPECT_EQ(BP::initialSelection(b, std::string("7Q")), "e");
  b.shots[4].question->answeredAt = 10;
  EXPECT_EQ(BP::initialSelection(b, std::string("7Q")), "a");
  EXPECT_EQ(BP::initialSelection(Breakdown{}, std::nullopt), std::nullopt);
}

TEST(BreakdownPage, TheNavByWhetherTheBreakdownIsOKdAndFootageIsIn) {
  Breakdown b = sample();
  Dailies dailies;
  TakeInfo take;
  take.assetID = "take-1";
  take.setupCode = "2b";
  dailies.takes["take-1"] = take;
  // Made once and reused below, since the OK, the footage flag and the pickups are read from the
  // other arguments.
  BP::Values v = BP::Values::make(b, std::nullopt, dailies);

  BP::Nav draft = BP::nav(b, v, true, std::string("c"));
  ASSERT_EQ(draft.toShoot.size(), 3u);
  EXPECT_EQ(draft.toShoot[0].title, "2  Desk at night");
  // The draft shows the plain number of shots although one take is in. "1 of 4" needs both the OK
  // and footage.
  EXPECT_EQ(draft.toShoot[0].count, "4");
  EXPECT_TRUE(draft.toShoot[0].on);
  EXPECT_EQ(draft.toShoot[1].count, "0");
  EXPECT_FALSE(draft.toShoot[1].on);
  ASSERT_EQ(draft.noCamera.size(), 1u);
  EXPECT_EQ(draft.noCamera[0].title, "1  Narration");
  EXPECT_FALSE(draft.nextShoot);
  EXPECT_FALSE(draft.print);
  EXPECT_EQ(draft.help, "Grouped by place and light, so you set each one up once.");

  b.okAt = 100;
  BP::Nav bare = BP::nav(b, v, false, std::nullopt);
  EXPECT_EQ(bare.toShoot[0].count, "4");
  EXPECT_FALSE(bare.nextShoot);
  EXPECT_TRUE(bare.print);
  EXPECT_EQ(bare.help, "Shot numbers are your slates. Say \u201C2C, take one\u201D at the head of each take.");

  // The selected id matches no shot, so no setup is highlighted.
  BP::Nav shooting = BP::nav(b, v, true, std::string("gone"));
  EXPECT_EQ(shooting.toShoot[0].count, "1 of 4");
  EXPECT_EQ(shooting.toShoot[2].count, "0 of 1");
  EXPECT_FALSE(shooting.toShoot[0].on);
  EXPECT_TRUE(shooting.nextShoot);
  EXPECT_EQ(shooting.pickups, 0);
  EXPECT_EQ(shooting.help, "Bring footage after each day of shooting. Each shot fills in as its takes arrive.");
}

TEST(BreakdownPage, NavClicks) {
  Breakdown b = sample();
  BP::Values v = BP::Values::make(b, std::nullopt, Dailies{});
  BP::Move toSetup = BP::chooseSetup(v, "s2", BreakdownOrder::script, std::string("e"));
  EXPECT_EQ(toSetup.order, BreakdownOrder::setup);
  EXPECT_EQ(toSetup.selected, "c");  // 2A, the first by code
  EXPECT_EQ(toSetup.jump, "s2");
  // A setup without shots still switches the order, but there is nothing to select or jump to, so
  // the selection stays.
  BP::Move empty = BP::chooseSetup(v, "s2b", BreakdownOrder::script, std::string("e"));
  EXPECT_EQ(empty.order, BreakdownOrder::setup);
  EXPECT_EQ(empty.selected, "e");
  EXPECT_EQ(empty.jump, std::nullopt);

  BP::Move none = BP::choosePickups(b, BreakdownOrder::script, std::string("e"));
  EXPECT_EQ(none.selected, "e");
  EXPECT_EQ(none.jump, std::nullopt);
  b.shots[3].missing = MissingChoice::pickup;
  b.shots[1].missing = MissingChoice::pickup;
  // Unlike choosing a setup, this keeps the current order and jumps to a shot's id. "b" is stored
  // before "d", so it is chosen although it was marked second.
  BP::Move pickups = BP::choosePickups(b, BreakdownOrder::script, std::string("e"));
  EXPECT_EQ(pickups.order, BreakdownOrder::script);
  EXPECT_EQ(pickups.selected, "b");  // stored order
  EXPECT_EQ(pickups.jump, "b");
  EXPECT_EQ(BP::nav(b, v, true, std::nullopt).pickups, 2);
}

}  // namespace
