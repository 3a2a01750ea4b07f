// What happens on a song's beats: harmony, timbre, loudness and hits per
// beat, the meter they make, the bars where the song moves on, and the bar by
// bar material that fitting music to a cut works from.

#include "core/KorvessanError.hpp"
#include "core/model/ShelfItem.hpp"
#include "media/music/MusicListening.hpp"
#include "media/music/SongBeats.hpp"
#include "media/threads/OwnThreads.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvessan::SongBeats {

namespace {

// Measures the sound around each beat and draws the meter, the part changes and the material for
// each bar from it. perBeat turns samples and beat times into one Beat each; feature flattens a
// Beat into 25 numbers, and foote scores how sharply a row of such vectors changes at each
// position. meter uses that score over beats and moves uses it over the bars that barFeatures has
// summed. material runs the same chain for a finished grid, on the threads behind runOffPool.
// Indices tie the steps together: bars point into the beats, so both must come from the same grid.
const std::array<double, 25>& bandEdges() {
  static const std::array<double, 25> edges = [] {
    std::array<double, 25> e{};
    // Edges rise by a constant factor of about 1.21, from 60 Hz at k = 0 through 600 Hz at k = 12
    // to 6000 Hz at k = 24, which makes 24 bands.
    for (int k = 0; k <= 24; ++k) e[static_cast<size_t>(k)] = 60 * std::pow(100.0, k / 24.0);
    return e;
  }();
  return edges;
}

// One 2048-sample stretch of sound. time is its centre in seconds, bands hold log10 energy and
// level is in dB.
struct Frame {
  double time = 0;
  std::array<float, 12> notes{};
  std::array<float, 24> bands{};
  float level = 0;
};

template <class V>
double length(const V& v) {
  double sum = 0;
  for (float x : v) sum += static_cast<double>(x) * x;
  return std::sqrt(sum);
}

// Shifts to mean 0 and scales to deviation 1. A practically flat input gives zeros, so in meter a
// measure that never varies adds nothing to the accents.
std::vector<float> z(const std::vector<float>& x) {
  if (x.empty()) return {};
  double mean = 0;
  for (float v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double variance = 0;
  for (float v : x) variance += (v - mean) * (v - mean);
  double sd = std::sqrt(variance / static_cast<double>(x.size()));
  std::vector<float> out(x.size(), 0.0f);
  if (sd > 0.000001)
    for (size_t i = 0; i < x.size(); ++i) out[i] = static_cast<float>((x[i] - mean) / sd);
  return out;
}

// Averages the accents that share a position modulo k. A mean is needed because positions get
// unequal shares: with 8 accents and k = 3, positions 0 and 1 get three and position 2 gets two.
std::vector<double> scores(const std::vector<double>& accent, size_t k) {
  std::vector<double> out(k, 0.0);
  for (size_t i = 0; i < k; ++i) {
    double sum = 0;
    size_t count = 0;
    for (size_t j = i; j < accent.size(); j += k) sum += accent[j], ++count;
    out[i] = count ? sum / static_cast<double>(count) : 0;
  }
  return out;
}

// Returns the strongest position and its margin over the mean of the others: {1, 0.2, 0, 0.1}
// gives position 0 and 0.9. Ties go to the earliest. The input must not be empty.
std::pair<size_t, double> lead(const std::vector<double>& s) {
  size_t best = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] > s[best]) best = i;
  double others = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (i != best) others += s[i];
  double mean = s.size() > 1 ? others / static_cast<double>(s.size() - 1) : 0;
  return {best, s[best] - mean};
}

std::vector<float> sumOf(const std::vector<std::vector<float>>& all) {
  std::vector<float> sum;
  for (const auto& samples : all) {
    if (sum.empty()) {
      sum = samples;
      continue;
    }
    size_t n = std::min(sum.size(), samples.size());
    sum.resize(n);
    for (size_t i = 0; i < n; ++i) sum[i] += samples[i];
  }
  return sum;
}

}  // namespace

