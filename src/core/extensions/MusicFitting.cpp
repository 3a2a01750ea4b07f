/*
 * Finds a way to play a song so that it lasts a wanted length, then describes the result as
 * pieces, fades and text. Planner holds the work of one call: derive turns the material into bar
 * data, table prices the joins, search offers combinations to consider, which has settle trim them
 * and keeps the cheapest in best, and build writes out the winner. The bar counts must be checked
 * by measured before derive runs, since the later steps index bars and levels without checks.
 * build needs best to be set.
 */
#include "core/extensions/MusicFitting.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvessan {

// The crossfade isn't subtracted. For a plan made here the sum is the wanted length, within
// rounding.
double MusicPlan::length() const {
  double total = 0;
  for (const SecondsRange& p : pieces) total += p.end - p.start;
  return total;
}

void toJSON(JSONValue& out, const MusicPlan& v) {
  out = JSONValue::object();
  put(out, "pieces", v.pieces);
  put(out, "crossfade", v.crossfade);
  put(out, "fadeIn", v.fadeIn);
  put(out, "fadeOut", v.fadeOut);
  put(out, "said", v.said);
  put(out, "joins", v.joins);
  put(out, "warnings", v.warnings);
}

void fromJSON(const JsonIn& in, MusicPlan& v) {
  in.req("pieces", v.pieces);
  in.req("crossfade", v.crossfade);
  // The fades may be absent, since a plan without trimmed ends has none.
  in.opt("fadeIn", v.fadeIn);
  in.opt("fadeOut", v.fadeOut);
  in.req("said", v.said);
  in.req("joins", v.joins);
  in.req("warnings", v.warnings);
}

namespace MusicFitting {

namespace {

// Slack for rounding errors when seconds are compared.
constexpr double tiny = 0.000000001;
constexpr double doubtfulCost = 0.35;
// Caps the pair search at 150 * 150 = 22,500 tries, however long the song is.
constexpr size_t pairedJoins = 150;
constexpr size_t startBarJoins = 300;

std::string oneDecimal(double s) {
  return fmt::format("{:.1f}", s);
}

// Whether the jump covers a multiple of four bars, in either direction.
bool spansWholeBlocks(const Join& j) {
  return std::llabs(j.y - j.x) % 4 == 0;
}

// Stable, so joins of equal cost stay in table order and the same song gives the same plan.
std::vector<Join> byCost(std::vector<Join> joins) {
  std::stable_sort(joins.begin(), joins.end(), [](const Join& a, const Join& b) { return a.cost < b.cost; });
  return joins;
}

// The values one call derives once from the material.
struct Planner {
  const MusicMaterial& m;
  double length;
  const std::string& song;
  std::vector<double> starts;
  int64_t n = 0;
  double barLength = 0;
  double beatLength = 0;
  std::vector<std::vector<float>> unit;
  std::vector<int64_t> changes;
  int64_t firstSection = 0;
  int64_t lastSection = 0;
  double leadRoom = 0;
  double tailRoom = 0;
  std::optional<Candidate> best;

  Planner(const MusicMaterial& material, double wanted, const std::string& name)
      : m(material), length(wanted), song(name), starts(material.grid.barStarts()) {
    n = static_cast<int64_t>(starts.size());
  }

