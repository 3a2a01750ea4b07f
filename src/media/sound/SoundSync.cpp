/*
 * Reduces sound to a curve of mean loudness per 10 ms, finds the shift at which two such curves
 * agree best, and places agreeing takes on one clock. curve() decodes the candidate streams
 * through envelope(), ranks them with percentile() and standardizes the winner; match() runs
 * correlate() over two such curves; groups() takes the matches with the curves' levels. The FFT
 * plans are the only state calls share: they are looked up and made under the program's plan lock,
 * while the buffers they run on belong to each call.
 */
#include "media/sound/SoundSync.hpp"

#include "core/Ids.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/read/ReadStall.hpp"
#include "media/sound/FFTWPlanLock.hpp"
#include "media/sound/SoundDecoder.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>

namespace korvessan::SoundSync {

namespace fs = std::filesystem;

namespace {

constexpr int envelopeRate = 8000;
// 80 samples at 8000 Hz last 10 ms, so one bin is one curve value. match() turns lags into seconds
// by `rate`, so these two constants and `rate` must change together.
constexpr int64_t binSamples = 80;

// Memory from fftwf_malloc must go back through fftwf_free; delete[] would be undefined.
struct FloatFree {
  void operator()(void* p) const { fftwf_free(p); }
};
template <class T>
using FFTWBuffer = std::unique_ptr<T[], FloatFree>;

struct Plans {
  fftwf_plan forward = nullptr;
  fftwf_plan backward = nullptr;
};

// Plans are made once per size under the program's plan lock and kept for
// the process's life: the map is never destroyed, so a plan stays reachable
// (and usable by a thread still running) while the process exits.
std::map<size_t, Plans>& planCache() {
  static auto* cache = new std::map<size_t, Plans>;
  return *cache;
}

// The lock covers both the lookup and the planning, because FFTW's planner isn't thread-safe.
// Executing a finished plan on new arrays is, so callers use the returned copy without the lock.
std::optional<Plans> plansFor(size_t n) {
  std::lock_guard guard(fftwPlanLock());
  auto found = planCache().find(n);
  if (found != planCache().end()) return found->second;
  // Planning needs arrays to look at, but these are freed on return. A plan may later run on other
  // arrays only if they are aligned alike, which is why correlate() takes its buffers from
  // fftwf_malloc too.
  FFTWBuffer<float> real(static_cast<float*>(fftwf_malloc(sizeof(float) * n)));
  FFTWBuffer<fftwf_complex> spectrum(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1))));
  if (!real || !spectrum) return std::nullopt;
  Plans plans;
  int size = static_cast<int>(n);
  plans.forward = fftwf_plan_dft_r2c_1d(size, real.get(), spectrum.get(), FFTW_ESTIMATE);
  plans.backward = fftwf_plan_dft_c2r_1d(size, spectrum.get(), real.get(), FFTW_ESTIMATE);
  if (!plans.forward || !plans.backward) return std::nullopt;
  planCache()[n] = plans;
  return plans;
}

}  // namespace

float percentile(std::vector<float> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  double at = std::trunc(p * static_cast<double>(values.size() - 1));
  size_t index = at > 0 ? static_cast<size_t>(std::min(at, static_cast<double>(values.size() - 1))) : 0;
  return values[index];
}

// Shifts the values to mean 0 and scales them to deviation 1, so that takes recorded at different
// levels can be compared: {1, 3} has mean 2 and variance 1 and becomes {-1, 1}.
std::vector<float> standardized(const std::vector<float>& values) {
  if (values.empty()) return {};
  double n = static_cast<double>(values.size());
  double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
  std::vector<float> out(values.size());
  double variance = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    double d = values[i] - mean;
    out[i] = static_cast<float>(d);
    variance += d * d;
  }
  variance /= n;
  // A constant curve has no deviation to divide by and stays all zeros.
  if (variance > 0) {
    float deviation = static_cast<float>(std::sqrt(variance));
    for (float& v : out) v /= deviation;
  }
  return out;
}

