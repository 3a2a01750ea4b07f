/*
 * Checks the pieces an edit result is made of: its texts and rounding, its JSON form, and the
 * mapping of times through a splice. The texts are compared character by character, including the
 * sign and the kind of minus. Coding is tested by writing a result and reading it back, with
 * optional keys left out and required ones refused when missing. Splice turns times before a
 * change into times after it, and back again.
 */
#include "core/edit/EditResult.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;

namespace {
const std::string kMinus = "\u2212";
}

TEST(EditResultText, DeltaTextRoundsToTenthsWithTypographicMinus) {
  // The sign follows the rounded value, so 0.04 and −0.04 both lose it. 0.25 is an exact tie and
  // goes to the even digit, 0.2, while 0.05 is stored slightly above its tie and goes up to 0.1.
  struct Case {
    double d;
    std::string text;
  } cases[] = {{0.04, "0 s"},    {-0.04, "0 s"},
               {NAN, "0 s"},     {0.05, "+0.1 s"},
               {3, "+3.0 s"},    {-2.46, kMinus + "2.5 s"},
               {0.25, "+0.2 s"}, {-120.04, kMinus + "120.0 s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(deltaText(c.d), c.text);
  }
}

TEST(EditResultText, DbTextWritesShortestFormWithSign) {
  // Negative zero gets no sign, and very small or large values switch to an exponent.
  struct Case {
    double x;
    std::string text;
  } cases[] = {{0, "0 dB"},
               {-0.0, "0 dB"},
               {NAN, "nan dB"},
               {-6, kMinus + "6 dB"},
               {1.5, "+1.5 dB"},
               {0.000012, "+1.2e-05 dB"},
               {2500000, "+2.5e+06 dB"},
               {-3.25, kMinus + "3.25 dB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(dbText(c.x), c.text);
  }
}

TEST(EditResultText, MillisecondRoundingTakesHalvesAwayFromZero) {
  EXPECT_EQ(roundedToMillisecond(10.0004), 10.0);
  EXPECT_EQ(roundedToMillisecond(12.0006), 12.001);
  // 0.0625 is exact in binary, so 62.5 ms is a true tie: it becomes 63, and −63 below zero.
  EXPECT_EQ(roundedToMillisecond(0.0625), 0.063);
  EXPECT_EQ(roundedToMillisecond(-0.0625), -0.063);
}

TEST(EditResultCoding, OptionalListsAreLeftOutButBatchWarningsAlwaysWritten) {
  OperationResult op;
  op.op = "trim";
  op.summary = "Trimmed";
  op.deltaText = "0 s";
  EditResult result;
  result.sequenceID = "sequence-1";
  result.summary = "Tighten";
  result.operations = {op};
  JSONValue j = encode(result);
  EXPECT_FALSE(j["operations"][0].contains("clipIDs"));
  EXPECT_FALSE(j["operations"][0].contains("warnings"));
  EXPECT_FALSE(j["operations"][0].contains("effectID"));
  ASSERT_TRUE(j.contains("warnings"));
  EXPECT_TRUE(j["warnings"].is_array());
  EXPECT_FALSE(j.contains("createdAt"));
  EXPECT_FALSE(j.contains("byDirector"));
  EXPECT_EQ(decode<EditResult>(j), result);
}

TEST(EditResultCoding, StoredResultReadsBackEqualAndRequiredKeysAreRequired) {
  EditResult result;
  result.committed = true;
  result.editRevision = 8;
  result.baseEditRevision = 7;
  result.sequenceID = "sequence-1";
  result.summary = "Cut";
  result.notes = {3, 5};
  result.oldLength = 10;
  result.newLength = 12.001;
  result.delta = 2;
  EditChange change;
  change.newRange = SecondsRange(1, 2.5);
  change.old = SecondsRange(1, 3);
  change.tracks = {"V1", "A1"};
  change.scenes = {4};
  // Filled by position, so reordering the fields of OperationResult changes what these values
  // mean.
  OperationResult op{0,        "removeRange", {3},          false,     "Cut", -0.5, kMinus + "0.5 s",
                     {change}, "fx-1",        {{"clip-1"}}, {{"Look"}}};
  result.operations = {op};
  result.warnings = {"Look"};
  result.createdAt = 1700000000.5;
  result.byDirector = true;
  std::string text = encodeText(result);
  // newRange is written under the key new, with its own keys in alphabetical order.
  EXPECT_NE(text.find("\"new\":{\"end\":2.5,\"start\":1}"), std::string::npos) << text;
  EXPECT_EQ(decodeText<EditResult>(text), result);

  // Half a second's difference in createdAt is enough to make two results unequal.
  EditResult later = result;
  later.createdAt = 1700000001;
  EXPECT_NE(later, result);

  JSONValue noCreatedAt = encode(result);
  noCreatedAt.erase("createdAt");
  EXPECT_FALSE(decode<EditResult>(noCreatedAt).createdAt);
  for (const char* key : {"warnings", "operations", "committed"}) {
    SCOPED_TRACE(key);
    JSONValue j = encode(result);
    j.erase(key);
    EXPECT_THROW(decode<EditResult>(j), KorvessanError);
  }
  JSONValue noUnasked = encode(result);
  noUnasked["operations"][0].erase("unasked");
  EXPECT_THROW(decode<EditResult>(noUnasked), KorvessanError);
}

TEST(Splice, MapsForwardAndBackThroughTheCut) {
  // The values are the place, the length taken out and the length put in. Times inside the removed
  // 10–12 fall onto 10, and 15 becomes 15 − 2 = 13.
  Splice cut{10, 2, 0};
  EXPECT_EQ(cut.forward(9), 9);
  EXPECT_EQ(cut.forward(11), 10);
  EXPECT_EQ(cut.forward(12), 10);
  EXPECT_EQ(cut.forward(15), 13);
  EXPECT_EQ(cut.back(10), 10);
  EXPECT_EQ(cut.back(13), 15);
  // A time right at the gap's start stays put; 6 moves to 9. Going back, 7 lies inside the new 5–8
  // and falls to 5, while 9 gives 9 − 3 = 6.
  Splice gap{5, 0, 3};
  EXPECT_EQ(gap.forward(5), 5);
  EXPECT_EQ(gap.forward(6), 9);
  EXPECT_EQ(gap.back(7), 5);
  EXPECT_EQ(gap.back(9), 6);
}
