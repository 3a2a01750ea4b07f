// A song's beat grid: its tempo, the bar playing at a time, bar-and-beat
// addresses with every refusal, its one-line text, its compact form and JSON.

#include "core/model/BeatGrid.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// A beat every half second from 0.5 s, four to a bar.
BeatGrid steady(int beats, std::vector<int64_t> changes = {}) {
  BeatGrid grid;
  for (int i = 0; i < beats; ++i) grid.beats.push_back(0.5 + 0.5 * i);
  // Bars hold indexes into beats, not seconds: ten beats give bars 0, 4 and 8, and the last bar
  // may be short.
  for (int i = 0; i < beats; i += 4) grid.bars.push_back(i);
  grid.beatsPerBar = 4;
  grid.changes = std::move(changes);
  return grid;
}

std::string refusal(const BeatGrid& grid, const char* address) {
  // Gives the refusal's message, or "(answered)" when nothing was thrown, so a case that wrongly
  // succeeds fails with readable text.
  try {
    grid.seconds(JSONValue::parse(address), "Night Drive");
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
    return e.message();
  }
  return "(answered)";
}

TEST(BeatGrid, TheTempoComesFromTheUpperMedianGap) {
  // Tempo is 60 over the median gap, taking the larger of the middle two when the count is even:
  // gaps 0.4 and 0.6 give 60 / 0.6 = 100. Fewer than two beats, or a gap of zero, gives 0 instead
  // of a division by zero.
  struct Case {
    std::vector<double> beats;
    double tempo;
  } cases[] = {
      {{0.5, 1.0, 1.5, 2.1}, 120}, {{0, 0.4, 1.0, 1.5}, 120}, {{0, 0.4, 1.0}, 100}, {{3}, 0}, {{}, 0}, {{1, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.beats));
    BeatGrid grid;
    grid.beats = c.beats;
    EXPECT_NEAR(grid.tempo(), c.tempo, 1e-9);
  }
  // A single bar has no next bar to measure against, so its length is 0 and the line still prints.
  BeatGrid one;
  one.beats = {1};
  one.bars = {0};
  EXPECT_EQ(one.barSeconds(), 0);
  EXPECT_EQ(one.line(), "4 beats a bar, a bar about every 0.00 s from 1.00 s (1 bars).");
}

