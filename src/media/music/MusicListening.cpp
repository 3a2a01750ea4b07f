/*
 * Turns an audio file into three running measurements and answers musical questions from them.
 * read() decodes the first audio stream and passes it on in chunks; Reader::add() cuts these into
 * frames and appends onset strength 93.75 times a second, pitch-class energy about 5.86 times and
 * loudness 20 times. The analyses below work on those lists alone, so their constants are tied to
 * these rates and to 12000 samples a second. Transform plans are shared by all Spectrum objects,
 * while buffers belong to each one.
 */
#include "media/music/MusicListening.hpp"

#include "core/KorvessanError.hpp"
#include "media/read/MediaReader.hpp"
#include "media/read/ReadStall.hpp"
#include "media/sound/FFTWPlanLock.hpp"
#include "media/sound/SoundDecoder.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan::MusicListening {

namespace fs = std::filesystem;

namespace {

// One forward plan per size for the process's life, planned on buffers of
// FFTW's own alignment so that any such buffer can run it. The map is never
// destroyed, so its plans stay reachable while the process exits.
fftwf_plan forwardPlan(int size) {
  // FFTW's planner isn't thread-safe, so planning happens under the lock, which covers the map as
  // well.
  std::lock_guard guard(fftwPlanLock());
  static auto& plans = *new std::map<int, fftwf_plan>;
  auto found = plans.find(size);
  if (found != plans.end()) return found->second;
  float* in = fftwf_alloc_real(static_cast<size_t>(size));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
  // FFTW_ESTIMATE picks a plan without timing any transforms. The buffers can be freed straight
  // afterwards because the plan is later run on others.
  fftwf_plan plan = (in && out) ? fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE) : nullptr;
  fftwf_free(in);
  fftwf_free(out);
  // A size whose transform can't be planned is a fault in the program.
  if (!plan) std::abort();
  plans[size] = plan;
  return plan;
}

KorvessanError unreadable(const fs::path& file) {
  return KorvessanError("audio_unreadable", file.filename().string() + " can't be read.");
}

std::shared_ptr<Spectrum> spectrum(int size) {
  return std::make_shared<Spectrum>(size);
}

// The higher middle value for an even count. The list is a copy, since nth_element reorders it,
// and it must not be empty.
float upperMedian(std::vector<float> values) {
  size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  return values[middle];
}

}  // namespace

// --- Spectrum ------------------------------------------------------------------------

struct Spectrum::Buffers {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  // Frees the buffers but not the plan, which belongs to the shared map and may be in use by
  // another Spectrum of the same size.
  ~Buffers() {
    fftwf_free(in);
    fftwf_free(out);
  }
};

// Builds a Hann window that divides by `size` rather than size - 1, so it repeats evenly from
// frame to frame. buffers_ already owns whatever was allocated if bad_alloc is thrown.
Spectrum::Spectrum(int size) : size_(size), window_(static_cast<size_t>(size)), buffers_(std::make_unique<Buffers>()) {
  for (int n = 0; n < size; ++n)
    window_[static_cast<size_t>(n)] =
        static_cast<float>(0.5 * (1 - std::cos(2 * std::numbers::pi * n / static_cast<double>(size))));
  buffers_->plan = forwardPlan(size);
  buffers_->in = fftwf_alloc_real(static_cast<size_t>(size));
  buffers_->out = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
  if (!buffers_->in || !buffers_->out) throw std::bad_alloc();
}

// Defined here because destroying the unique_ptr needs the complete Buffers type.
Spectrum::~Spectrum() = default;

// Reads size_ samples from `frame` and writes size_ / 2 values to `out`. The work goes through
// this object's own buffers, so two threads can't use one Spectrum at once.
void Spectrum::magnitudes(const float* frame, float* out) {
  float* in = buffers_->in;
  for (int n = 0; n < size_; ++n) in[n] = frame[n] * window_[static_cast<size_t>(n)];
  // Running a plan on other arrays requires the alignment it was planned with, which is why the
  // buffers come from fftwf_alloc. This call is also the one FFTW allows on a shared plan from
  // several threads.
  fftwf_execute_dft_r2c(buffers_->plan, in, buffers_->out);
  const fftwf_complex* X = buffers_->out;
  const int half = size_ / 2;
  // The packed layout's scale: twice the plain transform, the highest term
  // sharing the first slot with the zero-frequency one.
  float dc = 2 * X[0][0], top = 2 * X[half][0];
  out[0] = std::sqrt(dc * dc + top * top);
  for (int k = 1; k < half; ++k) out[k] = 2 * std::sqrt(X[k][0] * X[k][0] + X[k][1] * X[k][1]);
}