  // Needs at least one bar, because it reads the first and last bar starts.
  void derive() {
    const double tempo = m.grid.tempo();
    const double perBar = static_cast<double>(m.grid.beatsPerBar);
    // At tempo 120 with four beats to the bar, a beat is 0.5 s and a bar 2 s. Without a tempo both
    // are 0, and settle then accepts no leftover to fade.
    barLength = tempo > 0 ? 60 / tempo * perBar : 0;
    beatLength = tempo > 0 ? 60 / tempo : barLength / std::max(perBar, 1.0);
    unit.reserve(m.bars.size());
    for (const std::vector<float>& bar : m.bars) {
      float squares = 0;
      for (float v : bar) squares += v * v;
      std::vector<float> u = bar;
      // Scaled to unit length so that alike compares shape, not loudness. A bar of zeros stays as
      // it is, which avoids dividing by zero.
      if (squares > 0) {
        const float norm = std::sqrt(squares);
        for (float& v : u) v /= norm;
      }
      unit.push_back(std::move(u));
    }
    // Section changes come as 1-based bar numbers and are kept as 0-based indexes. One at the
    // first bar is dropped, as are those past the end.
    for (int64_t change : m.grid.changes)
      if (change - 1 > 0 && change - 1 < n) changes.push_back(change - 1);
    firstSection = changes.empty() ? 0 : changes.front();
    lastSection = changes.empty() ? n - 1 : changes.back();
    // What can be trimmed without touching the music: the lead-in up to 5 ms before the first bar,
    // and the ending from 1.5 s after the last hit or last bar start, whichever is later. A 180 s
    // song with its last hit at 174 s has 4.5 s of tail room.
    leadRoom = std::max(starts[0] - 0.005, 0.0);
    tailRoom = std::max(m.seconds - std::max(m.lastHit, starts[static_cast<size_t>(n - 1)]) - 1.5, 0.0);
  }

  double start(int64_t bar) const { return starts[static_cast<size_t>(bar)]; }

  // The dot product of two unit vectors: 1 for the same shape, 0 when either bar is silent. Bars
  // of unequal size are compared over the entries they share.
  float alike(int64_t i, int64_t j) const {
    const std::vector<float>& a = unit[static_cast<size_t>(i)];
    const std::vector<float>& b = unit[static_cast<size_t>(j)];
    const size_t k = std::min(a.size(), b.size());
    float dot = 0;
    for (size_t e = 0; e < k; ++e) dot += a[e] * b[e];
    return dot;
  }

  // Compares the bars before the join as well as the bars after it, so the ear hears both a
  // familiar lead-up and a familiar continuation. Eight bars apart, with both = 1.8 and steps =
  // 0.6, the cost is 0 + 0.1 + 0.01 = 0.11. x and y must be at least 1.
  double cost(int64_t x, int64_t y) const {
    const int64_t d = std::llabs(y - x);
    // Jumps of eight bars cost nothing extra, of four 0.03, of other even counts 0.12 and of odd
    // counts 0.2.
    double penalty = d % 8 == 0 ? 0 : d % 4 == 0 ? 0.03 : d % 2 == 1 ? 0.2 : 0.12;
    const float both = alike(x - 1, y - 1) + alike(x, y);
    const auto& level = m.levels;
    const float steps = std::fabs(level[static_cast<size_t>(x - 1)] - level[static_cast<size_t>(y - 1)]) +
                        std::fabs(level[static_cast<size_t>(x)] - level[static_cast<size_t>(y)]);
    return penalty + (1 - 0.5 * static_cast<double>(both)) + 0.1 * (0.5 * static_cast<double>(steps) / 3);
  }

  std::vector<Join> table() const {
    std::vector<Join> out;
    if (n > 1) out.reserve(static_cast<size_t>((n - 1) * (n - 1)));
    // Starts at 1 because cost reads the bar before x and before y.
    for (int64_t x = 1; x < n; ++x)
      for (int64_t y = 1; y < n; ++y)
        if (std::llabs(x - y) >= 2) out.push_back(Join{x, y, cost(x, y)});
    return out;
  }

  // Up to two joins in play order, without a list for each of the many tries.
  struct Tried {
    // These point into the caller's lists; consider copies the joins when a try wins.
    const Join* first = nullptr;
    const Join* second = nullptr;
    size_t count() const { return (first ? 1 : 0) + (second ? 1 : 0); }
  };

  // What settling gives before it is known to be worth keeping.
  struct Settled {
    double start = 0;
    double tail = 0;
    double cost = 0;
    bool faded = false;
  };

