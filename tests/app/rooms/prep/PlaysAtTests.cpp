// Where a shot plays: the rows' name and script times, read from an index
// built once from the script.
#include "app/rooms/breakdown/PlaysAt.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// The defaults give a voice row with no words and no story. Story is optional because a row
// without one and a row with a blank one are named differently.
AVRow row(std::string id, double seconds, std::string words = "", std::optional<std::string> story = std::nullopt,
          HeardKind kind = HeardKind::voice) {
  AVRow r;
  r.id = std::move(id);
  r.seconds = seconds;
  r.sound.kind = kind;
  r.sound.text = std::move(words);
  r.story = std::move(story);
  return r;
}

// Builds a full beat text around the title. A name must keep the title alone: beat("A") gives
// "Beat 1 · A · 0:00–0:05. She waits." and the row is named "A".
std::string beat(const std::string& title) {
  return "Beat 1 · " + title + " · 0:00–0:05. She waits.";
}

AVScript script(std::vector<AVRow> rows) {
  AVScript s;
  s.rows = std::move(rows);
  return s;
}

// Starts are running sums of the lengths: 0, 4.5, 9.5, 16.5, 24.5, 34.9 and 34.9, with the end at
// 37.9. Rounded, they read 0:00, 0:05, 0:10, 0:17, 0:25, 0:35, 0:35 and 0:38, from which the
// expected texts are made.
TEST(PlaysAt, TimesMergeRowsNextToEachOtherInTheScript) {
  // Places 0 … 6; place 5 takes no time.
  PlaysAt plays(
      script({row("r0", 4.5), row("r1", 5), row("r2", 7), row("r3", 8), row("r4", 10.4), row("r5", 0), row("r6", 3)}));
  struct Case {
    std::vector<std::string> ids;
    std::string times;
  };
  // Unknown ids are passed over, and ids out of order give the same text as sorted ones. Spans
  // join when the next place is exactly one higher, so r2, r3 and r4 become one span while r2 and
  // r4 stay two.
  const Case cases[] = {
      {{}, ""},
      {{"gone", "also-gone"}, ""},
      {{"r0"}, "0:00–0:05"},  // 4.5 s rounds away from zero
      {{"r2", "r3", "r4"}, "0:10–0:35"},
      {{"r2", "r4"}, "0:10–0:17 and 0:25–0:35"},
      {{"r1", "r3", "r6"}, "0:05–0:10, 0:17–0:25 and 0:35–0:38"},
      {{"r6", "r1", "r3"}, "0:05–0:10, 0:17–0:25 and 0:35–0:38"},
      // Adjacent by place, not by time: the empty row between still splits.
      {{"r4", "r6"}, "0:25–0:35 and 0:35–0:38"},
      // The same row twice opens a second span.
      {{"r1", "r1"}, "0:05–0:10 and 0:05–0:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ids));
    EXPECT_EQ(plays.times(c.ids), c.times);
  }
}

TEST(PlaysAt, AnHourOnTheEndSwitchesToHoursAndALaterDuplicateWins) {
  // Row b runs from 3590 to 3610 seconds. Each end is written by itself, so the start keeps
  // minutes and seconds while the end gains an hour. The first a is no longer found by id, yet its
  // 3590 seconds still push the later rows back.
  PlaysAt plays(script({row("a", 3590), row("b", 20), row("a", 1)}));
  EXPECT_EQ(plays.times({"b"}), "59:50–1:00:10");
  // The lines below read through this pointer, so a missing row has to stop the test here.
  ASSERT_NE(plays.find("a"), nullptr);
  EXPECT_EQ(plays.find("a")->index, 2u);
  EXPECT_EQ(plays.find("a")->start, 3610);
  EXPECT_EQ(plays.times({"a"}), "1:00:10–1:00:11");
}

TEST(PlaysAt, NamesFromBeatsWordsOrTheKindOfSound) {
  struct Case {
    const char* name;
    std::vector<AVRow> rows;
    std::vector<std::string> ids;
    std::optional<std::string> expected;
  };
  // Rows are taken in script order, and neighbours with equal names count once. Two names are
  // joined by a comma, three or more give the first and last: A B B C becomes "A to C", and A B A
  // becomes "A to A" because its equal names are not neighbours. A first row without a story names
  // the shot by its sound alone. A story that is present but blank adds nothing and does not fall
  // back to the row's words.
  const Case cases[] = {
      {"no known id", {row("x", 1, "Hi")}, {"y"}, std::nullopt},
      {"a voice-over line between quotes",
       {row("v", 1, "  She waits. "), row("s", 1, "", beat("B"))},
       {"v", "s"},
       "\u201C  She waits. \u201D"},
      {"an empty voice-over", {row("v", 1, " \t"), row("s", 1, "", beat("B"))}, {"v", "s"}, "Voice-over"},
      {"music", {row("m", 1, "", std::nullopt, HeardKind::music)}, {"m"}, "Music"},
      {"line breaks are not blank", {row("n", 1, "\n")}, {"n"}, "\u201C\n\u201D"},
      {"A B B C",
       {row("1", 1, "", beat("A")), row("2", 1, "", beat("B")), row("3", 1, "", beat("B")), row("4", 1, "", beat("C"))},
       {"1", "2", "3", "4"},
       "A to C"},
      {"A B", {row("1", 1, "", beat("A")), row("2", 1, "", beat("B"))}, {"1", "2"}, "A, B"},
      {"A B A",
       {row("1", 1, "", beat("A")), row("2", 1, "", beat("B")), row("3", 1, "", beat("A"))},
       {"3", "1", "2"},
       "A to A"},
      {"A A", {row("1", 1, "", beat("A")), row("2", 1, "", beat("A"))}, {"1", "2"}, "A"},
      {"repeats equal once composed",
       {row("1", 1, "", beat("Caf\u00E9")), row("2", 1, "", beat("Cafe\u0301"))},
       {"1", "2"},
       "Caf\u00E9"},
      {"a beat then a line",
       {row("1", 1, "", beat("A")), row("2", 1, "On we go", std::nullopt)},
       {"1", "2"},
       "A, \u201COn we go\u201D"},
      {"a blank beat adds nothing", {row("1", 1, "", beat("A")), row("2", 1, "Words", "  ")}, {"1", "2"}, "A"},
      {"every beat blank", {row("1", 1, "Words", " "), row("2", 1, "", "\t")}, {"1", "2"}, std::nullopt},
      {"a beat without a title is named by its body",
       {row("1", 1, "", "The lamp goes out.")},
       {"1"},
       "The lamp goes out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaysAt(script(c.rows)).name(c.ids), c.expected);
  }
}

}  // namespace
