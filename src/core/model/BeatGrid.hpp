#pragma once

// What the program knows of a song's beat: when each beat falls, which beats
// begin bars, the meter, the bars where the song moves on and what the beats
// were heard on. A plain value kept in a library item's measurement; nothing
// here hears music. Bars and beats are numbered from 1 wherever the editor
// sees them; only `bars` holds 0-based indexes into `beats`.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct BeatGrid {
  std::vector<double> beats;  // seconds from the start of the file, ascending
  std::vector<int64_t> bars;  // each bar's first beat, as an index into `beats`
  int64_t beatsPerBar = 4;
  std::vector<int64_t> changes;  // bar numbers (from 1) where the song moves on
  std::optional<std::string> heardOn;

  // Beats a minute from the median gap (the upper middle one); 0 when it
  // can't be told.
  double tempo() const;
  // One bar's length at that tempo; 0 without a tempo.
  double barSeconds() const;
  int64_t barCount() const { return static_cast<int64_t>(bars.size()); }
  // Each bar's start; a bar whose index names no beat is left out.
  std::vector<double> barStarts() const;
  std::optional<double> barStart(int64_t bar) const;
  std::optional<double> beat(int64_t number) const;
  // The bar (from 1) that plays at a time; none before the first bar.
  std::optional<int64_t> bar(double at) const;
  // The time of {bar, beat}; none when the value is no address. Refuses
  // ("bad_argument") numbers that aren't whole from 1, and addresses the
  // song doesn't have, naming `song`.
  std::optional<double> seconds(const JSONValue& address, const std::string& song) const;
  // "4 beats a bar, a bar about every 2.00 s from 0.52 s (64 bars); it moves on at bar 9 (0:16.5)."
  std::string line() const;
  // "1:23.4": minutes and seconds to a tenth.
  static std::string clock(double seconds);
  // {tempo, beatsPerBar, firstBeat, bars, changes[, beats][, heardOn]}, times to thousandths.
  JSONValue compact(bool withBeats) const;

  bool operator==(const BeatGrid&) const = default;
};

void toJSON(JSONValue& out, const BeatGrid& grid);
void fromJSON(const JsonIn& in, BeatGrid& grid);
void feed(HashFeed& h, const BeatGrid& grid);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::BeatGrid);