  // Works out the trims that make one combination last exactly the wanted length, or gives nothing
  // when it can't.
  std::optional<Settled> settle(double from, bool hasStartBar, Tried joins, double base) const {
    const Join* list[2] = {joins.first, joins.second};
    const size_t k = joins.count();
    double leftOut = 0;
    double highest = 0;
    for (size_t i = 0; i < k; ++i) {
      // A jump back counts as negative, so it adds time. The dearest join sets the cost, rather
      // than the sum of both.
      leftOut += start(list[i]->y) - start(list[i]->x);
      highest = std::max(highest, list[i]->cost);
    }
    // What is still too long after the joins. For 180 s cut to 150 s with 28 s skipped it is 2 s:
    // tail room of 1.5 and lead room of 0.3 take 1.8, and the last 0.2 makes a faded tail of 1.7
    // s.
    const double excess = m.seconds - from - leftOut - length;
    if (excess < -tiny) return std::nullopt;
    const double ringCut = std::min(tailRoom, excess);
    double rest = excess - ringCut;
    Settled out{from, ringCut, 0.02 * static_cast<double>(k) + base + highest, false};
    // A start at a later bar stays on its bar line, so no lead-in is trimmed there.
    if (!hasStartBar) {
      const double leadCut = std::min(leadRoom, rest);
      rest -= leadCut;
      out.start += leadCut;
    }
    if (rest > tiny) {
      // A fade may eat at most one bar beyond the ring-out.
      if (barLength < rest) return std::nullopt;
      out.tail = ringCut + rest;
      out.faded = true;
      out.cost += 0.15;
    }
    const double end = m.seconds - out.tail;
    const double firstEnd = k == 0 ? end : start(list[0]->x);
    const double lastStart = k == 0 ? out.start : start(list[k - 1]->y);
    // The first and last pieces must last at least a beat. The middle of a pair is held to two
    // bars by pass.
    if (firstEnd - out.start < beatLength - tiny || end - lastStart < beatLength - tiny) return std::nullopt;
    return out;
  }

  // Keeps the first candidate with a finite cost, then only strictly cheaper ones.
  void consider(double from, std::optional<int64_t> startBar, Tried joins, double base,
                const std::string* startWarning) {
    std::optional<Settled> settled = settle(from, startBar.has_value(), joins, base);
    if (!settled) return;
    if (best ? !(settled->cost < best->cost) : !std::isfinite(settled->cost)) return;
    Candidate c{settled->start, startBar, {}, settled->tail, settled->cost, {}};
    if (joins.first) c.joins.push_back(*joins.first);
    if (joins.second) c.joins.push_back(*joins.second);
    if (startWarning) c.warnings.push_back(*startWarning);
    if (settled->faded) c.warnings.push_back(song + " ends faded " + oneDecimal(c.tail) + " s before its own end.");
    best = std::move(c);
  }

  // Tries the whole song, then single joins, then pairs of the cheapest. A later try must be
  // strictly cheaper, so simpler plans win ties. A join back may pair with itself: from bar 10
  // into bar 3 twice plays bars 3 to 10 three times.
  void pass(const std::vector<Join>& joins, const std::vector<Join>& sorted) {
    consider(0, std::nullopt, {}, 0, nullptr);
    for (const Join& j : joins) consider(0, std::nullopt, {&j}, 0, nullptr);
    const size_t top = std::min(sorted.size(), pairedJoins);
    for (size_t a = 0; a < top; ++a)
      for (size_t b = 0; b < top; ++b)
        if (sorted[b].x >= sorted[a].y + 2) consider(0, std::nullopt, {&sorted[a], &sorted[b]}, 0.02, nullptr);
  }

  // Reads best, so it must be set. A plan without joins is judged on cost alone.
  bool clean() const {
    return best->cost <= doubtfulCost && std::all_of(best->joins.begin(), best->joins.end(), spansWholeBlocks);
  }

  void startBarSearch(const std::vector<Join>& sortedAll) {
    const size_t top = std::min(sortedAll.size(), startBarJoins);
    for (int64_t s = 1; s < n; ++s) {
      const std::string warning = song + " starts at bar " + std::to_string(s + 1) + ", leaving out what comes before.";
      // Leaving out the opening has a price: 0.1 at a section change, 0.13 on a multiple of four
      // bars, 0.18 elsewhere.
      double base = std::find(changes.begin(), changes.end(), s) != changes.end() ? 0.1 : s % 4 == 0 ? 0.13 : 0.18;
      // When the song must grow, dropping its opening works against the goal, so it costs more.
      if (length > m.seconds) base += 0.3;
      consider(start(s), s, {}, base, &warning);
      for (size_t k = 0; k < top; ++k) {
        const Join& j = sortedAll[k];
        // The join must leave and land after the starting bar, or it would play what was meant to
        // be left out.
        if (s < j.x && s < j.y) consider(start(s), s, {&j}, base, &warning);
      }
    }
  }

