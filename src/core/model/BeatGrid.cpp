/*
 * Answers questions about a song's beat from stored beat times and the bar indexes that point into
 * them. Bar lookups go through barStart(), which turns a bar number from 1 into an index and gives
 * nothing when that index names no beat; seconds() also reads `bars` itself to find a beat within
 * a bar. barSeconds() builds on the median gap of tempo(), so a bar's length is an estimate while
 * bar starts are the stored times. line() and compact() round for reading.
 */
#include "core/model/BeatGrid.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

constexpr double tolerance = 0.000001;

// Halves away from zero, to `places` decimals.
double rounded(double value, double scale) {
  // `scale` is ten to the number of decimals kept: with 1000, 1.23456 becomes 1235 / 1000 = 1.235.
  return std::round(value * scale) / scale;
}

// A bar or beat number as an address gives it: whole, from 1, below a million.
std::optional<int64_t> addressNumber(const JSONValue& address, const char* key) {
  const JSONValue& value = json::member(address, key);
  if (value.is_null()) return std::nullopt;
  auto number = value.is_number() ? json::asDouble(value) : std::nullopt;
  // The finite check and the upper bound also keep the cast to an integer in range.
  if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number < 1 || *number >= 1e6)
    throw KorvessanError("bad_argument", fmt::format("{} is a whole number from 1.", key));
  return static_cast<int64_t>(*number);
}

}  // namespace