// Gives one Beat per time, in the same order. Times must ascend, because the search through the
// frames only moves forward.
std::vector<Beat> perBeat(const std::vector<float>& s, const std::vector<double>& t) {
  const int64_t L = static_cast<int64_t>(s.size());
  struct Pitch {
    int bin, pitchClass;
    float weight;
  };
  // Built on the first call and then shared read-only. A bin is 12000 / 2048 = 5.859375 Hz wide.
  static const auto maps = [] {
    std::vector<Pitch> pitch;
    std::array<int, 1024> band{};
    std::vector<int> bass;
    const auto& edges = bandEdges();
    for (int i = 0; i < 1024; ++i) {
      double f = 5.859375 * i;
      // -1 marks a bin outside the 60 to 6000 Hz bands, which the energy sum skips.
      band[static_cast<size_t>(i)] = -1;
      if (f >= 60 && f < 6000)
        for (int k = 23; k >= 0; --k)
          if (edges[static_cast<size_t>(k)] <= f) {
            band[static_cast<size_t>(i)] = k;
            break;
          }
      if (i >= 1 && f >= 98 && f <= 2100) {
        // Semitone number with A at 440 Hz as 69, so pitch class 0 is C and 9 is A. The squared
        // cosine weighs a bin 1 on the exact pitch and 0 halfway between two. Bin 75, at 439.5 Hz,
        // goes to class 9 with about 0.995.
        double m = 69 + 12 * std::log2(f / 440);
        double n = std::round(m);
        double c = std::cos(std::numbers::pi * (m - n));
        pitch.push_back({i, ((static_cast<int>(n) % 12) + 12) % 12, static_cast<float>(c * c)});
      }
      // Bins 7 to 25, about 41 to 146 Hz, make up the low hit.
      if (i >= 1 && f >= 40 && f < 150) bass.push_back(i);
    }
    return std::make_tuple(pitch, band, bass);
  }();
  const auto& [pitchMap, bandMap, bassBins] = maps;

  // Local to the call, since a Spectrum may serve only one thread at a time.
  MusicListening::Spectrum spectrum(2048);
  std::vector<float> m(1024);
  std::vector<Frame> frames;
  // Frames of 171 ms start every 43 ms. Sound shorter than 2048 samples yields no frames, and the
  // loops below allow for that.
  for (int64_t d = 0; L >= 2048 && d + 2048 <= L; d += 512) {
    spectrum.magnitudes(s.data() + d, m.data());
    Frame frame;
    frame.time = static_cast<double>(d + 1024) / 12000;
    for (const Pitch& p : pitchMap)
      frame.notes[static_cast<size_t>(p.pitchClass)] += p.weight * m[static_cast<size_t>(p.bin)];
    std::array<float, 24> E{};
    for (size_t i = 0; i < 1024; ++i)
      if (bandMap[i] >= 0) E[static_cast<size_t>(bandMap[i])] += m[i] * m[i];
    // The small addend keeps the logarithm finite: a silent band reads -6.
    for (size_t k = 0; k < 24; ++k) frame.bands[k] = std::log10(E[k] + 0.000001f);
    double squares = 0;
    for (int64_t i = d; i < d + 2048; ++i)
      squares += static_cast<double>(s[static_cast<size_t>(i)]) * s[static_cast<size_t>(i)];
    // The addend puts digital silence at -140 dB, the same value a Beat starts with.
    frame.level = 20 * std::log10(static_cast<float>(std::sqrt(squares / 2048)) + 0.0000001f);
    frames.push_back(frame);
  }

  constexpr double halfFrame = 1024.0 / 12000;
  std::vector<Beat> beats;
  // Skips frames that begin more than 10 ms before the beat. It never moves back, so the whole
  // pass stays linear in frames and beats.
  size_t cursor = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    double a = t[i];
    // The last beat borrows the length of the one before: after 10.0 and 10.5 it runs to 11.0. A
    // lone beat gets half a second.
    double b = i + 1 < t.size() ? t[i + 1] : (t.size() > 1 ? a + (a - t[i - 1]) : a + 0.5);
    while (cursor < frames.size() && frames[cursor].time - halfFrame < a - 0.01) ++cursor;
    std::array<float, 12> notes{};
    std::array<float, 24> bands{};
    float level = 0;
    size_t count = 0;
    // Only frames ending by the next beat, give or take 10 ms, count, so a neighbour's sound
    // hardly leaks in.
    for (size_t j = cursor; j < frames.size() && frames[j].time + halfFrame <= b + 0.01; ++j) {
      for (size_t c = 0; c < 12; ++c) notes[c] += frames[j].notes[c];
      for (size_t k = 0; k < 24; ++k) bands[k] += frames[j].bands[k];
      level += frames[j].level;
      ++count;
    }
    // A beat too short for a whole frame, or past the last one, takes the frame whose centre is
    // nearest its start.
    if (count == 0 && !frames.empty()) {
      size_t nearest = 0;
      for (size_t j = 1; j < frames.size(); ++j)
        if (std::fabs(frames[j].time - a) < std::fabs(frames[nearest].time - a)) nearest = j;
      notes = frames[nearest].notes;
      bands = frames[nearest].bands;
      level = frames[nearest].level;
      count = 1;
    }
    Beat beat;
    if (count > 0) {
      float c = static_cast<float>(count);
      for (auto& v : notes) v /= c;
      for (auto& v : bands) v /= c;
      beat.notes = notes;
      beat.level = level / c;
    } else {
      beat.level = -140;
    }
    beat.timbre = dct(std::vector<float>(bands.begin(), bands.end()));

    // The hit is the loudness of the first 840 samples, 70 ms, from the beat. A beat past the end
    // of the sound has no samples and reads -140 dB.
    int64_t from = std::max<int64_t>(0, static_cast<int64_t>(std::floor(a * 12000)));
    int64_t to = std::min<int64_t>(from + 840, L);
    double squares = 0;
    for (int64_t j = from; j < to; ++j)
      squares += static_cast<double>(s[static_cast<size_t>(j)]) * s[static_cast<size_t>(j)];
    float r = to > from ? static_cast<float>(std::sqrt(squares / static_cast<double>(to - from))) : 0.0f;
    beat.hit = 20 * std::log10(r + 0.0000001f);

    // The low hit comes from one frame centred 40 ms after the beat. Where that frame would
    // overrun the sound, as in about the first 45 ms, the value stays at the -6 of silence. m can
    // be reused because the frames above are finished with it.
    int64_t v = static_cast<int64_t>(std::floor((a + 0.04) * 12000));
    beat.lowHit = -6;
    if (v - 1024 >= 0 && v + 1024 <= L) {
      spectrum.magnitudes(s.data() + (v - 1024), m.data());
      float energy = 0;
      for (int bin : bassBins) energy += m[static_cast<size_t>(bin)] * m[static_cast<size_t>(bin)];
      beat.lowHit = std::log10(energy + 0.000001f);
    }
    beats.push_back(beat);
  }
  return beats;
}