// The caller must leave at least size_ samples from `start` onwards.
std::vector<float> Spectrum::magnitudes(std::span<const float> samples, size_t start) {
  std::vector<float> out(static_cast<size_t>(size_ / 2));
  magnitudes(samples.data() + start, out.data());
  return out;
}

// --- Reader --------------------------------------------------------------------------

Reader::Reader() : small_(spectrum(512)), large_(spectrum(4096)) {
  // Sorts the 256 bins, 23.4 Hz apart, into 24 bands of equal ratio from 60 Hz to 6000 Hz. Bin 20,
  // at 468.75 Hz, goes to band 10; bins below 60 Hz get -1 and are left out.
  for (int i = 0; i < 256; ++i) {
    double f = i * 12000.0 / 512;
    bandMap_[static_cast<size_t>(i)] =
        f < 60 ? -1 : std::min(23, static_cast<int>(std::floor(24 * std::log2(f / 60) / std::log2(100.0))));
  }
  for (int i = 1; i < 2048; ++i) {
    double f = i * 12000.0 / 4096;
    if (f < 98 || f > 2100) continue;
    // The MIDI note number, where 440 Hz is 69; its remainder by 12 is the pitch class, with C as
    // 0. The weight is 1 for a bin exactly on a note and falls to 0 halfway between two, so
    // off-pitch energy counts for little.
    double m = 69 + 12 * std::log2(f / 440);
    double n = std::round(m);
    int pitchClass = ((static_cast<int>(n) % 12) + 12) % 12;
    double c = std::cos(std::numbers::pi * (m - n));
    pitchMap_.push_back({i, pitchClass, static_cast<float>(c * c)});
  }
  // Large enough for the 4096 transform's 2048 values; the 512 one fills the first 256.
  scratch_.resize(2048);
}

// Chunks may have any length: samples wait in pending_ until the frames that need them are
// complete. The three loops move at their own pace along absolute sample positions, and dropped_
// says how many samples have already left the front. Samples at the end that don't fill a frame
// produce no value.
void Reader::add(std::span<const float> chunk) {
  pending_.insert(pending_.end(), chunk.begin(), chunk.end());
  const int64_t end = dropped_ + static_cast<int64_t>(pending_.size());
  auto at = [&](int64_t absolute) { return pending_.data() + (absolute - dropped_); };

  while (end >= onsetStart_ + 512) {
    small_->magnitudes(at(onsetStart_), scratch_.data());
    std::array<float, 24> E{};
    for (size_t i = 0; i < 256; ++i)
      if (bandMap_[i] >= 0) E[static_cast<size_t>(bandMap_[i])] += scratch_[i];
    std::array<float, 24> e{};
    // The logarithm evens out loud and quiet passages, so a soft onset isn't lost beside a loud
    // one.
    for (size_t b = 0; b < 24; ++b) e[b] = std::log(1 + 10 * E[b]);
    float flux = 0;
    // Only rises count: bands changing by +0.5 and -0.3 give 0.5, so a note dying away isn't an
    // onset. The first frame has nothing to compare with and gives 0.
    if (previous_)
      for (size_t b = 0; b < 24; ++b) flux += std::max(0.0f, e[b] - (*previous_)[b]);
    onsets.push_back(flux);
    previous_ = e;
    onsetStart_ += 128;
  }
  while (end >= notesStart_ + 4096) {
    large_->magnitudes(at(notesStart_), scratch_.data());
    std::array<float, 12> c{};
    for (const Pitch& p : pitchMap_)
      c[static_cast<size_t>(p.pitchClass)] += p.weight * scratch_[static_cast<size_t>(p.bin)];
    notes.push_back(c);
    notesStart_ += 2048;
  }
  // Separate blocks of 50 ms. The small number added before the logarithm makes pure silence -140
  // dB instead of minus infinity.
  while (end >= levelStart_ + 600) {
    const float* s = at(levelStart_);
    double squares = 0;
    for (int i = 0; i < 600; ++i) squares += static_cast<double>(s[i]) * s[i];
    float rms = static_cast<float>(std::sqrt(squares / 600));
    levels.push_back(20 * std::log10(rms + 0.0000001f));
    levelStart_ += 600;
  }
  // Samples are dropped up to the earliest frame still to come, so the slowest of the three loops
  // decides how much is kept.
  int64_t oldest = std::min({onsetStart_, notesStart_, levelStart_});
  int64_t drop = std::min<int64_t>(oldest - dropped_, static_cast<int64_t>(pending_.size()));
  if (drop > 0) {
    pending_.erase(pending_.begin(), pending_.begin() + drop);
    dropped_ += drop;
  }
}