double BeatGrid::tempo() const {
  if (beats.size() < 2) return 0;
  std::vector<double> gaps;
  gaps.reserve(beats.size() - 1);
  for (size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  // The median shrugs off a missed beat: beats at 0, 0.5, 1 and 2 have gaps 0.5, 0.5 and 1, which
  // gives 0.5 and 120 beats a minute, where the mean would give 90.
  double gap = gaps[gaps.size() / 2];
  return gap > 0 ? 60 / gap : 0;
}

double BeatGrid::barSeconds() const {
  double t = tempo();
  return t > 0 ? 60 / t * static_cast<double>(beatsPerBar) : 0;
}

std::optional<double> BeatGrid::barStart(int64_t bar) const {
  if (bar < 1 || bar > barCount()) return std::nullopt;
  int64_t index = bars[static_cast<size_t>(bar - 1)];
  if (index < 0 || index >= static_cast<int64_t>(beats.size())) return std::nullopt;
  return beats[static_cast<size_t>(index)];
}

std::vector<double> BeatGrid::barStarts() const {
  std::vector<double> starts;
  starts.reserve(bars.size());
  // Once a bar is left out, a start's position in the result no longer tells its bar number;
  // callers that need the number have to ask barStart() bar by bar.
  for (int64_t bar = 1; bar <= barCount(); ++bar)
    if (auto start = barStart(bar)) starts.push_back(*start);
  return starts;
}

std::optional<double> BeatGrid::beat(int64_t number) const {
  if (number < 1 || number > static_cast<int64_t>(beats.size())) return std::nullopt;
  return beats[static_cast<size_t>(number - 1)];
}

std::optional<int64_t> BeatGrid::bar(double at) const {
  auto first = barStart(1);
  if (bars.empty() || (first && at < *first - tolerance)) return std::nullopt;
  // Searching from the last bar down, the first one that has started is the one playing. A time
  // past the last beat therefore still belongs to the last bar.
  for (int64_t bar = barCount(); bar >= 1; --bar) {
    auto start = barStart(bar);
    if (start && *start <= at + tolerance) return bar;
  }
  return std::nullopt;
}

std::optional<double> BeatGrid::seconds(const JSONValue& address, const std::string& song) const {
  if (!address.is_object() || (!address.contains("bar") && !address.contains("beat"))) return std::nullopt;
  auto barNumber = addressNumber(address, "bar");
  auto beatNumber = addressNumber(address, "beat");
  const auto beatCount = static_cast<int64_t>(beats.size());
  // A beat without a bar counts through the whole song. An address whose members are both null
  // also lands here, as beat 0, and is refused.
  if (!barNumber) {
    int64_t number = beatNumber.value_or(0);
    if (auto time = beat(number)) return time;
    throw KorvessanError("bad_argument", fmt::format("{} has {} beats; there’s no beat {}.", song, beatCount, number));
  }
  if (*barNumber > barCount())
    throw KorvessanError("bad_argument",
                         fmt::format("{} has {} bars; there’s no bar {}.", song, barCount(), *barNumber));
  int64_t first = bars[static_cast<size_t>(*barNumber - 1)];
  if (!beatNumber) {
    if (auto start = barStart(*barNumber)) return start;
    throw KorvessanError("bad_argument", fmt::format("{} ends before beat 1 of bar {}.", song, *barNumber));
  }
  // The meter sets this limit, so a beat number can't reach into the next bar.
  if (*beatNumber > beatsPerBar)
    throw KorvessanError("bad_argument", fmt::format("A bar of {} has {} beats; beat {} of a bar isn’t one.", song,
                                                     beatsPerBar, *beatNumber));
  // `first` is 0-based and the beat number starts from 1: in a bar that begins at index 8, beat 3
  // is index 8 + 3 - 1 = 10. The check below catches a last bar that is cut short.
  int64_t index = first + *beatNumber - 1;
  if (first < 0 || index >= beatCount)
    throw KorvessanError("bad_argument",
                         fmt::format("{} ends before beat {} of bar {}.", song, *beatNumber, *barNumber));
  return beats[static_cast<size_t>(index)];
}

std::string BeatGrid::clock(double seconds) {
  // Rounding has to come before the split into minutes: 59.97 becomes 60.0 and shows as "1:00.0",
  // where rounding afterwards would show "0:60.0". Infinite and NaN times show as zero.
  double t = rounded(std::max(seconds, 0.0), 10);
  if (!std::isfinite(t)) t = 0;
  auto minutes = static_cast<int64_t>(t / 60);
  return fmt::format("{}:{:04.1f}", minutes, std::fmod(t, 60.0));
}

std::string BeatGrid::line() const {
  std::string text = fmt::format("{} beats a bar, a bar about every {:.2f} s from {:.2f} s ({} bars)", beatsPerBar,
                                 barSeconds(), barStart(1).value_or(0), barCount());
  if (!changes.empty()) {
    text += "; it moves on at ";
    bool first = true;
    for (int64_t change : changes) {
      auto start = barStart(change);
      if (!start) continue;
      // A flag rather than the loop position decides on the comma, since bars without a start are
      // skipped.
      if (!first) text += ", ";
      first = false;
      text += fmt::format("bar {} ({})", change, clock(*start));
    }
  }
  return text + ".";
}

JSONValue BeatGrid::compact(bool withBeats) const {
  JSONValue out = JSONValue::object();
  out["tempo"] = rounded(tempo(), 10);
  out["beatsPerBar"] = beatsPerBar;
  out["firstBeat"] = beats.empty() ? JSONValue() : JSONValue(rounded(beats.front(), 1000));
  JSONValue starts = JSONValue::array();
  for (double start : barStarts()) starts.push_back(rounded(start, 1000));
  out["bars"] = std::move(starts);
  JSONValue moves = JSONValue::array();
  // Each entry carries its bar number, so leaving one out doesn't shift the meaning of the others.
  for (int64_t change : changes)
    if (auto start = barStart(change)) moves.push_back(JSONValue{{"bar", change}, {"at", rounded(*start, 1000)}});
  out["changes"] = std::move(moves);
  if (withBeats) {
    JSONValue all = JSONValue::array();
    for (double b : beats) all.push_back(rounded(b, 1000));
    out["beats"] = std::move(all);
  }
  if (heardOn) out["heardOn"] = *heardOn;
  return out;
}

// Unlike compact(), this writes the stored members themselves: times unrounded and bars as 0-based
// indexes.
void toJSON(JSONValue& out, const BeatGrid& grid) {
  out = JSONValue::object();
  put(out, "beats", grid.beats);
  put(out, "bars", grid.bars);
  put(out, "beatsPerBar", grid.beatsPerBar);
  put(out, "changes", grid.changes);
  put(out, "heardOn", grid.heardOn);
}

void fromJSON(const JsonIn& in, BeatGrid& grid) {
  in.req("beats", grid.beats);
  in.req("bars", grid.bars);
  in.req("beatsPerBar", grid.beatsPerBar);
  in.req("changes", grid.changes);
  in.opt("heardOn", grid.heardOn);
}

void feed(HashFeed& h, const BeatGrid& grid) {
  h(grid.beats, grid.bars, grid.beatsPerBar, grid.changes, grid.heardOn);
}

}  // namespace korvessan
