/*
 * Measures a track's level in 10 ms windows, derives from the whole series the level that counts
 * as loud, and shrinks each word to the last loud stretch inside its old range. The transcript
 * form of tighten() runs level(), hands the series to the word form, which asks threshold(), and
 * then cuts the words to the take's duration. Window k covers the time from k to k + 1 window
 * lengths, which is how words and levels are lined up.
 */
#include "media/sound/WordEdges.hpp"

#include "core/KorvessanError.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundFile.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::WordEdges {

namespace {

constexpr int windowsPerRead = 256;
constexpr int quietGap = 25;  // windows of quiet that end a loud stretch (250 ms)
// In windows of 10 ms: a word needs 50 ms of loud sound, and must cover 60 ms, to be moved.
constexpr int leastLoud = 5;
constexpr int leastCovered = 6;

}  // namespace

std::vector<double> level(const MediaAsset& asset, int32_t trackID, const std::filesystem::path& directory,
                          std::stop_token stop) {
  SoundFile file = SoundFile::openForReading(AudioProcessor::extract(asset, trackID, directory, stop));
  const int channels = file.channels();
  if (channels < 1) throw KorvessanError("audio_buffer_failed", "Cannot allocate a buffer to measure.");
  // 480 frames at 48 kHz. At least one frame, since the window is divided by below.
  const int64_t window = std::max<int64_t>(std::llround(file.rate() * every), 1);
  std::vector<float> buffer(static_cast<size_t>(window * windowsPerRead * channels));
  std::vector<double> levels;
  levels.reserve(static_cast<size_t>(file.frames() / window + 1));
  for (;;) {
    if (stop.stop_requested()) throw soundCancelled();
    int64_t n = file.read(buffer.data(), window * windowsPerRead);
    if (n == 0) break;
    for (int64_t first = 0; first < n; first += window) {
      // The last window of the sound may be shorter and is averaged over the frames it has.
      int64_t frames = std::min(window, n - first);
      double sum = 0;
      for (int c = 0; c < channels; ++c) {
        double squares = 0;
        for (int64_t i = 0; i < frames; ++i) {
          double x = buffer[static_cast<size_t>((first + i) * channels + c)];
          squares += x * x;
        }
        sum += squares / static_cast<double>(frames);
      }
      // Power is averaged over the channels instead of mixing their samples, so channels in
      // opposite phase don't cancel out.
      double mean = sum / channels;
      double dB = mean > 0 ? 10 * std::log10(mean) : -120.0;
      levels.push_back(dB < -120 ? -120.0 : dB);
    }
  }
  return levels;
}

// The noise floor is the quietest 200 ms in a row, found with a running sum over 20 windows; the
// peak is the 90th percentile, so a few bangs don't set it.
std::optional<double> threshold(const std::vector<double>& levels) {
  const size_t n = levels.size();
  if (n < 60) return std::nullopt;
  double window = 0;
  for (size_t i = 0; i < 20; ++i) window += levels[i];
  double quietest = window;
  for (size_t i = 20; i < n; ++i) {
    window += levels[i] - levels[i - 20];
    quietest = std::min(quietest, window);
  }
  // Digital silence measures -120 and would pull the floor far below any real noise, so it stops
  // at -90.
  double floor = std::max(quietest / 20, -90.0);
  std::vector<double> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  double peak = sorted[n * 9 / 10];
  if (peak - floor < 24) return std::nullopt;
  // 12 dB above the floor, but no lower than 30 and no higher than 18 dB below the peak. Floor -60
  // and peak -20 give -48; floor -90 gives -78, raised to -50; floor -50 and peak -24 give -38,
  // lowered to -42.
  double t = floor + 12;
  if (peak - 30 > t) t = peak - 30;
  if (peak - 18 < t) t = peak - 18;
  return t;
}