// Cosine transform that starts at k = 1. Leaving out k = 0 drops the average, so raising all the
// log bands by the same amount leaves the timbre practically unchanged.
std::array<float, 12> dct(const std::vector<float>& x) {
  std::array<float, 12> out{};
  const float pi = 3.1415925f;
  const float N = static_cast<float>(x.size());
  for (int k = 1; k <= 12; ++k) {
    float sum = 0;
    for (size_t j = 0; j < x.size(); ++j)
      sum += x[j] * std::cos(static_cast<float>(k) * pi * (static_cast<float>(j) + 0.5f) / N);
    out[static_cast<size_t>(k - 1)] = sum;
  }
  return out;
}

// Notes and timbre are each scaled to length 1 so that neither outweighs the other, and zero
// vectors stay zero. Level is divided by 20 to bring it nearer their range: -40 dB becomes -2.
std::vector<float> feature(const Beat& beat) {
  std::vector<float> out;
  out.reserve(25);
  double n = length(beat.notes), t = length(beat.timbre);
  for (float v : beat.notes) out.push_back(n > 0 ? static_cast<float>(v / n) : v);
  for (float v : beat.timbre) out.push_back(t > 0 ? static_cast<float>(v / t) : v);
  out.push_back(beat.level / 20);
  return out;
}