  void search(const std::vector<Join>& all) {
    // Room for the opening and ending sections in full plus two bars between them.
    const double threshold = 2 * barLength + (start(firstSection) - start(0)) + (m.seconds - start(lastSection));
    // One stable sort of the whole table serves every pass: a pass's share
    // of it, taken in sorted order, is that share sorted.
    const std::vector<Join> sortedAll = byCost(all);
    auto within = [&](const Join& j) {
      // Leaving no earlier than the first change and landing no later than the last keeps the
      // opening and ending whole.
      return std::min(j.x, j.y) >= firstSection && std::max(j.x, j.y) <= lastSection;
    };
    if (length >= threshold) {
      std::vector<Join> kept, keptSorted;
      for (const Join& j : all)
        if (within(j)) kept.push_back(j);
      for (const Join& j : sortedAll) {
        // pass reads no more than this many sorted joins.
        if (keptSorted.size() >= pairedJoins) break;
        if (within(j)) keptSorted.push_back(j);
      }
      pass(kept, keptSorted);
      if (best) {
        // Later starts are tried with the full table, but joins outside the middle aren't tried
        // from the song's beginning once the middle has given a plan.
        if (!clean()) startBarSearch(sortedAll);
        return;
      }
    }
    pass(all, sortedAll);
    if (best && clean()) return;
    startBarSearch(sortedAll);
  }

  // Names the weak joins and suggests the nearest lengths on either side that a better join, or
  // the whole song, can reach. Gives an empty string when no join is weak.
  std::string doubtfulLine(const std::vector<Join>& all) const {
    std::vector<std::string> doubtful;
    for (const Join& j : best->joins)
      if (j.cost > doubtfulCost || !spansWholeBlocks(j))
        doubtful.push_back(std::to_string(j.x) + " into bar " + std::to_string(j.y + 1));
    if (doubtful.empty()) return {};
    // Pairs of shortest and longest length, apart by what the lead-in and ring-out can give up.
    std::vector<std::pair<double, double>> clean{{m.seconds - leadRoom - tailRoom, m.seconds}};
    for (const Join& j : all)
      if (j.cost < 0.15) {
        const double l = m.seconds - (start(j.y) - start(j.x));
        clean.emplace_back(l - leadRoom - tailRoom, l);
      }
    std::optional<double> shorter;
    std::optional<double> longer;
    for (const auto& [low, high] : clean) {
      // For 150 s, ranges of 140 to 143 and 155 to 158 suggest 143.0 and 155.0. The 0.05 margin
      // keeps out lengths that are practically the one asked for.
      if (high < length - 0.05 && (!shorter || high > *shorter)) shorter = high;
      if (low > length + 0.05 && (!longer || low < *longer)) longer = low;
    }
    std::string line = "The join from bar ";
    for (size_t k = 0; k < doubtful.size(); ++k) line += (k ? " and from bar " : "") + doubtful[k];
    line += " isn\u2019t between alike bars; listen to it";
    std::vector<std::string> others;
    if (shorter) others.push_back(oneDecimal(*shorter) + " s");
    if (longer) others.push_back(oneDecimal(*longer) + " s");
    if (!others.empty()) {
      line += ", or fit to " + others[0];
      for (size_t k = 1; k < others.size(); ++k) line += " or " + others[k];
      line += ", which join cleanly";
    }
    return line + ".";
  }