TEST(BeatGrid, TheBarAtATimeAllowsAMicrosecond) {
  BeatGrid grid;
  grid.beats = {1.0, 2.0, 3.0, 4.0, 5.0};
  // Bars start at 1, 3 and 5 s. A time half a microsecond early already belongs to the next bar,
  // 0.99 lies before the first, and the last bar has no end, so 100 is in bar 3.
  grid.bars = {0, 2, 4};
  struct Case {
    double at;
    std::optional<int64_t> bar;
  } cases[] = {{0.9999995, 1}, {0.99, std::nullopt}, {2.9999995, 2}, {100, 3}, {3.5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(grid.bar(c.at), c.bar);
  }
  EXPECT_EQ(BeatGrid().bar(5), std::nullopt);
}

TEST(BeatGrid, AddressesBecomeSecondsOrAPlainRefusal) {
  BeatGrid grid = steady(10);  // bars at beats 0, 4, 8; the last bar has two beats
  // Bars and beats count from 1. Bar 2 starts at beat index 4, 0.5 + 4 × 0.5 = 2.5 s, and its
  // third beat is index 6, 3.5 s. Without a bar, the beat counts from the start of the song.
  EXPECT_EQ(grid.seconds(JSONValue::parse(R"({"bar": 2})"), "x"), 2.5);
  EXPECT_EQ(grid.seconds(JSONValue::parse(R"({"bar": 2, "beat": 3})"), "x"), 3.5);
  EXPECT_EQ(grid.seconds(JSONValue::parse(R"({"beat": 5})"), "x"), 2.5);
  // An address naming neither bar nor beat gives nullopt, not a refusal.
  EXPECT_EQ(grid.seconds(JSONValue::parse(R"({"clip": "x"})"), "x"), std::nullopt);
  EXPECT_EQ(grid.seconds(JSONValue::parse("12"), "x"), std::nullopt);
  EXPECT_EQ(grid.seconds(JSONValue::object(), "x"), std::nullopt);

  // The bar is checked before the beat, so two bad values complain about the bar. Null keys still
  // count as an address, read as beat 0. Bar 3 starts at index 8, so its beat 3 would be index 10,
  // past the last index, 9.
  struct Case {
    const char* address;
    const char* message;
  } cases[] = {
      {R"({"bar": 2.5})", "bar is a whole number from 1."},
      {R"({"bar": 0})", "bar is a whole number from 1."},
      {R"({"bar": 1000000})", "bar is a whole number from 1."},
      {R"({"bar": "2", "beat": "x"})", "bar is a whole number from 1."},
      {R"({"beat": "3"})", "beat is a whole number from 1."},
      {R"({"beat": [1]})", "beat is a whole number from 1."},
      {R"({"bar": null, "beat": null})", "Night Drive has 10 beats; there’s no beat 0."},
      {R"({"beat": 11})", "Night Drive has 10 beats; there’s no beat 11."},
      {R"({"bar": 4})", "Night Drive has 3 bars; there’s no bar 4."},
      {R"({"bar": 1, "beat": 5})", "A bar of Night Drive has 4 beats; beat 5 of a bar isn’t one."},
      {R"({"bar": 3, "beat": 3})", "Night Drive ends before beat 3 of bar 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(refusal(grid, c.address), c.message);
  }
}

TEST(BeatGrid, TheLineAndTheClockRoundAsTheyShow) {
  BeatGrid grid;
  for (int i = 0; i < 256; ++i) grid.beats.push_back(0.52 + 0.5 * i);
  for (int i = 0; i < 256; i += 4) grid.bars.push_back(i);
  // Bar 9 starts at beat index 32, 0.52 + 16 = 16.52 s, shown as 0:16.5.
  grid.changes = {9, 25};
  EXPECT_EQ(grid.line(),
            "4 beats a bar, a bar about every 2.00 s from 0.52 s (64 bars); it moves on at bar 9 (0:16.5), bar 25 "
            "(0:48.5).");
  // There are 64 bars, so a change at bar 200 is left out of the line.
  grid.changes = {9, 200};
  EXPECT_EQ(grid.line(),
            "4 beats a bar, a bar about every 2.00 s from 0.52 s (64 bars); it moves on at bar 9 (0:16.5).");
  grid.changes = {};
  EXPECT_EQ(grid.line(), "4 beats a bar, a bar about every 2.00 s from 0.52 s (64 bars).");

  // Rounding to tenths comes before the split into minutes, or 59.96 would show as 0:60.0. Minutes
  // run past 59 without hours, and negative times show as zero.
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{5.04, "0:05.0"}, {83.36, "1:23.4"}, {59.96, "1:00.0"}, {3725, "62:05.0"}, {-3, "0:00.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(BeatGrid::clock(c.seconds), c.text);
  }
}

TEST(BeatGrid, TheCompactFormRoundsOnlyWhatItShows) {
  // Nine beats make three bars, so the change at bar 7 has no time to show and is dropped.
  BeatGrid grid = steady(9, {2, 7});
  grid.beats[0] = 0.50049;
  grid.heardOn = "Drums";
  EXPECT_EQ(grid.compact(false), JSONValue::parse(R"({"tempo": 120, "beatsPerBar": 4, "firstBeat": 0.5,
      "bars": [0.5, 2.5, 4.5], "changes": [{"bar": 2, "at": 2.5}], "heardOn": "Drums"})"));
  EXPECT_EQ(grid.compact(true)["beats"].size(), 9u);
  EXPECT_EQ(grid.beats[0], 0.50049);  // the grid itself is never rounded
  BeatGrid empty;
  EXPECT_TRUE(empty.compact(false)["firstBeat"].is_null());
  EXPECT_FALSE(empty.compact(false).contains("heardOn"));
}

TEST(BeatGrid, JSONNeedsItsFourKeys) {
  BeatGrid grid = steady(8, {2});
  EXPECT_EQ(decode<BeatGrid>(encode(grid)), grid);
  EXPECT_FALSE(encode(grid).contains("heardOn"));
  for (const char* key : {"beats", "bars", "beatsPerBar", "changes"}) {
    SCOPED_TRACE(key);
    // Each pass starts from a fresh encoding, so exactly one key is missing at a time.
    JSONValue broken = encode(grid);
    broken.erase(key);
    EXPECT_THROW(decode<BeatGrid>(broken), KorvessanError);
  }
  JSONValue withNull = encode(grid);
  // A null heardOn reads the same as an absent one, and unknown keys are ignored.
  withNull["heardOn"] = nullptr;
  withNull["extra"] = 1;
  EXPECT_EQ(decode<BeatGrid>(withNull), grid);
}

}  // namespace
}  // namespace korvessan