Meter meter(const std::vector<Beat>& beats) {
  const size_t n = beats.size();
  if (n < 8) return {4, 0};
  std::vector<float> change(n, 0.0f), low(n), hits(n);
  for (size_t i = 0; i < n; ++i) {
    low[i] = beats[i].lowHit;
    hits[i] = beats[i].hit;
    // The first beat has no predecessor, so its harmony change stays 0.
    if (i == 0) continue;
    double dot = 0, aa = 0, bb = 0;
    for (size_t c = 0; c < 12; ++c) {
      dot += static_cast<double>(beats[i - 1].notes[c]) * beats[i].notes[c];
      aa += static_cast<double>(beats[i - 1].notes[c]) * beats[i - 1].notes[c];
      bb += static_cast<double>(beats[i].notes[c]) * beats[i].notes[c];
    }
    // A beat without any pitch energy counts as unchanged harmony, which also avoids dividing by
    // zero.
    double cosine = aa * bb == 0 ? 1.0 : dot / std::sqrt(aa * bb);
    change[i] = static_cast<float>(1 - cosine);
  }
  std::vector<float> zc = z(change), zl = z(low), zh = z(hits);
  std::vector<double> accent(n);
  // Harmony change weighs most; low hits and overall hits add 0.6 each. All three are standardised
  // first, as their units differ.
  for (size_t i = 0; i < n; ++i) accent[i] = zc[i] + 0.6 * zl[i] + 0.6 * zh[i];
  std::vector<std::vector<float>> vectors;
  for (const Beat& b : beats) vectors.push_back(feature(b));
  // Compares 8 beats on either side. With 16 beats or fewer this gives zeros, and the zero
  // variance then skips the bonus below.
  std::vector<float> novelty = foote(vectors, 8);
  double mu = 0;
  for (float v : novelty) mu += v;
  mu /= static_cast<double>(n);
  double variance = 0;
  for (float v : novelty) variance += (v - mu) * (v - mu);
  variance /= static_cast<double>(n);
  if (variance > 0) {
    double bar = mu + 2.5 * std::sqrt(variance);
    // A local peak more than 2.5 deviations above the mean marks a new section and makes its beat
    // a likelier bar start.
    for (size_t j = 1; j + 1 < n; ++j)
      if (novelty[j] > bar && novelty[j] >= novelty[j - 1] && novelty[j] >= novelty[j + 1]) accent[j] += 1;
  }
  auto [i4, by4] = lead(scores(accent, 4));
  auto [i3, by3] = lead(scores(accent, 3));
  // Three must clearly win: margins of 0.6 for three and 0.4 for four pass (0.6 > 0.52), but 0.6
  // against 0.5 falls to four. Without a clear lead either way, bars of four start at the first
  // beat.
  if (by3 > 1.3 * by4 && by3 > 0.5) return {3, static_cast<int64_t>(i3)};
  if (by4 > 0.15) return {4, static_cast<int64_t>(i4)};
  return {4, 0};
}

// Scores position a by how alike the h vectors before it are, and the h from it on, minus how
// alike the two sides are to each other. Identical vectors throughout cancel to about 0. Positions
// nearer than h to the start, or beyond n - h, keep 0.
std::vector<float> foote(const std::vector<std::vector<float>>& vectors, int64_t h) {
  const int64_t n = static_cast<int64_t>(vectors.size());
  std::vector<float> novelty(static_cast<size_t>(n), 0.0f);
  if (2 * h >= n) return novelty;
  // Works on a copy scaled to length 1, so the dot product is the cosine of the angle and loud
  // vectors don't dominate.
  std::vector<std::vector<float>> v = vectors;
  for (auto& x : v) {
    double l = length(x);
    if (l > 0)
      for (float& y : x) y = static_cast<float>(y / l);
  }
  auto dot = [&](int64_t a, int64_t b) {
    double sum = 0;
    const auto& x = v[static_cast<size_t>(a)];
    const auto& y = v[static_cast<size_t>(b)];
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) sum += static_cast<double>(x[i]) * y[i];
    return sum;
  };
  for (int64_t a = h; a <= n - h; ++a) {
    auto W = [&](int64_t x) {
      // The half step puts the centre between a - 1 and a, giving both sides equal weights.
      double u = (static_cast<double>(x - a) + 0.5) / static_cast<double>(h);
      return std::exp(-0.5 * u * u);
    };
    double sum = 0;
    // Visits (2h)² pairs per position, 256 for h = 8, so the cost grows quickly with h.
    for (int64_t g = a - h; g <= a + h - 1; ++g)
      for (int64_t i = a - h; i <= a + h - 1; ++i) {
        double sign = ((g < a) == (i < a)) ? 1.0 : -1.0;
        sum += sign * W(g) * W(i) * dot(g, i);
      }
    if (a < n) novelty[static_cast<size_t>(a)] = static_cast<float>(sum);
  }
  return novelty;
}