  // Both sides of a join move by the same small amount ahead of the bar line, so the shifts cancel
  // and the total length holds.
  MusicPlan build(const std::vector<Join>& all) const {
    const Candidate& c = *best;
    MusicPlan plan;
    plan.crossfade = crossfade;
    const double end = m.seconds - c.tail;
    std::vector<std::string> said;
    auto bars = [](int64_t from, int64_t to) { return "bars " + std::to_string(from) + "\u2013" + std::to_string(to); };
    if (c.joins.empty()) {
      plan.pieces.push_back(SecondsRange(c.start, end));
    } else {
      plan.pieces.push_back(SecondsRange(c.start, start(c.joins.front().x) - early));
      said.push_back(bars(c.startBar ? *c.startBar + 1 : 1, c.joins.front().x));
      for (size_t k = 1; k < c.joins.size(); ++k) {
        plan.pieces.push_back(SecondsRange(start(c.joins[k - 1].y) - early, start(c.joins[k].x) - early));
        said.push_back(bars(c.joins[k - 1].y + 1, c.joins[k].x));
      }
      plan.pieces.push_back(SecondsRange(start(c.joins.back().y) - early, end));
    }
    const int64_t lastFrom = c.joins.empty() ? (c.startBar ? *c.startBar + 1 : 1) : c.joins.back().y + 1;
    said.push_back(bars(lastFrom, n) + (c.tail > 0 ? " to its end, faded" : " to its end"));
    for (size_t k = 0; k < said.size(); ++k) plan.said += (k ? ", then " : "") + said[k];
    // The percentage is the cost turned round, penalties included, and not below 0: a cost of 0.11
    // shows as 89%.
    for (const Join& j : c.joins)
      plan.joins.push_back("bar " + std::to_string(j.x) + " into bar " + std::to_string(j.y + 1) + " (" +
                           fmt::format("{:.0f}", std::round(std::max(1 - j.cost, 0.0) * 100)) + "% alike)");
    // A trimmed lead-in begins mid-sound and needs a short fade; a start on a later bar gets none.
    if (c.start > 0.005 && !c.startBar) plan.fadeIn = crossfade;
    // The fade begins at the last hit or last bar start, held between 0.3 and 1 s: an end at 178.3
    // with a last hit at 177.7 fades for 0.6 s.
    if (c.tail > 0.000001) plan.fadeOut = std::clamp(end - std::max(start(n - 1), m.lastHit), 0.3, 1.0);
    plan.warnings = c.warnings;
    if (std::string line = doubtfulLine(all); !line.empty()) plan.warnings.push_back(std::move(line));
    return plan;
  }
};

// At least four bars, and one feature list and one level for each, or the lookups by bar would run
// out of range.
bool measured(const MusicMaterial& m, size_t barCount) {
  return barCount >= 4 && m.bars.size() == barCount && m.levels.size() == barCount;
}

}  // namespace

std::vector<Join> joinTable(const MusicMaterial& material) {
  // Planner keeps a reference to the name, so it needs a string that outlives it. The length of 0
  // isn't read by derive or table.
  const std::string unnamed;
  Planner planner(material, 0, unnamed);
  if (!measured(material, planner.starts.size())) return {};
  planner.derive();
  return planner.table();
}

MusicPlan plan(const MusicMaterial& material, double length, const std::string& song) {
  // Written this way round so that NaN is refused too.
  if (!(length > 0)) throw KorvessanError("bad_argument", "fit needs a length.");
  Planner planner(material, length, song);
  if (!measured(material, planner.starts.size()))
    throw KorvessanError("no_beat", song + " is too short to fit by its bars.");
  planner.derive();
  const std::vector<Join> all = planner.table();
  planner.search(all);
  if (!planner.best) {
    // A length beyond the song gets a hint of about twice its own, cut down to whole seconds:
    // 180.7 s gives 361.
    if (length > material.seconds)
      throw KorvessanError("bad_argument", song + " can be fitted to about " +
                                               fmt::format("{:.0f}", std::trunc(2 * material.seconds)) +
                                               " s at most with two joins; place it twice for longer.");
    throw KorvessanError("bad_argument", song + " can\u2019t be fitted to " + oneDecimal(length) + " s by its bars.");
  }
  return planner.build(all);
}

}  // namespace MusicFitting

}  // namespace korvessan