// Element j sums a[i + lag] * b[i] for lag = j - (nb - 1). With a = {0, 0, 1} and b = {1, 0} the
// peak is at lag 2, element 3. An empty result means empty input, too great a length, or a failed
// plan or allocation; match() takes it as no match.
std::vector<float> correlate(const std::vector<float>& a, const std::vector<float>& b) {
  size_t na = a.size(), nb = b.size();
  if (na == 0 || nb == 0) return {};
  size_t L = na + nb - 1;
  // The transform is circular, so it needs room for all L lags, or the sums of one end would wrap
  // into the other. Rounding up to a power of two also keeps the number of cached plans small.
  size_t N = 1;
  while (N < L) N <<= 1;
  // The largest size let through still fits the int that FFTW's planner takes.
  if (N > (size_t{1} << 30)) return {};
  std::optional<Plans> plans = plansFor(N);
  if (!plans) return {};
  size_t bins = N / 2 + 1;
  FFTWBuffer<float> ra(static_cast<float*>(fftwf_malloc(sizeof(float) * N)));
  FFTWBuffer<float> rb(static_cast<float*>(fftwf_malloc(sizeof(float) * N)));
  FFTWBuffer<fftwf_complex> fa(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * bins)));
  FFTWBuffer<fftwf_complex> fb(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * bins)));
  if (!ra || !rb || !fa || !fb) return {};
  // fftwf_malloc doesn't clear memory, and what lies behind the copied values must be zero to
  // serve as padding.
  std::fill(ra.get(), ra.get() + N, 0.0f);
  std::fill(rb.get(), rb.get() + N, 0.0f);
  std::copy(a.begin(), a.end(), ra.get());
  std::copy(b.begin(), b.end(), rb.get());
  fftwf_execute_dft_r2c(plans->forward, ra.get(), fa.get());
  fftwf_execute_dft_r2c(plans->forward, rb.get(), fb.get());
  // The conjugate is what makes this a correlation; the plain product would give a convolution,
  // with b run backwards.
  for (size_t k = 0; k < bins; ++k) {
    // A times the conjugate of B.
    float re = fa[k][0] * fb[k][0] + fa[k][1] * fb[k][1];
    float im = fa[k][1] * fb[k][0] - fa[k][0] * fb[k][1];
    fa[k][0] = re;
    fa[k][1] = im;
  }
  // This transform may overwrite its input, which is no longer needed. FFTW leaves a forward and
  // backward pass N times too large, hence the scale below.
  fftwf_execute_dft_c2r(plans->backward, fa.get(), ra.get());
  std::vector<float> out(L);
  float scale = 1.0f / static_cast<float>(N);
  for (size_t j = 0; j < L; ++j) {
    int64_t lag = static_cast<int64_t>(j) - static_cast<int64_t>(nb - 1);
    // Negative lags lie at the end of the circular result: lag -1 is at N - 1.
    size_t at = lag >= 0 ? static_cast<size_t>(lag) : static_cast<size_t>(lag + static_cast<int64_t>(N));
    out[j] = ra[at] * scale;
  }
  return out;
}