std::vector<std::vector<float>> barFeatures(const std::vector<Beat>& beats, const std::vector<int64_t>& bars,
                                            int64_t N) {
  std::vector<std::vector<float>> out;
  // The gap between the first two bars, or 4 for a lone bar, sets how far the last bar reaches.
  const int64_t length = bars.size() >= 2 ? bars[1] - bars[0] : 4;
  const int64_t count = static_cast<int64_t>(beats.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    int64_t start = bars[i];
    int64_t end = i + 1 < bars.size() ? bars[i + 1] : std::min(N, bars[i] + length);
    Beat sum;
    // A new Beat starts at -140 dB, which would spoil the sum.
    sum.level = 0;
    int64_t d = 0;
    // The start beat counts even when the bar's end isn't after it, provided that beat exists.
    for (int64_t j = start; (j < end || j == start) && j < count && j >= 0; ++j) {
      const Beat& b = beats[static_cast<size_t>(j)];
      for (size_t c = 0; c < 12; ++c) sum.notes[c] += b.notes[c], sum.timbre[c] += b.timbre[c];
      sum.level += b.level;
      ++d;
    }
    // Notes need no division because feature rescales them to length 1; level does need its mean.
    float divisor = static_cast<float>(d < 2 ? 1 : d);
    for (auto& v : sum.timbre) v /= divisor;
    sum.level /= divisor;
    out.push_back(feature(sum));
  }
  return out;
}

// Finds the peaks of bar novelty and returns their places in order. Under 12 bars there is too
// little to compare.
std::vector<int64_t> moves(const std::vector<std::vector<float>>& bars) {
  const int64_t N = static_cast<int64_t>(bars.size());
  if (N < 12) return {};
  std::vector<float> nov = foote(bars, 4);
  double mu = 0, variance = 0;
  int64_t count = 0;
  // Mean and variance cover only the positions foote fills; the zeros at both ends would pull them
  // down.
  for (int64_t j = 4; j <= N - 4; ++j) mu += nov[static_cast<size_t>(j)], ++count;
  mu /= static_cast<double>(count);
  for (int64_t j = 4; j <= N - 4; ++j)
    variance += (nov[static_cast<size_t>(j)] - mu) * (nov[static_cast<size_t>(j)] - mu);
  variance /= static_cast<double>(count);
  if (!(variance > 0)) return {};
  // The fixed floor keeps a nearly uniform song from having its small ripples reported as changes.
  double theta = std::max(mu + 0.5 * std::sqrt(variance), 0.4702774);
  std::vector<int64_t> candidates;
  for (int64_t j = 4; j <= N - 4; ++j) {
    float v = nov[static_cast<size_t>(j)];
    if (!(v > theta)) continue;
    bool top = true;
    // A candidate must be the highest within 3 bars either way. Equal neighbours both pass here
    // and are separated below.
    for (int64_t k = std::max<int64_t>(4, j - 3); k <= std::min(N - 4, j + 3); ++k)
      if (nov[static_cast<size_t>(k)] > v) top = false;
    if (top) candidates.push_back(j);
  }
  // Taking the strongest first lets a strong change rule out weaker ones within 3 bars. The stable
  // sort gives ties to the earlier bar.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](int64_t a, int64_t b) { return nov[static_cast<size_t>(a)] > nov[static_cast<size_t>(b)]; });
  std::vector<int64_t> accepted;
  for (int64_t c : candidates)
    if (std::none_of(accepted.begin(), accepted.end(), [&](int64_t a) { return std::llabs(a - c) <= 3; }))
      accepted.push_back(c);
  std::sort(accepted.begin(), accepted.end());
  // Turns indices into bar numbers counted from 1: a change where index 4 begins is returned as 5.
  for (auto& a : accepted) a += 1;
  return accepted;
}