// --- Decoding ------------------------------------------------------------------------

void read(const fs::path& file, const Chunk& handler) {
  std::shared_ptr<MediaReader> reader = MediaReader::open(file);
  std::optional<SoundDecoder> decoder;
  try {
    const AVFormatContext* context = reader->input() ? reader->input()->context() : nullptr;
    int index = -1;
    // Takes the first audio stream; others in the file are ignored.
    for (unsigned i = 0; context && i < context->nb_streams; ++i)
      if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        index = static_cast<int>(i);
        break;
      }
    if (index < 0) throw unreadable(file);
    // Whatever KorvessanError the decoder's construction raises becomes the same audio_unreadable
    // as a file without sound. The outer catch then cancels the reader before passing it on.
    try {
      decoder.emplace(reader, index, rate, 1);
    } catch (const KorvessanError&) {
      throw unreadable(file);
    }
  } catch (...) {
    ReadStall::cancel(reader);
    throw;
  }
  bool delivered = false;
  try {
    decoder->run(
        [&](const float* samples, int64_t frames, double) {
          if (frames <= 0) return;
          delivered = true;
          handler(std::span<const float>(samples, static_cast<size_t>(frames)));
        },
        {}, [&] { return file.filename().string(); });
  } catch (const KorvessanError& e) {
    // A file that stops giving data part-way ends the sound there.
    bool readFailed = e.code() == "media_error" || e.message() == "Audio decoding did not complete.";
    // A failure before any sound arrived, or one of another kind, is still an error. Without this
    // test a broken file would look like an empty song.
    if (!(delivered && readFailed)) throw;
  }
}

std::vector<float> samples(const fs::path& file) {
  std::vector<float> out;
  read(file, [&](std::span<const float> chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); });
  return out;
}

// Measures the sound while it is being decoded, so the whole song is never held in memory as it is
// in samples().
Features features(const fs::path& file) {
  Reader reader;
  read(file, [&](std::span<const float> chunk) { reader.add(chunk); });
  return reader.features();
}

// --- Analyses ------------------------------------------------------------------------

std::vector<bool> mask(const Ranges& ranges, int64_t count, int size, int hop) {
  std::vector<bool> flags(static_cast<size_t>(std::max<int64_t>(count, 0)), false);
  if (count <= 0) return flags;
  for (const auto& [lower, upper] : ranges) {
    // A frame belongs to a range when its centre does. For 1 to 2 s with size and hop 600, the
    // limits are 19.5 and 39.5, so frames 20 to 39 are marked.
    double first = std::ceil((12000 * lower - size / 2.0) / hop);
    double last = std::floor((12000 * upper - size / 2.0) / hop);
    // Clipped on the side each may overrun, so a range wholly outside the
    // stream marks nothing rather than its first or last frame.
    first = std::max(first, 0.0);
    last = std::min(last, static_cast<double>(count - 1));
    if (!(last >= first)) continue;
    for (auto i = static_cast<int64_t>(first); i <= static_cast<int64_t>(last); ++i)
      flags[static_cast<size_t>(i)] = true;
  }
  return flags;
}