// Chooses the lag by one score and reports agreement by another, the mean product over the
// overlap. Curves under 1000 values, 10 s, have no match, and no lag with a shorter overlap is
// considered.
std::optional<Match> match(const std::vector<float>& a, const std::vector<float>& b) {
  constexpr int64_t least = 1000;
  const int64_t na = static_cast<int64_t>(a.size()), nb = static_cast<int64_t>(b.size());
  if (na < least || nb < least) return std::nullopt;
  std::vector<float> c = correlate(a, b);
  if (c.empty()) return std::nullopt;
  // The number of values the curves share at a lag: with na = 3000, nb = 2000 and lag 1500 it is
  // min(3500, 3000) - 1500 = 1500, or 15 s.
  auto overlap = [&](int64_t lag) { return std::min(lag + nb, na) - std::max<int64_t>(lag, 0); };
  auto at = [&](int64_t lag) { return static_cast<double>(c[static_cast<size_t>(lag + nb - 1)]); };
  std::optional<int64_t> best;
  double bestScore = 0;
  for (int64_t lag = -(nb - 1); lag <= na - 1; ++lag) {
    int64_t o = overlap(lag);
    if (o < least) continue;
    // The plain sum would favour long overlaps and the mean would favour short ones that agree by
    // chance; dividing by the root of the overlap lies between the two.
    double score = at(lag) / std::sqrt(static_cast<double>(o));
    if (!best || score > bestScore) {
      best = lag;
      bestScore = score;
    }
  }
  if (!best) return std::nullopt;
  auto r = [&](int64_t lag) {
    if (lag < -(nb - 1) || lag > na - 1) return 0.0;
    int64_t o = overlap(lag);
    return o > 0 ? at(lag) / static_cast<double>(o) : 0.0;
  };
  double y0 = r(*best - 1), y1 = r(*best), y2 = r(*best + 1);
  double h = y0 - 2 * y1 + y2;
  // The top of a parabola through the three means refines the lag below one bin: 0.7, 0.9, 0.8
  // give h = -0.3 and delta = 0.17, or 1.7 ms later. The lag was chosen by the other score, so its
  // mean need not be a peak; then delta is 0 or held to half a bin.
  double delta = h < 0 ? std::clamp(0.5 * (y0 - y2) / h, -0.5, 0.5) : 0.0;
  // Each curve was standardized over its whole length, not over the overlap, so the mean product
  // can pass 1 and is clamped.
  return Match{(static_cast<double>(*best) + delta) / rate, std::clamp(y1, 0.0, 1.0),
               static_cast<double>(overlap(*best)) / rate};
}

std::vector<float> envelope(const MediaAsset& asset, const fs::path& file, int32_t trackID, std::stop_token stop) {
  std::shared_ptr<MediaReader> reader = MediaReader::open(file, stop);
  std::optional<SoundDecoder> decoder;
  try {
    int index = SoundDecoder::streamIndex(*reader, trackID);
    if (index < 0) {
      ReadStall::cancel(reader);
      return {};
    }
    decoder.emplace(reader, index, envelopeRate, 1);
  } catch (...) {
    ReadStall::cancel(reader);
    throw;
  }
  // A bad timestamp must not grow the curve past the take's recorded end.
  double duration = asset.duration.seconds();
  // Without a usable duration only timestamps under 1 s are followed.
  double limit = (std::isfinite(duration) && duration > 0 ? duration : 0) + 1;
  std::vector<double> sums;
  std::vector<int64_t> counts;
  decoder->run(
      [&](const float* samples, int64_t frames, double seconds) {
        // A block without a usable timestamp goes on at the first bin not yet made. Otherwise its
        // time places it: 1.234 s is sample 9872, bin 123. Bins skipped by a gap keep a count of 0
        // and read as silence.
        int64_t position = static_cast<int64_t>(sums.size()) * binSamples;
        if (std::isfinite(seconds) && seconds >= 0 && seconds < limit) position = std::llround(seconds * envelopeRate);
        size_t lastBin = static_cast<size_t>((position + frames - 1) / binSamples);
        if (sums.size() <= lastBin) {
          sums.resize(lastBin + 1, 0.0);
          counts.resize(lastBin + 1, 0);
        }
        for (int64_t i = 0; i < frames; ++i) {
          size_t bin = static_cast<size_t>((position + i) / binSamples);
          sums[bin] += std::fabs(samples[i]);
          counts[bin] += 1;
        }
      },
      stop, [&] { return file.filename().string(); });
  std::vector<float> out(sums.size());
  for (size_t i = 0; i < sums.size(); ++i)
    out[i] = counts[i] > 0 ? static_cast<float>(sums[i] / static_cast<double>(counts[i])) : 0.0f;
  return out;
}

std::optional<Curve> curve(const MediaAsset& asset, std::stop_token stop) {
  std::vector<const AudioStream*> candidates;
  for (const AudioStream& s : asset.audio)
    if (!s.settings.muted) candidates.push_back(&s);
  if (candidates.empty())
    for (const AudioStream& s : asset.audio) candidates.push_back(&s);
  if (candidates.empty()) return std::nullopt;
  MediaAccess access({asset});
  fs::path file = MediaInspector::checkedURL(asset);
  std::optional<Curve> best;
  for (const AudioStream* stream : candidates) {
    if (stop.stop_requested()) throw soundCancelled();
    std::vector<float> raw = envelope(asset, file, stream->id, stop);
    if (raw.empty()) continue;
    // Streams are compared by their raw level, as standardizing would make them all equally loud.
    // The 0.0001 limit, -80 dB of full scale, leaves out streams that are practically silent.
    float level = percentile(raw, 0.9);
    if (level > 0.0001f && (!best || level > best->level)) best = Curve{standardized(raw), level, stream->id};
  }
  return best;
}

