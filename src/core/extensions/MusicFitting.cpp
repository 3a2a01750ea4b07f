#include "core/extensions/MusicFitting.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

constexpr double kExact = 0.001;  // seconds: a length this close counts as met
constexpr double kAlike = 0.5;    // seconds of ending given up for a better-sounding join
constexpr size_t kFewestBars = 4;
constexpr size_t kMostBars = 2000;

[[noreturn]] void refuse(std::string message) {
  throw KorvessanError("bad_argument", std::move(message));
}

// How alike two bars sound: the cosine of their feature vectors, 0 when
// either is missing or silent.
double alike(const MusicMaterial& m, size_t i, size_t j) {
  if (i >= m.bars.size() || j >= m.bars.size()) return 0;
  const auto& a = m.bars[i];
  const auto& b = m.bars[j];
  size_t n = std::min(a.size(), b.size());
  double dot = 0, na = 0, nb = 0;
  for (size_t k = 0; k < n; ++k) {
    double x = a[k], y = b[k];
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    dot += x * y;
    na += x * x;
    nb += y * y;
  }
  if (na <= 0 || nb <= 0) return 0;
  return dot / std::sqrt(na * nb);
}

std::string seconds1(double s) {
  return fmt::format("{:.1f}", s);
}

std::string bars(size_t from, size_t to) {
  return from == to ? "bar " + std::to_string(from) : "bars " + std::to_string(from) + "\u2013" + std::to_string(to);
}

// One way to join: leave at bar `leave` (index into the starts) for bar
// `land`, `times` times; `cut` seconds of the ending are given up.
struct Join {
  size_t leave = 0;
  size_t land = 0;
  int times = 1;
  double cut = 0;
  double score = 0;
};

bool better(const Join& a, const std::optional<Join>& b) {
  if (!b) return true;
  if (a.cut + kAlike < b->cut) return true;
  if (b->cut + kAlike < a.cut) return false;
  if (a.score != b->score) return a.score > b->score;
  if (a.times != b->times) return a.times < b->times;
  return a.cut < b->cut;
}

void endWith(MusicPlan& plan, const std::string& song, double cut) {
  if (cut <= kExact) return;
  SecondsRange& last = plan.pieces.back();
  plan.fadeOut = std::min(2.0, (last.end - last.start) / 2);
  plan.said += ", and fades out " + seconds1(cut) + " s before its ending";
  plan.warnings.push_back(song + "\u2019s own ending didn\u2019t fit: it fades out " + seconds1(cut) +
                          " s before it. Move endOn by a bar or two for the real ending.");
}

}  // namespace

std::vector<double> MusicFitting::barStarts(const MusicMaterial& material) {
  std::vector<double> out;
  const JSONValue& grid = material.grid;
  if (!grid.is_object()) return out;
  auto beats = grid.find("beats");
  auto barList = grid.find("bars");
  if (beats == grid.end() || barList == grid.end() || !beats->is_array() || !barList->is_array()) return out;
  for (const JSONValue& b : *barList) {
    if (!b.is_number_integer() && !b.is_number_unsigned()) continue;
    int64_t i = b.get<int64_t>();
    if (i < 0 || static_cast<size_t>(i) >= beats->size() || !(*beats)[i].is_number()) continue;
    double t = (*beats)[i].get<double>();
    if (!std::isfinite(t) || t < 0 || !(t < material.seconds - kExact)) continue;
    if (!out.empty() && !(t > out.back())) continue;
    out.push_back(t);
    if (out.size() >= kMostBars) break;  // the search for joins goes over every pair
  }
  return out;
}

MusicPlan MusicFitting::plan(const MusicMaterial& material, double length, const std::string& song) {
  if (!(length > 0)) refuse("fit needs a length.");
  const std::vector<double> starts = barStarts(material);
  const double whole = material.seconds;
  if (starts.size() < kFewestBars || !(whole > 0) || !std::isfinite(whole))
    throw KorvessanError("no_beat", song + " is too short to fit by its bars.");

  MusicPlan plan;
  if (std::fabs(length - whole) <= kExact) {
    plan.pieces.push_back(SecondsRange(0, whole));
    plan.said = "it plays whole";
    return plan;
  }

  std::optional<Join> best;
  if (length < whole) {
    // Leave at the start of bar i for the start of a later bar j; the intro
    // before bar i and the song after bar j are kept.
    const double drop = whole - length;
    for (size_t i = 1; i < starts.size(); ++i)
      for (size_t j = i + 1; j < starts.size(); ++j) {
        double skipped = starts[j] - starts[i];
        if (skipped > drop + kExact) break;
        Join join{i, j, 1, std::max(0.0, drop - skipped), alike(material, i, j)};
        if (whole - join.cut <= starts[j] + kExact) continue;
        if (better(join, best)) best = join;
      }
    if (!best) refuse(song + " can\u2019t be cut down to " + seconds1(length) + " s at its bars: its first bar is longer.");
    const double a = starts[best->leave], b = starts[best->land];
    plan.pieces = {SecondsRange(0, a), SecondsRange(b, whole - best->cut)};
    plan.said = "it skips " + bars(best->leave + 1, best->land);
    plan.joins.push_back("bar " + std::to_string(best->leave + 1) + " to bar " + std::to_string(best->land + 1));
  } else {
    // Go back from the start of bar j to the start of an earlier bar i, once
    // or twice, repeating bars i to j − 1.
    const double add = length - whole;
    for (int times = 1; times <= 2; ++times)
      for (size_t j = 1; j < starts.size(); ++j)
        for (size_t i = 0; i < j; ++i) {
          double repeated = times * (starts[j] - starts[i]);
          if (repeated + kExact < add) continue;
          Join join{j, i, times, std::max(0.0, repeated - add), alike(material, j, i)};
          if (whole - join.cut <= starts[i] + kExact) continue;
          if (better(join, best)) best = join;
        }
    if (!best) refuse(song + " can\u2019t be stretched to " + seconds1(length) + " s at its bars: it would repeat more than twice.");
    const double a = starts[best->land], b = starts[best->leave];
    plan.pieces.push_back(SecondsRange(0, b));
    if (best->times == 2) plan.pieces.push_back(SecondsRange(a, b));
    plan.pieces.push_back(SecondsRange(a, whole - best->cut));
    plan.said = "it repeats " + bars(best->land + 1, best->leave) + (best->times == 2 ? " twice" : " once");
    for (int k = 0; k < best->times; ++k)
      plan.joins.push_back("bar " + std::to_string(best->leave + 1) + " back to bar " + std::to_string(best->land + 1));
  }
  endWith(plan, song, best->cut);
  return plan;
}

}  // namespace korvessan