// Adds up the pitch-class energy between two times, at 12000 / 2048 = 5.859375 frames a second: 10
// to 18 s takes frames 58 to 104. Frames flagged quiet count a quarter, and those beyond the end
// of `quiet` count in full.
std::array<float, 12> notes(const Features& features, double from, double to, const std::vector<bool>& quiet) {
  std::array<float, 12> sum{};
  int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(5.859375 * from)));
  int64_t last =
      std::min<int64_t>(static_cast<int64_t>(features.notes.size()), static_cast<int64_t>(std::floor(5.859375 * to)));
  for (int64_t i = first; i < last; ++i) {
    float scale = static_cast<size_t>(i) < quiet.size() && quiet[static_cast<size_t>(i)] ? 0.25f : 1.0f;
    for (size_t c = 0; c < 12; ++c) sum[c] += features.notes[static_cast<size_t>(i)][c] * scale;
  }
  return sum;
}

// Compares the twelve pitch-class sums with a major and a minor profile on each of the 12 notes.
// Input without a positive value, or without exactly 12 values, has no key.
std::optional<std::string> key(const std::vector<float>& chroma) {
  if (chroma.size() != 12 || std::none_of(chroma.begin(), chroma.end(), [](float v) { return v > 0; }))
    return std::nullopt;
  static const double major[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
  static const double minor[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
  static const char* names[12] = {"C",       "C\u266F", "D",       "E\u266D", "E",       "F",
                                  "F\u266F", "G",       "A\u266D", "A",       "B\u266D", "B"};
  auto pearson = [](const double* x, const double* y) {
    double mx = 0, my = 0;
    for (int i = 0; i < 12; ++i) mx += x[i], my += y[i];
    mx /= 12, my /= 12;
    double xy = 0, xx = 0, yy = 0;
    for (int i = 0; i < 12; ++i) {
      xy += (x[i] - mx) * (y[i] - my);
      xx += (x[i] - mx) * (x[i] - mx);
      yy += (y[i] - my) * (y[i] - my);
    }
    // Evenly spread energy has no variance; returning 0 avoids dividing by zero and leaves every
    // candidate below the threshold.
    return xx * yy == 0 ? 0.0 : xy / std::sqrt(xx * yy);
  };
  std::vector<std::pair<double, std::string>> candidates;
  for (int a = 0; a < 12; ++a) {
    double rotated[12];
    // Brings note `a` to position 0, where the profiles have their keynote: a = 9 tests the keys
    // on A.
    for (int i = 0; i < 12; ++i) rotated[i] = chroma[static_cast<size_t>((a + i) % 12)];
    candidates.emplace_back(pearson(rotated, major), std::string(names[a]) + " major");
    candidates.emplace_back(pearson(rotated, minor), std::string(names[a]) + " minor");
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  // The winner also needs a clear lead, because related keys share most of their notes: 0.80
  // against 0.77 gives no key.
  if (candidates[0].first >= 0.45 && candidates[0].first - candidates[1].first >= 0.05) return candidates[0].second;
  return std::nullopt;
}

// Beats per minute, found from how well the onset envelope matches a shifted copy of itself. Under
// 750 frames (8 s), without clear onsets, or with too weak a match, there is no tempo.
std::optional<double> tempo(std::span<const float> onsets, const std::vector<bool>* quiet) {
  const int64_t n = static_cast<int64_t>(onsets.size());
  if (n < 750) return std::nullopt;
  std::vector<float> x(onsets.begin(), onsets.end());
  {
    std::vector<float> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    float p99 = sorted[static_cast<size_t>(std::floor(0.99 * static_cast<double>(n - 1)))];
    float median = sorted[static_cast<size_t>(n / 2)];
    // Rhythm shows as rare high peaks over a low floor, so the 99th percentile must be 8 times the
    // median. A median near zero would make that test pass on almost nothing, so a fixed level
    // takes its place.
    bool rhythm = median <= 0.0001f ? p99 >= 0.0008f : p99 >= 8 * median;
    if (!rhythm) return std::nullopt;
  }
  std::vector<double> S(static_cast<size_t>(n + 1), 0.0);
  for (int64_t j = 0; j < n; ++j) S[static_cast<size_t>(j + 1)] = S[static_cast<size_t>(j)] + x[static_cast<size_t>(j)];
  std::vector<double> d(static_cast<size_t>(n));
  // Subtracts the mean of up to 46 frames on either side, leaving what stands out locally. The
  // running sums in S make each mean one subtraction.
  for (int64_t i = 0; i < n; ++i) {
    int64_t lo = std::max<int64_t>(0, i - 46), hi = std::min<int64_t>(n, i + 47);
    double mean = (S[static_cast<size_t>(hi)] - S[static_cast<size_t>(lo)]) / static_cast<double>(hi - lo);
    d[static_cast<size_t>(i)] = std::max(0.0, x[static_cast<size_t>(i)] - mean);
  }
  // Done before smoothing and matching, so onsets in the flagged frames don't vote for a tempo.
  if (quiet)
    for (size_t i = 0; i < quiet->size() && i < d.size(); ++i)
      if ((*quiet)[i]) d[i] = 0;
  static const double kernel[5] = {0.0625, 0.25, 0.375, 0.25, 0.0625};
  std::vector<double> e(static_cast<size_t>(n));
  double mean = 0;
  for (int64_t i = 0; i < n; ++i) {
    double v = 0;
    for (int k = -2; k <= 2; ++k) {
      int64_t j = i + k;
      if (j >= 0 && j < n) v += kernel[k + 2] * d[static_cast<size_t>(j)];
    }
    e[static_cast<size_t>(i)] = v;
    mean += v;
  }
  mean /= static_cast<double>(n);
  double G = 0;
  for (double& v : e) {
    v -= mean;
    G += v * v;
  }
  if (!(G > 0)) return std::nullopt;
  // Dividing by G makes a perfect match about 1. The factor n / (n - L) makes up for longer shifts
  // having fewer products to add.
  auto ac = [&](int64_t L) {
    if (L >= n) return 0.0;
    double sum = 0;
    for (int64_t j = 0; j < n - L; ++j) sum += e[static_cast<size_t>(j)] * e[static_cast<size_t>(j + L)];
    return sum / G * static_cast<double>(n) / static_cast<double>(n - L);
  };
  // Worked out one lag beyond the search on either side, because the refinement below reads both
  // neighbours of the winner.
  std::vector<double> acs(114, 0.0);
  for (int64_t L = 27; L <= 113; ++L) acs[static_cast<size_t>(L)] = ac(L);
  int64_t best = 28;
  double bestWeighted = -std::numeric_limits<double>::infinity();
  // A lag L means 5625 / L beats per minute, 5625 being 60 * 93.75, so the search runs from about
  // 201 down to 50. Lags that are multiples of the beat match too; the weight settles this by
  // favouring 120, with 60 and 240 scaled by about 0.61.
  for (int64_t L = 28; L <= 112; ++L) {
    double octave = std::log2(5625.0 / static_cast<double>(L) / 120);
    double weighted = acs[static_cast<size_t>(L)] * std::exp(-0.5 * octave * octave);
    if (weighted > bestWeighted) {
      bestWeighted = weighted;
      best = L;
    }
  }
  double a0 = acs[static_cast<size_t>(best - 1)], a1 = acs[static_cast<size_t>(best)],
         a2 = acs[static_cast<size_t>(best + 1)];
  // Tests the plain match rather than the weighted one, so a slow or fast song isn't refused for
  // its tempo.
  if (a1 < 0.25) return std::nullopt;
  double D = a0 - 2 * a1 + a2;
  double delta = D == 0 ? 0.0 : std::clamp(0.5 * (a0 - a2) / D, -0.5, 0.5);
  // The parabola finds the lag between frames: 47 with a delta of -0.125 is 46.875, exactly 120
  // beats per minute.
  return 5625.0 / (static_cast<double>(best) + delta);
}

// Times where the harmony shifts: once a second, the 8 s before are compared with the 8 s after.
// Points within 12 s of either end aren't tried, so a stretch under 24 s has none.
std::vector<double> changes(const Features& features, double from, double to, const std::vector<bool>& quiet) {
  std::vector<double> out;
  if (to - from < 24) return out;
  // Scaling to length 1 makes the comparison depend on the mix of notes, not on loudness. Silence
  // stays all zeros, which gives the highest score of 1 against anything.
  auto unitVector = [](std::array<float, 12> v) {
    double length = 0;
    for (float x : v) length += static_cast<double>(x) * x;
    length = std::sqrt(length);
    std::array<double, 12> u{};
    if (length > 0)
      for (size_t i = 0; i < 12; ++i) u[i] = v[i] / length;
    return u;
  };
  std::vector<double> times, scores;
  for (double t = from + 12; t <= to - 12; t += 1) {
    auto left = unitVector(notes(features, t - 8, t, quiet));
    auto right = unitVector(notes(features, t, t + 8, quiet));
    double dot = 0;
    for (size_t i = 0; i < 12; ++i) dot += left[i] * right[i];
    times.push_back(t);
    scores.push_back(1 - dot);
  }
  const int64_t last = static_cast<int64_t>(scores.size()) - 1;
  for (int64_t i = 0; i <= last; ++i) {
    double s = scores[static_cast<size_t>(i)];
    if (s < 0.12) continue;
    bool peak = true;
    // A change must be the highest score within 6 s on both sides. Equal scores both pass here,
    // and the 12 s spacing below then keeps the earlier.
    for (int64_t k = std::max<int64_t>(0, i - 6); k <= std::min(last, i + 6); ++k)
      if (scores[static_cast<size_t>(k)] > s) peak = false;
    if (!peak) continue;
    double t = times[static_cast<size_t>(i)];
    if (out.empty() || t >= out.back() + 12) out.push_back(t);
  }
  return out;
}

// The median loudness in dB over the given ranges, so a short burst or gap hardly moves it. Fewer
// than 4 blocks, 0.2 s in all, is too little to judge.
std::optional<double> level(const Features& features, const Ranges& ranges) {
  std::vector<bool> flags = mask(ranges, static_cast<int64_t>(features.levels.size()), 600, 600);
  std::vector<float> chosen;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) chosen.push_back(features.levels[i]);
  if (chosen.size() < 4) return std::nullopt;
  return upperMedian(std::move(chosen));
}

bool hit(const Features& features, double at) {
  const auto& o = features.onsets;
  int64_t a = static_cast<int64_t>(std::floor(93.75 * at));
  // Times within about 1.5 s of either end lack the full surroundings and answer false.
  if (a < 140 || a + 140 >= static_cast<int64_t>(o.size())) return false;
  float peak = *std::max_element(o.begin() + (a - 9), o.begin() + (a + 10));
  std::vector<float> context(o.begin() + (a - 140), o.begin() + (a - 9));
  context.insert(context.end(), o.begin() + (a + 10), o.begin() + (a + 141));
  return peak > std::max(1.0f, 4 * upperMedian(std::move(context)));
}

// Whether loudness climbs steadily over the 2 s before `into`, judged by a straight line through
// 41 levels. For into = 10 those are levels 159 to 199, ending just before the moment itself.
bool riser(const Features& features, double into) {
  const auto& levels = features.levels;
  int64_t a = static_cast<int64_t>(std::floor(20 * into));
  if (a < 41 || a - 1 >= static_cast<int64_t>(levels.size())) return false;
  double mx = 1.0, my = 0;  // x runs 0 … 2 s, so its mean is 1
  for (int i = 0; i <= 40; ++i) my += levels[static_cast<size_t>(a - 41 + i)];
  my /= 41;
  double sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i <= 40; ++i) {
    double x = i / 20.0 - mx, y = levels[static_cast<size_t>(a - 41 + i)] - my;
    sxy += x * y, sxx += x * x, syy += y * y;
  }
  // Constant loudness has no variance, and the fit below would divide by zero.
  if (!(sxx > 0) || !(syy > 0)) return false;
  // The line must rise at least 6 dB over the 2 s and explain 60% of the variation. A slope of 4
  // dB a second gives 8 dB and passes the first test, but a single late jump can fail the second.
  return sxy / sxx * 2 >= 6 && sxy * sxy / (sxx * syy) >= 0.6;
}

}  // namespace korvessan::MusicListening
