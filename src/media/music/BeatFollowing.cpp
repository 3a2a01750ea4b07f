// Following beats on an onset envelope with a dynamic-programming tracker,
// judging them, and snapping a song made to a strict click onto its grid.

#include "media/music/SongBeats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan::SongBeats {

namespace {

// Seconds between envelope frames: 128 samples at 12000 a second, about 10.7 ms, or 93.75 frames a
// second.
constexpr double frameSeconds = 128.0 / 12000;
// Added when an envelope position is turned into seconds: frame 100 becomes 1.0667 + 0.0373, about
// 1.104 s.
constexpr double offset = 0.037333333333333336;

// For an even count this is the higher of the two middle values: {1, 2, 3, 4} gives 3. The list is
// taken by value because nth_element reorders it, and it must not be empty.
template <class T>
T upperMedian(std::vector<T> values) {
  size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  return values[middle];
}

int64_t roundHalfAway(double x) {
  return static_cast<int64_t>(std::llround(x));
}

// Keeps the sign of its input: -0.25 stays -0.25. folded() clamps the negative bin that results.
double frac(double x) {
  return x - std::trunc(x);
}

}  // namespace

// Returns the frames of the beats in envelope `e`, for a beat about every `P` frames. Scores are
// built forwards, the best chain is read backwards, and its ends are trimmed to beats that can be
// heard in `h`. `h` has to be as long as `e`, because it is indexed with frames found there. An
// envelope under 3 frames, or a `P` that isn't positive, gives no beats.
std::vector<int64_t> track(const std::vector<float>& e, double P, const std::vector<float>& h) {
  const int64_t n = static_cast<int64_t>(e.size());
  if (n < 3 || !(P > 0)) return {};
  const int64_t b = roundHalfAway(P);
  // A bell curve whose standard deviation is P / 32: with P = 48 that is 1.5 frames, so an onset
  // slightly off a frame still supports it.
  std::vector<double> kernel(static_cast<size_t>(2 * b + 1));
  for (int64_t d = -b; d <= b; ++d) {
    double x = 32.0 * static_cast<double>(d) / P;
    kernel[static_cast<size_t>(d + b)] = std::exp(-0.5 * x * x);
  }
  std::vector<double> L(static_cast<size_t>(n), 0.0);
  for (int64_t j = 0; j < n; ++j) {
    double sum = 0;
    // The kernel is cut off at both ends of the envelope, so no index falls outside it.
    int64_t lo = std::max<int64_t>(-b, -j), hi = std::min<int64_t>(b, n - 1 - j);
    for (int64_t d = lo; d <= hi; ++d) sum += kernel[static_cast<size_t>(d + b)] * e[static_cast<size_t>(j + d)];
    L[static_cast<size_t>(j)] = sum;
  }
  // The gap between neighbouring beats may run from half the period to twice it: 24 to 96 frames
  // for P = 48.
  const int64_t shortest = roundHalfAway(P / 2), longest = roundHalfAway(2 * P);
  // The cost of a gap depends on its ratio to P: nothing at P itself, about -48 at both half and
  // double. A length of 0 comes out as minus infinity.
  std::vector<double> penalty(static_cast<size_t>(longest + 1));
  for (int64_t l = 0; l <= longest; ++l) {
    double r = std::log(static_cast<double>(l) / P);
    penalty[static_cast<size_t>(l)] = l < shortest ? -std::numeric_limits<double>::infinity() : -100 * r * r;
  }
  // C[k] is the best score of a chain ending at frame k, and B[k] the beat before it, or -1 where
  // the chain starts.
  std::vector<double> C(static_cast<size_t>(n));
  std::vector<int64_t> B(static_cast<size_t>(n), -1);
  for (int64_t k = 0; k < n; ++k) {
    double best = -std::numeric_limits<double>::infinity();
    int64_t from = -1;
    for (int64_t l = shortest; l <= longest && k - l >= 0; ++l) {
      double v = C[static_cast<size_t>(k - l)] + penalty[static_cast<size_t>(l)];
      if (v > best) {
        best = v;
        from = k - l;
      }
    }
    // A chain is extended only while what it brings stays positive. A score of 40 reached over a
    // doubled gap is 40 - 48, so frame k starts afresh instead.
    if (from >= 0 && best > 0) {
      C[static_cast<size_t>(k)] = best + L[static_cast<size_t>(k)];
      B[static_cast<size_t>(k)] = from;
    } else {
      C[static_cast<size_t>(k)] = L[static_cast<size_t>(k)];
    }
  }
  // Local peaks of the score. On a flat top the strict test on the left picks its first frame.
  std::vector<int64_t> candidates;
  for (int64_t i = 1; i + 1 < n; ++i)
    if (C[static_cast<size_t>(i - 1)] < C[static_cast<size_t>(i)] &&
        C[static_cast<size_t>(i)] >= C[static_cast<size_t>(i + 1)])
      candidates.push_back(i);
  if (candidates.empty()) return {};
  std::vector<double> scores;
  for (int64_t i : candidates) scores.push_back(C[static_cast<size_t>(i)]);
  // The chain ends at the last peak with at least half the median peak score, so a fading tail
  // doesn't pull it on past the music.
  double m = upperMedian(scores);
  int64_t end = candidates.back();
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
    if (C[static_cast<size_t>(*it)] >= 0.5 * m) {
      end = *it;
      break;
    }
  std::vector<int64_t> chain;
  // Each step goes to an earlier frame, so the walk ends at a -1. It collects beats last to first,
  // hence the reverse.
  for (int64_t x = end; x >= 0; x = B[static_cast<size_t>(x)]) chain.push_back(x);
  std::reverse(chain.begin(), chain.end());

  const int64_t H = static_cast<int64_t>(h.size());
  std::vector<float> strengths;
  // A beat's strength is the highest value of `h` within 2 frames, allowing for a beat placed
  // slightly beside its onset.
  for (int64_t x : chain) {
    float s = -std::numeric_limits<float>::infinity();
    for (int64_t j = std::max<int64_t>(0, x - 2); j <= std::min(H - 1, x + 2); ++j)
      s = std::max(s, h[static_cast<size_t>(j)]);
    strengths.push_back(s);
  }
  float M = upperMedian(strengths);
  // Heard means at least 15% of the median beat strength and twice the median of `h` within 46
  // frames, about half a second, on either side.
  auto isHeard = [&](size_t i) {
    int64_t x = chain[i];
    std::vector<float> around(h.begin() + std::max<int64_t>(0, x - 46), h.begin() + std::min(H - 1, x + 46) + 1);
    return strengths[i] >= 0.15f * M && strengths[i] >= 2 * upperMedian(std::move(around));
  };
  // Trimming affects the ends alone: unheard, heard, unheard, heard, unheard keeps the middle
  // three, so a beat the music skips stays in the chain.
  size_t first = chain.size(), last = 0;
  for (size_t i = 0; i < chain.size(); ++i)
    if (isHeard(i)) {
      first = i;
      break;
    }
  if (first == chain.size()) return {};
  for (size_t i = chain.size(); i-- > first;)
    if (isHeard(i)) {
      last = i;
      break;
    }
  return std::vector<int64_t>(chain.begin() + static_cast<std::ptrdiff_t>(first),
                              chain.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

// How much better than chance the beats and the points halfway between them catch the onset
// energy. If the marked frames are 20% of the span and hold 60% of the energy, the result is 3; 1
// means no better than chance. Seven beats or fewer give 0.
double explained(const std::vector<float>& e, const std::vector<int64_t>& f) {
  const int64_t n = static_cast<int64_t>(e.size());
  if (f.size() <= 7 || f.front() >= f.back() || n == 0) return 0;
  // Flags rather than a running sum, so frames where two marks overlap are counted once.
  std::vector<bool> marked(static_cast<size_t>(n), false);
  auto mark = [&](int64_t centre) {
    for (int64_t j = std::max<int64_t>(0, centre - 2); j <= std::min(n - 1, centre + 2); ++j)
      marked[static_cast<size_t>(j)] = true;
  };
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    mark(f[i]);
    mark((f[i] + f[i + 1]) / 2);
  }
  const int64_t a = std::max<int64_t>(0, f.front()), z = std::min(n - 1, f.back());
  if (z < a) return 0;
  // Energy is what rises above the span's own median, so a constant floor of noise adds nothing to
  // either side of the ratio.
  std::vector<float> span(e.begin() + a, e.begin() + z + 1);
  float m = upperMedian(span);
  double T = 0, I = 0;
  int64_t K = 0;
  for (int64_t k = a; k <= z; ++k) {
    double g = std::max(0.0f, e[static_cast<size_t>(k)] - m);
    T += g;
    if (marked[static_cast<size_t>(k)]) {
      I += g;
      ++K;
    }
  }
  double S = static_cast<double>(z - a + 1);
  return T > 0 && K > 0 ? (I / T) / (static_cast<double>(K) / S) : 0;
}

// The mean beat spacing in frames, leaving out spacings more than 10% from the median. Spacings of
// 47, 48, 48 and 96 have a median of 48, drop the 96 and average 47.67. Fewer than two beats give
// 1, and a zero median gives 0.
double pace(const std::vector<int64_t>& beats) {
  if (beats.size() < 2) return 1;
  std::vector<double> spacings;
  for (size_t i = 1; i < beats.size(); ++i) spacings.push_back(static_cast<double>(beats[i] - beats[i - 1]));
  double m = upperMedian(spacings);
  double sum = 0;
  int64_t count = 0;
  for (double d : spacings)
    if (m != 0 && std::fabs(d / m - 1) <= 0.1) {
      sum += d;
      ++count;
    }
  return count > 0 ? sum / static_cast<double>(count) : 0;
}

// Moves a frame to the highest point within 2 frames of it, then to the top of a parabola through
// that point and its neighbours. Heights of 2, 4 and 3 give 0.5 * (2 - 3) / -3, so the top lies
// 0.17 of a frame later. Where the envelope doesn't rise above 0.5 the frame comes back unchanged.
double refine(const std::vector<float>& e, int64_t a) {
  const int64_t n = static_cast<int64_t>(e.size());
  // Stays one frame inside both ends, because the parabola needs a neighbour on each side.
  int64_t lo = std::max<int64_t>(1, a - 2), hi = std::min(n - 2, a + 2);
  if (lo > hi) return static_cast<double>(a);
  int64_t x = lo;
  for (int64_t j = lo + 1; j <= hi; ++j)
    if (e[static_cast<size_t>(j)] > e[static_cast<size_t>(x)]) x = j;
  if (e[static_cast<size_t>(x)] <= 0.5f) return static_cast<double>(a);
  float y0 = e[static_cast<size_t>(x - 1)], y1 = e[static_cast<size_t>(x)], y2 = e[static_cast<size_t>(x + 1)];
  float D = y0 - 2 * y1 + y2;
  float delta = D == 0 ? 0.0f : std::clamp(0.5f * (y0 - y2) / D, -0.5f, 0.5f);
  return static_cast<double>(static_cast<float>(x) + delta);
}

// Judges windows of 1500 frames (16 s) that start every 750, and fails when one with enough energy
// fits its beats badly. Beats covering less than 2250 frames (24 s) pass without being judged.
bool onTheBeat(const std::vector<float>& e, const std::vector<int64_t>& beats) {
  if (beats.empty() || beats.back() - beats.front() < 2250) return true;
  const int64_t n = static_cast<int64_t>(e.size());
  std::vector<float> energies;
  std::vector<double> scores;
  for (int64_t a = beats.front(); a <= beats.back() - 1500; a += 750) {
    float energy = 0;
    for (int64_t j = a; j < a + 1500 && j < n; ++j) energy += e[static_cast<size_t>(j)];
    std::vector<int64_t> inside;
    for (int64_t f : beats)
      if (f >= a && f < a + 1500) inside.push_back(f);
    energies.push_back(energy);
    scores.push_back(explained(e, inside));
  }
  if (energies.empty()) return true;
  float Em = upperMedian(energies);
  std::vector<double> sorted = scores;
  std::sort(sorted.begin(), sorted.end());
  // The upper quartile serves as the song's own standard: with 8 windows it is the seventh lowest
  // score. A window fails below 60% of it, unless its energy is under half the median, so quiet
  // passages are forgiven.
  double Q = sorted[3 * sorted.size() / 4];
  for (size_t i = 0; i < scores.size(); ++i)
    if (!(scores[i] >= 0.6 * Q) && !(energies[i] < 0.5f * Em)) return false;
  return true;
}

bool steadyBeats(const std::vector<double>& times) {
  if (times.size() < 2) return true;
  std::vector<double> spacings;
  for (size_t i = 1; i < times.size(); ++i) spacings.push_back(times[i] - times[i - 1]);
  const size_t N = spacings.size();
  if (N < 16) return true;
  double m = upperMedian(spacings);
  // Windows of 8 spacings that overlap by half: 18 spacings are tested from 0, 4 and 8. Taking the
  // median of each lets a single stray beat pass.
  for (size_t a = 0; a + 8 <= N; a += 4) {
    std::vector<double> window(spacings.begin() + static_cast<std::ptrdiff_t>(a),
                               spacings.begin() + static_cast<std::ptrdiff_t>(a + 8));
    std::sort(window.begin(), window.end());
    double local = (window[3] + window[4]) / 2;
    if (!(std::fabs(local / m - 1) <= 0.08)) return false;
  }
  return true;
}

// Wraps peak times round one period and adds up their weights by phase. With 64 bins and a period
// of 0.5, a peak at 1.3 s is 2.6 periods in and falls in bin 38. A period that fits piles the
// weight into few bins.
std::vector<double> folded(int bins, const std::vector<Peak>& peaks, double period) {
  std::vector<double> raw(static_cast<size_t>(bins), 0.0);
  for (const Peak& p : peaks) {
    int bin = std::min(bins - 1, static_cast<int>(std::floor(bins * frac(p.t / period))));
    raw[static_cast<size_t>(std::max(0, bin))] += p.w;
  }
  std::vector<double> out(static_cast<size_t>(bins));
  // Spreads half of each bin's weight to both neighbours, wrapping round since phase is circular.
  // A cluster split by a bin edge then still stands out.
  for (int i = 0; i < bins; ++i)
    out[static_cast<size_t>(i)] = 0.5 * raw[static_cast<size_t>((i + bins - 1) % bins)] + raw[static_cast<size_t>(i)] +
                                  0.5 * raw[static_cast<size_t>((i + 1) % bins)];
  return out;
}

// Picks which of four phases, a quarter period apart, is the beat, and returns it in seconds
// within the period. The folded peaks fix the grid only up to such a shift, so the jump in
// loudness decides, with the histogram as fallback.
double beatPhase(const std::vector<double>& hist, int top, double p, const std::vector<float>& s, double from,
                 double to) {
  const int d = static_cast<int>(hist.size());
  // With 64 bins and the top at 50, the candidates are 50, 2, 18 and 34.
  const int candidates[4] = {top % d, (top + d / 4) % d, (top + d / 2) % d, (top + 3 * d / 4) % d};
  // The loudness of the sound, smoothed twice by a running mean of 80 samples.
  auto smooth = [](const std::vector<float>& x) {
    std::vector<float> out(x.size());
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      sum += x[i];
      if (i >= 80) sum -= x[i - 80];
      out[i] = static_cast<float>(sum / 80);
    }
    return out;
  };
  std::vector<float> magnitude(s.size());
  for (size_t i = 0; i < s.size(); ++i) magnitude[i] = std::fabs(s[i]);
  std::vector<float> envelope = smooth(smooth(magnitude));
  // prefix[i] is the sum of everything before i, so the sum of a stretch takes one subtraction
  // however long it is.
  std::vector<double> prefix(envelope.size() + 1, 0.0);
  for (size_t i = 0; i < envelope.size(); ++i) prefix[i + 1] = prefix[i] + envelope[i];
  const int64_t length = static_cast<int64_t>(envelope.size());
  const int64_t N = static_cast<int64_t>(std::trunc((to - from) / p));
  // Long songs are sampled: 1000 beats give a step of 3, so 334 of them are looked at for each
  // candidate.
  const int64_t step = N < 257 ? 1 : N / 256;
  double scores[4];
  for (int c = 0; c < 4; ++c) {
    // The wait from `from` to the candidate's first beat. With p = 0.5, a phase of 0.1 and from =
    // 10.3, it is 0.5 + 0.1 - 0.3 = 0.3, giving a beat at 10.6. The extra p keeps fmod's input
    // from going negative.
    double D = std::fmod(p + p * (candidates[c] + 0.5) / d - std::fmod(from, p), p);
    double score = 0;
    for (int64_t i = 0; i < std::max<int64_t>(N, 1); i += step) {
      int64_t r = static_cast<int64_t>(std::floor((from + D + static_cast<double>(i) * p) * 12000));
      // Compares the 960 samples (80 ms) after the beat with the 960 before it. Beats too near
      // either end for both stretches are skipped.
      if (r >= 960 && r + 960 < length) {
        double after = prefix[static_cast<size_t>(r + 960)] - prefix[static_cast<size_t>(r)];
        double before = prefix[static_cast<size_t>(r)] - prefix[static_cast<size_t>(r - 960)];
        score += std::max(0.0, after - before) / 960;
      }
    }
    scores[c] = score;
  }
  int order[4] = {0, 1, 2, 3};
  std::stable_sort(order, order + 4, [&](int a, int b) { return scores[a] > scores[b]; });
  int winner = -1;
  // Loudness decides only with a lead of 25% over the runner-up. Otherwise the histogram does,
  // crediting a candidate with half the weight found half a period away.
  if (scores[order[0]] > 0 && scores[order[0]] >= 1.25 * scores[order[1]]) winner = candidates[order[0]];
  if (winner < 0) {
    double best = -std::numeric_limits<double>::infinity();
    for (int c : candidates) {
      double score = hist[static_cast<size_t>(c)] + 0.5 * hist[static_cast<size_t>((c + d / 2) % d)];
      if (score > best) {
        best = score;
        winner = c;
      }
    }
  }
  return p * (winner + 0.5) / d;
}