// A song without a song name stands alone. Otherwise its parts are the project's assets of the
// same song that have audio, in project order, which may be none.
std::vector<MediaAsset> parts(const MediaAsset& song, const Project& film) {
  if (!song.song || song.song->empty()) return {song};
  std::vector<MediaAsset> out;
  for (const MediaAsset& asset : film.assets)
    if (asset.song == song.song && !asset.audio.empty()) out.push_back(asset);
  return out;
}

MusicMaterial material(const MediaAsset& song, const Project& film, const BeatGrid& grid) {
  const std::string name = song.song && !song.song->empty() ? *song.song : song.name;
  // Checked before any decoding, because the code below uses bars as indices into the beats.
  for (int64_t bar : grid.bars)
    if (bar < 0 || bar >= static_cast<int64_t>(grid.beats.size()))
      throw KorvessanError("bad_argument", "The beat grid of " + name + " starts a bar on a beat it doesn’t have.");
  std::vector<MediaAsset> pieces = parts(song, film);
  // An unusable duration becomes NaN, which never compares as shorter and so can't replace a
  // length already held.
  auto seconds = [](const MediaAsset& a) {
    return a.duration.timescale > 0 ? a.duration.seconds() : std::numeric_limits<double>::quiet_NaN();
  };
  double length = pieces.empty() ? seconds(song) : seconds(pieces.front());
  for (size_t i = 1; i < pieces.size(); ++i)
    if (seconds(pieces[i]) < length) length = seconds(pieces[i]);

  return offPool([&] {
    std::vector<float> samples;
    // The full mix is preferred because it already holds the other parts; adding them to it would
    // count them twice.
    auto mix = std::find_if(pieces.begin(), pieces.end(), [](const MediaAsset& a) { return a.part == Stems::fullMix; });
    if (mix != pieces.end()) {
      samples = MusicListening::samples(mix->path);
    } else if (pieces.size() == 1) {
      samples = MusicListening::samples(pieces.front().path);
    } else {
      std::vector<std::vector<float>> all;
      for (const MediaAsset& a : pieces) all.push_back(MusicListening::samples(a.path));
      samples = sumOf(all);
    }
    // Also catches a song without any parts, whose sum is empty, and makes the later beats.back()
    // valid.
    if (samples.empty() || grid.beats.empty()) throw KorvessanError("no_beat", name + " can’t be heard.");
    std::vector<Beat> beats = perBeat(samples, grid.beats);
    std::vector<std::vector<float>> vectors = barFeatures(beats, grid.bars, static_cast<int64_t>(grid.beats.size()));
    MusicMaterial out;
    out.grid = grid;
    out.seconds = length;
    out.lastHit = grid.beats.back();
    for (auto& vector : vectors) {
      // Rounds to three decimals, so 0.12345 is kept as 0.123.
      for (float& v : vector) v = std::round(v * 1000.0f) / 1000.0f;
      out.bars.push_back(std::move(vector));
    }
    const int64_t count = static_cast<int64_t>(beats.size());
    for (size_t i = 0; i < grid.bars.size(); ++i) {
      int64_t start = grid.bars[i];
      // The last bar runs for beatsPerBar beats, capped at the beats there are.
      int64_t end = i + 1 < grid.bars.size() ? grid.bars[i + 1] : std::min(start + grid.beatsPerBar, count);
      double sum = 0;
      int64_t n = 0;
      for (int64_t j = start; (j < end || j == start) && j < count; ++j)
        sum += beats[static_cast<size_t>(j)].level, ++n;
      float level = static_cast<float>(sum / static_cast<double>(std::max<int64_t>(n, 1)));
      // One level per bar in step with out.bars, to a tenth of a dB: -18.27 becomes -18.3.
      out.levels.push_back(std::round(level * 10.0f) / 10.0f);
    }
    return out;
  });
}

// One pool serves all hearings and is made on first use. offPool's work refers to its caller's
// locals, so perform must not return before the work is done.
void runOffPool(std::function<void()> work) {
  static OwnThreads pool("Song hearing");
  pool.perform(std::move(work));
}

}  // namespace korvessan::SongBeats
