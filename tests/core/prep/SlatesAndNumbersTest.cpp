/*
 * Checks how slates are read from spoken words and from file names, and how shots are given their
 * codes. The numbering tests build a Breakdown by hand, let prep::number sort and code it against
 * the script's rows, and then look shots up by id. Where codes have moved, prep::keepNumbers takes
 * the map of old codes and rewrites the mentions in the shots' texts, returning a message for each
 * one it can't settle. That map has to be taken before renumbering, since number overwrites the
 * codes.
 */
#include "core/prep/ShotNumbering.hpp"
#include "core/prep/Slates.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

std::vector<std::string> split(const std::string& words) {
  std::vector<std::string> out;
  size_t start = 0;
  // Runs of spaces give no empty words, and start moves past the end after the last one, which
  // also ends the loop for empty input.
  while (start <= words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    if (end > start) out.push_back(words.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Makes rows "row-1" to "row-N" in that order; the shots name these ids, and the order decides
// their numbering.
AVScript rows(int count) {
  AVScript s;
  for (int i = 1; i <= count; ++i) s.rows.push_back(AVRow::make("row-" + std::to_string(i), std::nullopt, {}, {}));
  return s;
}

// An empty code marks a shot that has not been numbered yet.
BreakdownShot shot(std::string id, std::string setup, std::vector<std::string> rowIDs, std::string code = "") {
  BreakdownShot s;
  s.id = std::move(id);
  s.setupID = std::move(setup);
  s.rowIDs = std::move(rowIDs);
  s.code = std::move(code);
  return s;
}

}  // namespace

TEST(Slates, SpokenSlates) {
  struct Case {
    std::string words;
    std::optional<Slate::Mark> mark;
  };
  // A mark needs a scene number, a letter and a word for the take; the take's own number may be
  // absent. Tens and units are added when they are separate words, so "twenty three" is 23 but
  // "twenty-three" is not read. In the large cases 9223372036854775800 + 8 would pass the 64-bit
  // maximum, which ends in 807, while + 5 still fits.
  for (const Case& c : {
           Case{"Scene 12 Bravo take 3", Slate::Mark{"12B", 3}},
           Case{"2C, take one.", Slate::Mark{"2C", 1}},
           Case{"twenty three alpha take two", Slate::Mark{"23A", 2}},
           Case{"twenty-three alpha take two", std::nullopt},
           Case{"twelve alpha take three", Slate::Mark{"12A", 3}},
           Case{"12 A take", Slate::Mark{"12A", std::nullopt}},
           Case{"12 A", std::nullopt},
           Case{"12 A take again", Slate::Mark{"12A", std::nullopt}},
           Case{"4 b t12", Slate::Mark{"4B", 12}},
           Case{"4 b tk12", std::nullopt},
           Case{"0 a take 1", std::nullopt},
           Case{"1234a take 1", std::nullopt},
           Case{"100 5 c take 2", Slate::Mark{"105C", 2}},
           Case{"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen 2 c "
                "take",
                std::nullopt},
           // A tens value too large to take its units stays as it is.
           Case{"9223372036854775800 8 c take 1", Slate::Mark{"8C", 1}},
           Case{"9223372036854775800 5 c take 1", Slate::Mark{"9223372036854775805C", 1}},
       }) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(Slate::spoken(split(c.words)), c.mark);
  }
}

TEST(Slates, FileNameSlates) {
  struct Case {
    const char* name;
    std::optional<Slate::Mark> mark;
  };
  // The name has to begin with the number, and a second letter straight after the first spoils the
  // match. Takes are read as numbers of up to three digits, so "04" is 4 and "T1234" gives 123,
  // while the scene keeps its leading zero.
  for (const Case& c : {
           Case{"12A.mov", Slate::Mark{"12A", std::nullopt}},
           Case{"12a_t3.mov", Slate::Mark{"12A", 3}},
           Case{"12-b-take-04.mov", Slate::Mark{"12B", 4}},
           Case{"12A_T1234.mov", Slate::Mark{"12A", 123}},
           Case{"12AB.mov", std::nullopt},
           Case{"Scene12A.mov", std::nullopt},
           Case{"A012_C003.mov", std::nullopt},
           Case{"012a.mov", Slate::Mark{"012A", std::nullopt}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Slate::fileName(c.name), c.mark);
  }
}

TEST(ShotNumbering, Letters) {
  EXPECT_EQ(prep::letter(0), "A");
  EXPECT_EQ(prep::letter(25), "Z");
  // Past Z the letter stays and a count from 1 is added: index 26 is "Z1".
  EXPECT_EQ(prep::letter(26), "Z1");
  EXPECT_EQ(prep::letter(27), "Z2");
}

TEST(ShotNumbering, TheIllustration) {
  AVScript script = rows(4);
  Breakdown b;
  b.setups = {{"setup-screen", 7, "Screen", std::nullopt, true}, {"setup-cam", 9, "Kitchen"}};
  b.shots = {shot("s4", "setup-cam", {"row-4"}), shot("s2", "setup-cam", {"row-2"}),
             shot("sc", "setup-screen", {"row-1"})};
  // The old numbers 7 and 9 are replaced. The screen setup comes after the camera one although its
  // shot is on row-1, and within a setup the shots follow their rows, not the list.
  prep::number(b, script);
  EXPECT_EQ(b.setups[0].id, "setup-cam");
  EXPECT_EQ(b.setups[0].number, 1);
  EXPECT_EQ(b.shot("s2")->code, "1A");
  EXPECT_EQ(b.shot("s4")->code, "1B");
  EXPECT_EQ(b.shot("sc")->code, "2A");

  // Holds each shot's code by id, so that an old mention can be traced to the shot it meant.
  std::map<std::string, std::string> before;
  for (const auto& s : b.shots) before.emplace(s.id, s.code);
  b.shot("s4")->how = "Match 1A, then 1B";
  b.shot("sc")->makePlan = "Cut from 1A; 9Q";
  b.shots.push_back(shot("s1", "setup-cam", {"row-1"}));
  prep::number(b, script);
  EXPECT_EQ(b.shot("s1")->code, "1A");
  EXPECT_EQ(b.shot("s2")->code, "1B");
  EXPECT_EQ(b.shot("s4")->code, "1C");
  // Mentions are replaced in one pass: 1A becomes 1B and the old 1B becomes 1C, without the new 1B
  // being moved on again. 9Q was never a shot's code, so it stays in the text and is reported.
  std::vector<std::string> toFix = prep::keepNumbers(b, before);
  EXPECT_EQ(b.shot("s4")->how, "Match 1B, then 1C");
  EXPECT_EQ(b.shot("sc")->makePlan, "Cut from 1B; 9Q");
  EXPECT_EQ(toFix, (std::vector<std::string>{"2A’s plan names 9Q, but no shot has that number."}));
}

TEST(ShotNumbering, MentionsThatAreNoCodesAndGoneShots) {
  Breakdown b;
  // Sizes, decimals, clock times, prices and four-digit numbers look like codes but are neither
  // changed nor reported.
  b.setups = {{"setup-1", 1, "Room", std::string("Shot in 4K at 720P, 2X, 3D, 1.5A, 10:30A, $2C, 1234A; see 1A")}};
  b.shots = {shot("a", "setup-1", {}, "1A")};
  EXPECT_TRUE(prep::keepNumbers(b, {{"a", "1A"}}).empty());
  std::string needs = *b.setups[0].needs;

  b.shots[0].what = "After 1B";
  b.shots[0].why = "Before 1B";
  // Both texts name the missing shot, yet one message covers them.
  std::vector<std::string> toFix = prep::keepNumbers(b, {{"a", "1A"}, {"gone", "1B"}});
  EXPECT_EQ(toFix, (std::vector<std::string>{"1A names 1B: that shot was taken out."}));
  EXPECT_EQ(*b.setups[0].needs, needs);

  // The code is now in use again, by a shot with another id. The mention still meant the old one,
  // so the message changes instead of the text being taken as right.
  b.shots.push_back(shot("b", "setup-1", {}, "1B"));
  toFix = prep::keepNumbers(b, {{"a", "1A"}, {"gone", "1B"}});
  EXPECT_EQ(toFix, (std::vector<std::string>{"1A names 1B: that shot was taken out, and 1B is another shot now."}));
}

TEST(ShotNumbering, AfterTheOKCodesStayAndGapsFill) {
  Breakdown b;
  // Once this is set, existing codes are kept, even the 7Q that doesn't fit setup 2. The new shot
  // takes the first free letter, C, between 2B and 2D.
  b.okAt = 1;
  b.setups = {{"setup-2", 2, "Hall"}};
  b.shots = {shot("a", "setup-2", {}, "2A"), shot("b", "setup-2", {}, "2B"), shot("d", "setup-2", {}, "2D"),
             shot("x", "setup-2", {}, "7Q"), shot("new", "setup-2", {}),     shot("lost", "setup-gone", {})};
  prep::number(b, AVScript());
  EXPECT_EQ(b.shot("new")->code, "2C");
  EXPECT_EQ(b.shot("x")->code, "7Q");
  // With no setup to take a number from, the shot gets no code.
  EXPECT_EQ(b.shot("lost")->code, "");
  EXPECT_EQ(b.shots.front().id, "lost");  // a missing setup counts as 0
}

TEST(ShotNumbering, LongSetupsAndSetupsWithoutRows) {
  AVScript script = rows(30);
  Breakdown b;
  b.setups = {{"none-1", 1, "A"}, {"screen", 2, "S", std::nullopt, true}, {"none-2", 3, "B"}, {"cam", 4, "C"}};
  for (int i = 1; i <= 28; ++i) b.shots.push_back(shot("s" + std::to_string(i), "cam", {"row-" + std::to_string(i)}));
  // The script ends at row-30, so this shot counts as having no row, like free-2.
  b.shots.push_back(shot("free-1", "none-1", {"row-99"}));
  b.shots.push_back(shot("free-2", "none-2", {}));
  b.shots.push_back(shot("sc", "screen", {"row-1"}));
  prep::number(b, script);
  std::vector<std::string> order;
  for (const auto& s : b.setups) order.push_back(s.id);
  // Camera setups with rows come first, then those without in the order they had, and the screen
  // setup last even though it uses row-1.
  EXPECT_EQ(order, (std::vector<std::string>{"cam", "none-1", "none-2", "screen"}));
  EXPECT_EQ(b.shot("s9")->code, "1I");
  EXPECT_EQ(b.shot("s26")->code, "1Z");
  EXPECT_EQ(b.shot("s27")->code, "1Z1");
  // The shots themselves are sorted into numbering order, so the position in the list matches the
  // letter's index.
  EXPECT_EQ(b.shots[25].code, "1Z");
  EXPECT_EQ(b.shots[26].code, "1Z1");
}