// `rms` holds levels in dB, as level() returns them. A word that can't be moved keeps its range,
// so the number and order of words stay the same.
std::vector<TranscriptWord> tighten(std::vector<TranscriptWord> words, const std::vector<double>& rms, double w) {
  std::optional<double> t = threshold(rms);
  if (!t) return words;
  const int64_t n = static_cast<int64_t>(rms.size());
  auto loud = [&](int64_t k) { return rms[static_cast<size_t>(k)] >= *t; };
  for (TranscriptWord& word : words) {
    const MediaTime oldStart = word.range.start;
    const MediaTime oldEnd = word.range.end();
    // A word whose times cannot be placed on the windows keeps them.
    if (!oldStart.isValid() || !oldEnd.isValid()) continue;
    const double start = oldStart.seconds(), end = oldEnd.seconds();
    double lowWindow = std::floor(start / w), highWindow = std::ceil(end / w);
    if (!std::isfinite(lowWindow) || !std::isfinite(highWindow)) continue;
    // Clamped while still a double, because converting one that int64_t can't hold is undefined. A
    // word from 1.234 to 1.518 s covers windows 123 up to, not including, 152.
    int64_t lo = lowWindow < 0 ? 0 : static_cast<int64_t>(std::min(lowWindow, static_cast<double>(n)));
    int64_t hi = highWindow > static_cast<double>(n) ? n : static_cast<int64_t>(std::max(highWindow, 0.0));
    if (hi - lo < leastCovered) continue;
    int64_t last = -1;
    for (int64_t k = hi - 1; k >= lo; --k)
      if (loud(k)) {
        last = k;
        break;
      }
    if (last < 0) continue;
    int64_t first = last;
    int count = 0;
    // Walking back from the last loud window, up to 24 quiet windows in a row are bridged; the
    // 25th ends the stretch, and anything louder before it is left out of the word.
    int budget = quietGap;
    for (int64_t k = last; k >= lo; --k) {
      if (loud(k)) {
        ++count;
        first = k;
        budget = quietGap;
      } else if (--budget == 0) {
        break;
      }
    }
    if (count < leastLoud) continue;
    // Keeps 30 ms before the stretch and 60 ms after it, within the old edges. Loud windows 140 to
    // 170 in a word from 1 to 2 s give 1.37 to 1.77 s.
    double newStart = std::max(start, static_cast<double>(first) * w - 0.03);
    double newEnd = std::min(end, static_cast<double>(last + 1) * w + 0.06);
    // A range under 80 ms is widened about its middle, as far as the old edges allow.
    if (newEnd - newStart < 0.08) {
      newStart = std::max(start, (newStart + newEnd) / 2 - 0.04);
      newEnd = std::min(newStart + 0.08, end);
    }
    MediaTime s = MediaTime::fromSeconds(newStart);
    MediaTime e = MediaTime::fromSeconds(newEnd);
    // Converting from seconds can round past the old edges, so the exact times are compared again.
    if (s < oldStart) s = oldStart;
    if (oldEnd < e) e = oldEnd;
    if (!(s < e) || (s == oldStart && e == oldEnd)) continue;
    MediaRange range(s, e - s);
    if (oldEnd < range.end() || !range.isValid()) continue;
    word.range = range;
  }
  return words;
}

SourceTranscript tighten(const SourceTranscript& transcript, const MediaAsset& asset,
                         const std::filesystem::path& directory, std::stop_token stop) {
  SourceTranscript out = transcript;
  // Set before the early return, so that a transcript without words counts as checked too.
  out.edges = version;
  if (out.words.empty()) return out;
  std::vector<double> levels = level(asset, transcript.audioTrackID, directory, stop);
  std::vector<TranscriptWord> words = tighten(std::move(out.words), levels, every);
  std::vector<TranscriptWord> kept;
  kept.reserve(words.size());
  for (TranscriptWord& word : words) {
    // A word that starts at or after the take's end gets no positive duration here and is dropped
    // below.
    if (asset.duration < word.range.end()) word.range.duration = asset.duration - word.range.start;
    if (MediaTime::zero < word.range.duration) kept.push_back(std::move(word));
  }
  out.words = std::move(kept);
  return out;
}

}  // namespace korvessan::WordEdges