// Lays a strict, evenly spaced grid over the followed beats, or returns none when the onsets don't
// support one. The period is searched around `p`, the phase comes from beatPhase(), a line fit
// sharpens both, and the strongest peaks then have to agree.
std::optional<std::vector<double>> clicked(const std::vector<float>& e, const std::vector<double>& followed, double p,
                                           const std::vector<float>& samples) {
  if (followed.empty()) return std::nullopt;
  const int64_t n = static_cast<int64_t>(e.size());
  if (n < 3) return std::nullopt;
  const double first = followed.front(), last = followed.back();
  float E = upperMedian(e);
  std::vector<Peak> peaks;
  for (int64_t j = 1; j + 1 < n; ++j) {
    float v = e[static_cast<size_t>(j)];
    if (v > E && v >= e[static_cast<size_t>(j - 1)] && v > e[static_cast<size_t>(j + 1)])
      peaks.push_back({refine(e, j) * frameSeconds + offset, static_cast<double>(v - E)});
  }
  if (peaks.size() < 32 || !(p > 0)) return std::nullopt;
  auto fold = [&](double period) {
    std::vector<double> f = folded(64, peaks, period);
    return *std::max_element(f.begin(), f.end());
  };
  // The height of the tallest folded bin measures the fit. This pass tries 1% either way in steps
  // of 0.1%; the next tries 0.12% around the winner in steps of 0.002%.
  double bestValue = 0, q = p;
  for (int c = -10; c <= 10; ++c) {
    double candidate = p * (1 + 0.001 * c);
    double v = fold(candidate);
    if (v > bestValue) bestValue = v, q = candidate;
  }
  // bestValue carries over from the coarse pass, so the period moves only for a strictly better
  // fit.
  double g = q;
  for (int f = -60; f <= 60; ++f) {
    double candidate = q * (1 + 0.00002 * f);
    double v = fold(candidate);
    if (v > bestValue) bestValue = v, g = candidate;
  }
  std::vector<double> hist = folded(64, peaks, g);
  int top = static_cast<int>(std::max_element(hist.begin(), hist.end()) - hist.begin());
  double l = beatPhase(hist, top, g, samples, first, last);

  // A weighted least-squares line through t = l + k * g, where k is the beat number. Peaks are
  // chosen anew on each pass, since a better grid brings others within its 25 ms.
  for (int pass = 0; pass < 3; ++pass) {
    double sw = 0, swk = 0, swt = 0;
    struct Point {
      double k, t, w;
    };
    std::vector<Point> points;
    for (const Peak& peak : peaks) {
      double k = static_cast<double>(roundHalfAway((peak.t - l) / g));
      if (std::fabs(peak.t - l - k * g) < 0.025) points.push_back({k, peak.t, peak.w});
    }
    if (points.size() < 8) return std::nullopt;
    for (const Point& pt : points) sw += pt.w, swk += pt.w * pt.k, swt += pt.w * pt.t;
    if (!(sw > 0)) return std::nullopt;
    double kbar = swk / sw, tbar = swt / sw;
    double skk = 0, stk = 0;
    for (const Point& pt : points) {
      skk += pt.w * (pt.k - kbar) * (pt.k - kbar);
      stk += pt.w * (pt.t - tbar) * (pt.k - kbar);
    }
    // If the points all share one beat number there is no slope to work out, and the division
    // below would be by zero.
    if (!(skk / sw > 0)) return std::nullopt;
    g = stk / skk;
    l = tbar - kbar * g;
  }

  std::vector<Peak> strong = peaks;
  std::stable_sort(strong.begin(), strong.end(), [](const Peak& a, const Peak& b) { return a.w > b.w; });
  // The heaviest quarter of the peaks, or up to 16 when there are 64 or fewer: 400 peaks leave
  // 100.
  strong.resize(peaks.size() <= 64 ? std::min<size_t>(16, strong.size()) : peaks.size() / 4);
  // Strong onsets may fall on quarters of a beat. For a 0.5 s beat those are 125 ms apart, so the
  // 25 ms tolerance covers 40% of the time by chance, and the test below asks for 60%.
  const double A = g / 4;
  auto onQuarter = [&](double t) {
    return std::fabs(t - l - A * static_cast<double>(roundHalfAway((t - l) / A))) < 0.025;
  };
  size_t on = std::count_if(strong.begin(), strong.end(), [&](const Peak& pk) { return onQuarter(pk.t); });
  if (static_cast<double>(on) < 0.6 * static_cast<double>(strong.size())) return std::nullopt;
  // Each third is tested by itself, so a good average can't hide a part that drifts. With 8 strong
  // peaks, 4 on the grid pass and 3 fail; thirds with fewer than 8 aren't judged.
  for (int i = 0; i < 3; ++i) {
    double a = first + (last - first) * i / 3, b = first + (last - first) * (i + 1) / 3;
    size_t count = 0, onGrid = 0;
    for (const Peak& pk : strong)
      if (pk.t >= a && pk.t < b) {
        ++count;
        if (onQuarter(pk.t)) ++onGrid;
      }
    if (count >= 8 && 2 * onGrid < count) return std::nullopt;
  }
  // The grid may reach up to three quarters of a beat past the followed beats. A first beat at
  // position 10.5 starts the grid at 10, and one at 10.8 starts it at 11.
  int64_t G = static_cast<int64_t>(std::ceil((first - l) / g - 0.75));
  int64_t S = static_cast<int64_t>(std::floor((last - l) / g + 0.75));
  if (!(G < S)) return std::nullopt;
  std::vector<double> grid;
  for (int64_t i = G; i <= S; ++i) {
    double t = l + static_cast<double>(i) * g;
    // Stepping outwards from an early first beat can give a time before the sound begins, which is
    // dropped.
    if (t >= 0) grid.push_back(t);
  }
  return grid;
}

}  // namespace korvessan::SongBeats