// Walks each connected set of takes breadth-first from its lowest id, adding up offsets on the
// way, then moves all positions onto the clock of the chosen sound take.
std::vector<SyncGroup> groups(const std::vector<Pair>& matches, const std::map<std::string, Curve>& curves,
                              const std::set<std::string>& audioOnly, double now) {
  struct Link {
    std::string other;
    double delta;
    double match;
  };
  std::map<std::string, std::vector<Link>> links;  // ordered by asset id
  for (const Pair& p : matches) {
    if (!p.match.isSameMoment()) continue;
    // The start of b lies at `offset` on a's clock, so the link from b back to a has the opposite
    // sign.
    links[p.a].push_back({p.b, p.match.offset, p.match.match});
    links[p.b].push_back({p.a, -p.match.offset, p.match.match});
  }
  std::set<std::string> reached;
  std::vector<SyncGroup> out;
  for (const auto& [root, _] : links) {
    if (reached.count(root)) continue;
    std::map<std::string, std::pair<double, double>> placed;  // position, path match
    std::vector<std::string> order;
    std::deque<std::string> queue{root};
    placed[root] = {0.0, 1.0};
    order.push_back(root);
    reached.insert(root);
    while (!queue.empty()) {
      std::string n = queue.front();
      queue.pop_front();
      for (const Link& l : links[n]) {
        // The first path to a take places it, and later links that disagree are ignored. With b 2
        // s after a and c 3 s after b, c lies at 5 s.
        if (placed.count(l.other)) continue;
        placed[l.other] = {placed[n].first + l.delta, std::min(placed[n].second, l.match)};
        order.push_back(l.other);
        reached.insert(l.other);
        queue.push_back(l.other);
      }
    }
    // A root stays alone only when its links lead to itself.
    if (placed.size() < 2) continue;
    auto levelOf = [&](const std::string& id) {
      auto c = curves.find(id);
      return c == curves.end() ? 0.0f : c->second.level;
    };
    // Takes with sound only come first, then the louder curve, then the greater id, so that ties
    // don't depend on the order of the walk.
    auto ranksAbove = [&](const std::string& x, const std::string& y) {
      bool xa = audioOnly.count(x) > 0, ya = audioOnly.count(y) > 0;
      if (xa != ya) return xa;
      if (levelOf(x) != levelOf(y)) return levelOf(x) > levelOf(y);
      return x > y;
    };
    std::string sound = order.front();
    for (const std::string& id : order)
      if (ranksAbove(id, sound)) sound = id;
    SyncGroup group;
    group.id = newID("sync");
    group.soundAssetID = sound;
    group.method = "sound";
    group.createdAt = now;
    group.takes.push_back({sound, 0.0, 1.0});
    for (const auto& [id, place] : placed) {  // ascending asset id
      if (id == sound) continue;
      // Positions were measured from the root: with the root at 0 and the sound take at 2 s, the
      // root gets -2. Rounding to the millisecond can leave a negative zero, which is stored as
      // plain 0.
      double offset = std::round((place.first - placed[sound].first) * 1000) / 1000;
      // A member's match is the weakest link on its own path from the root.
      group.takes.push_back({id, offset == 0 ? 0.0 : offset, std::round(place.second * 100) / 100});
    }
    out.push_back(std::move(group));
  }
  return out;
}

// The values are written already standardized, so a curve read back can go to match() as it is.
void toJSON(JSONValue& out, const Curve& c) {
  out = JSONValue::object();
  put(out, "values", c.values);
  put(out, "level", c.level);
  put(out, "trackID", c.trackID);
}

void fromJSON(const JsonIn& in, Curve& c) {
  in.expectObject();
  in.req("values", c.values);
  in.req("level", c.level);
  in.req("trackID", c.trackID);
}

}  // namespace korvessan::SoundSync
