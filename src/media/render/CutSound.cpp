// The renderer's sound outputs: loudness and its profile, level series,
// short previews and the exact-length sound file of a cut, all read through
// the mixer.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "media/render/InterchangeExport.hpp"
#include "media/render/Mixer.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/Levels.hpp"
#include "media/sound/LoudnessMeter.hpp"

#include <fmt/format.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Rounds for the answer only, halves away from zero: -14.237 becomes -14.24.
double round2(double x) {
  return std::round(x * 100) / 100;
}
double round1(double x) {
  return std::round(x * 10) / 10;
}

// A range that ends exactly with the cut passes; one of zero length doesn't.
bool insideCut(const CompiledSequence& compiled, const MediaRange& range) {
  return range.isValid() && range.duration > MediaTime::zero && range.end() <= compiled.sequence().duration();
}

KorvessanError noAudio() {
  return KorvessanError("no_audio", "The cut has no enabled audio.");
}

// A sound file being written that is removed unless it was finished, and by
// every ending of the process but a crash.
struct SoundWriter {
  PartialFile partial;
  // Bound to what partial.path() gives, so `partial` has to stay declared above it: members are
  // initialised in the order they are declared.
  const fs::path& path;
  SNDFILE* file = nullptr;

  SoundWriter(fs::path at, int channels, int format) : partial(std::move(at)), path(partial.path()) {
    SF_INFO info{};
    info.samplerate = Mixer::rate;
    info.channels = channels;
    info.format = format;
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
      // Nothing of ours is there to remove.
      partial.keep();
      // No handle came back, so the null argument asks libsndfile for the error of the last failed
      // open.
      throw KorvessanError("file_error",
                           fmt::format("Couldn't create {}: {}", path.filename().string(), sf_strerror(nullptr)));
    }
    // The mix is float and the file integer PCM: samples beyond full scale are held at the limit
    // instead of wrapping round to the other sign.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  ~SoundWriter() {
    // Closed before the partial file goes.
    if (file) sf_close(file);
  }
  void write(const float* frames, int64_t count, const char* code) {
    // Counts here are frames, one sample for each channel, not single samples. A short count is a
    // failure, thrown under the caller's own error code.
    if (sf_writef_float(file, frames, count) != count)
      throw KorvessanError(code, fmt::format("Couldn't write {}: {}", path.filename().string(), sf_strerror(file)));
  }
  void close(const char* code) {
    int err = sf_close(file);
    // Cleared before the throw, as sf_close has let go of the handle even when it reports an
    // error; the destructor would otherwise close it twice.
    file = nullptr;
    if (err != 0) throw KorvessanError(code, fmt::format("Couldn't finish {}.", path.filename().string()));
  }
};

// The mixer's blocks of a second handed to `sink` on this thread while the
// mixer reads on ahead on a thread of its own, a block or two at most.
void streamBeside(Mixer& mixer, int64_t first, int64_t count, const std::function<void(const float*, int64_t)>& sink) {
  constexpr int64_t block = Mixer::rate;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::vector<float>> ready;
  bool done = false, abandoned = false;
  std::exception_ptr failure;
  std::thread reading([&] {
    try {
      mixer.stream(
          first, count,
          [&](const float* samples, int64_t frames) {
            // Copied before the lock is taken, so the consumer can go on taking blocks meanwhile.
            std::vector<float> copy(samples, samples + frames * Mixer::channels);
            std::unique_lock guard(lock);
            // Holds the mixer back while two blocks wait, which bounds the memory however long the
            // range is. Being abandoned also ends the wait, or the join below would never return.
            changed.wait(guard, [&] { return ready.size() < 2 || abandoned; });
            // Throwing out of the callback is how the mixer's stream is broken off early.
            if (abandoned) throw soundCancelled();
            ready.push_back(std::move(copy));
            changed.notify_all();
          },
          block);
    } catch (...) {
      std::lock_guard guard(lock);
      // After an abandonment the exception is most likely the one thrown above to stop the mixer,
      // and nobody is left to take it. Any earlier one is kept for the consumer's thread, since an
      // exception leaving a thread ends the process.
      if (!abandoned) failure = std::current_exception();
    }
    std::lock_guard guard(lock);
    // Reached after success and failure alike, so the consumer always wakes to an end.
    done = true;
    changed.notify_all();
  });
  // Ends the reading thread on every way out, also when `sink` throws. It is declared after all
  // that the thread uses, so it is destroyed first and the join comes while the lock, the queue
  // and the flags still exist.
  struct Join {
    std::thread& thread;
    std::mutex& lock;
    std::condition_variable& changed;
    bool& abandoned;
    ~Join() {
      {
        // Set under the lock, so the change can't slip in between the reader's look at the flag
        // and its going to sleep.
        std::lock_guard guard(lock);
        abandoned = true;
      }
      changed.notify_all();
      thread.join();
    }
  } join{reading, lock, changed, abandoned};
  for (;;) {
    std::vector<float> samples;
    {
      std::unique_lock guard(lock);
      changed.wait(guard, [&] { return !ready.empty() || done; });
      // Blocks already read are handed over before a failure is thrown: with one block queued and
      // the mixer failed, `sink` still gets that block first.
      if (ready.empty()) {
        if (failure) std::rethrow_exception(failure);
        return;
      }
      samples = std::move(ready.front());
      ready.pop_front();
      changed.notify_all();
    }
    // Called with the lock released, so the mixer can queue the next block while this one is
    // worked on.
    sink(samples.data(), static_cast<int64_t>(samples.size() / Mixer::channels));
  }
}

void makeFolder(const fs::path& file) {
  fs::path folder = file.parent_path();
  // A bare file name has no parent path, and then there is no folder to make.
  if (!folder.empty()) KorvessanPaths::makeFolder(folder);
}

}  // namespace

namespace SequenceRenderer {

// Sums up a finished meter for the answer. The meter counts from the start of the measured range,
// so `start` is added to every time given out to place it in the cut.
JSONValue profile(const LoudnessMeter& meter, double start) {
  const double total = meter.seconds();
  // A whole number of seconds, grown with the length to keep the series near 600 values: 600 s
  // gives a step of 1, 1500 s a step of 3.
  const double every = std::max(1.0, std::ceil(total / 600));
  std::vector<LoudnessMeter::ShortTerm> term = meter.shortTerm(every);

  JSONValue out = JSONValue::object();
  out["every"] = static_cast<int64_t>(every);
  JSONValue values = JSONValue::array();
  for (const auto& entry : term) values.push_back(entry.lufs ? JSONValue(round1(*entry.lufs)) : JSONValue(nullptr));
  out["shortTermLUFS"] = std::move(values);
  // With no value at all, the text still names where the first 3 s would have ended.
  double firstEnd = term.empty() ? 3 + start : term.front().end + start;
  out["shortTermEnds"] = fmt::format("Each value is the 3 s ending at {} s, then every {} s; null is silence.",
                                     AudioProcessor::decimalKey(round1(firstEnd)), static_cast<int64_t>(every));

  std::vector<LoudnessMeter::ShortTerm> heard;
  for (const auto& entry : term)
    if (entry.lufs) heard.push_back(entry);
  // Silent entries were left out above, so both values can be read here. Stable, so equally loud
  // stretches stay in the meter's order.
  std::stable_sort(heard.begin(), heard.end(), [](const auto& a, const auto& b) { return *a.lufs > *b.lufs; });
  std::vector<LoudnessMeter::ShortTerm> chosen;
  for (const auto& entry : heard) {
    if (chosen.size() == 3) break;
    // Picks from the loudest down and passes over stretches that overlap one already chosen. Ends
    // at 10 and 12 s share a second; ends at 10 and 13 s only touch, and both may stay.
    bool near =
        std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) { return std::fabs(entry.end - c.end) < 3; });
    if (!near) chosen.push_back(entry);
  }
  JSONValue loudest = JSONValue::array();
  for (const auto& c : chosen)
    loudest.push_back(
        {{"start", round1(start + c.end - 3)}, {"end", round1(start + c.end)}, {"shortTermLUFS", round1(*c.lufs)}});
  out["loudest"] = std::move(loudest);

  std::vector<LoudnessMeter::Peak> windows = meter.peaks(every);
  // Sorted as a copy, because the ceiling list below goes through the windows in the meter's own
  // order.
  std::vector<LoudnessMeter::Peak> highest = windows;
  std::stable_sort(highest.begin(), highest.end(), [](const auto& a, const auto& b) { return a.dBTP > b.dBTP; });
  JSONValue peaks = JSONValue::array();
  for (size_t i = 0; i < highest.size() && i < 5; ++i)
    peaks.push_back({{"start", round1(start + highest[i].start)},
                     {"end", round1(start + highest[i].start + every)},
                     {"truePeakDBTP", round1(highest[i].dBTP)}});
  out["peaks"] = std::move(peaks);
  JSONValue over = JSONValue::array();
  for (const auto& w : windows) {
    if (over.size() == 20) break;
    // Compared before rounding: a peak of -0.96 is over the ceiling and listed, though it shows as
    // -1.0.
    if (w.dBTP > -1.0) over.push_back({{"start", round1(start + w.start)}, {"truePeakDBTP", round1(w.dBTP)}});
  }
  out["overCeiling"] = std::move(over);
  return out;
}

JSONValue loudness(const std::shared_ptr<const CompiledSequence>& compiled, const std::optional<MediaRange>& range,
                   std::stop_token stop) {
  // An empty cut measured whole gives a range of zero length, so it is refused as invalid_range
  // before the check for audio.
  MediaRange measured = range ? *range : MediaRange(MediaTime::zero, compiled->sequence().duration());
  if (!insideCut(*compiled, measured)) throw KorvessanError("invalid_range", "Measure a range inside the cut.");
  if (compiled->audioMix().empty()) throw noAudio();

  Mixer mixer(compiled, stop);
  LoudnessMeter meter(Mixer::rate, Mixer::channels);
  int64_t first = Mixer::frameAt(measured.start);
  // The difference of two frame positions, not the duration converted by itself, so ranges that
  // touch share no frame and leave none out.
  int64_t count = Mixer::frameAt(measured.end()) - first;
  // The mixer reads the next second while the meter measures this one.
  streamBeside(mixer, first, count, [&](const float* samples, int64_t frames) {
    // The meter counts single samples where the mixer counts frames, hence the factor.
    meter.add(samples, static_cast<size_t>(frames) * Mixer::channels);
  });

  JSONValue answer = JSONValue::object();
  // Empty when nothing could be measured; the answer then holds null and a note, while the peaks
  // are still given.
  std::optional<double> integrated = meter.integrated();
  answer["integratedLUFS"] = integrated ? JSONValue(round2(*integrated)) : JSONValue(nullptr);
  answer["samplePeakDBFS"] = round2(meter.samplePeakDBFS());
  answer["truePeakDBTP"] = round2(meter.truePeakDBTP());
  toJSON(answer["range"], measured);
  answer["seconds"] = round2(meter.seconds());
  answer["editRevision"] = compiled->revision();
  answer["sequenceID"] = compiled->sequence().id;
  answer["method"] =
      "ITU-R BS.1770-4 (EBU R128): K-weighted stereo mix, 400 ms blocks every 100 ms, gated at −70 LUFS and 10 LU "
      "under; true peak 4× oversampled.";
  if (!integrated) answer["note"] = "Nothing to measure: loudness needs at least 0.4 s of sound above −70 LUFS.";
  answer["profile"] = profile(meter, measured.start.seconds());
  return answer;
}

Levels levels(const std::shared_ptr<const CompiledSequence>& compiled, const MediaRange& range, double every,
              std::stop_token stop) {
  if (!insideCut(*compiled, range)) throw KorvessanError("invalid_range", "Measure a stretch inside the cut.");
  if (compiled->audioMix().empty()) throw noAudio();
  // Seconds to whole frames, never fewer than one, so a tiny `every` still gives a window that can
  // fill.
  int64_t window = std::max<int64_t>(1, std::llround(every * Mixer::rate));
  LevelMeter meter(window);
  Mixer mixer(compiled, stop);
  int64_t first = Mixer::frameAt(range.start);
  mixer.stream(first, Mixer::frameAt(range.end()) - first, [&](const float* samples, int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) meter.add(samples + i * Mixer::channels, Mixer::channels);
  });
  // Must come after the last sample and before the lists are moved out of the meter.
  meter.flush();
  return Levels{range.start.seconds(), every, std::move(meter.peaks), std::move(meter.rms)};
}

JSONValue audioPreview(const std::shared_ptr<const CompiledSequence>& compiled, const MediaRange& range,
                       const fs::path& url, std::stop_token stop) {
  // Exactly 30 seconds is still accepted.
  if (!range.isValid() || range.end() > compiled->sequence().duration() || range.duration.seconds() > 30)
    throw KorvessanError("invalid_range", "Audio samples need a valid range of up to 30 seconds.");
  if (compiled->audioMix().empty()) throw noAudio();
  makeFolder(url);
  // Written beside the destination and moved over it only when complete, so
  // a failure never takes a file that was already there.
  fs::path temp = url.parent_path() / (newID(".korvessan") + ".wav");
  SoundWriter writer(temp, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  Mixer mixer(compiled, stop);
  std::vector<float> mono;
  int64_t first = Mixer::frameAt(range.start);
  mixer.stream(first, Mixer::frameAt(range.end()) - first, [&](const float* samples, int64_t frames) {
    mono.resize(static_cast<size_t>(frames));
    // The mean of left and right, 0.8 and 0.4 giving 0.6, is never louder than the louder side, so
    // folding to mono adds no clipping.
    for (int64_t i = 0; i < frames; ++i) mono[i] = (samples[2 * i] + samples[2 * i + 1]) / 2;
    writer.write(mono.data(), frames, "audio_preview_failed");
  });
  // The order matters: closing completes the file, the rename puts it in place, and only then is
  // the temporary file given up. If closing or renaming throws, the writer still removes it.
  writer.close("audio_preview_failed");
  fs::rename(temp, url);
  writer.partial.keep();

  JSONValue answer = JSONValue::object();
  answer["path"] = url.string();
  answer["mimeType"] = "audio/wav";
  answer["editRevision"] = compiled->revision();
  toJSON(answer["range"], range);
  return answer;
}

}  // namespace SequenceRenderer

namespace InterchangeExport {

bool writeSound(const std::shared_ptr<const CompiledSequence>& compiled, double length, const fs::path& url,
                std::stop_token stop) {
  // No audio is an answer here, not an error: false comes back before any folder or file is made.
  if (compiled->audioMix().empty()) return false;
  makeFolder(url);
  SoundWriter writer(url, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  const int64_t total = std::llround(length * Mixer::rate);
  // The file lasts exactly `length` seconds. A cut of 8 s asked for 10 gives 8 s of mix and 2 s of
  // silence; a cut of 12 s is ended at 10.
  const int64_t mixed = std::min(total, Mixer::frameAt(compiled->sequence().duration()));
  Mixer mixer(compiled, stop);
  if (mixed > 0)
    mixer.stream(0, mixed,
                 [&](const float* samples, int64_t frames) { writer.write(samples, frames, "sound_failed"); });
  std::vector<float> silence;
  for (int64_t written = std::max<int64_t>(mixed, 0); written < total;) {
    // The mixer, which was given the token, has no part in the silence, so a stop is looked for
    // here before each second.
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The sound work was cancelled.");
    int64_t k = std::min<int64_t>(total - written, Mixer::rate);
    silence.assign(static_cast<size_t>(k) * 2, 0.0f);
    writer.write(silence.data(), k, "sound_failed");
    written += k;
  }
  writer.close("sound_failed");
  // Only a file that closed without error is kept; any throw before this leaves it to be removed.
  writer.partial.keep();
  return true;
}

}  // namespace InterchangeExport
}  // namespace korvessan

namespace korvessan {

std::vector<float> SequenceReader::sound(const MediaRange& range) {
  if (!insideCut(*compiled_, range)) throw KorvessanError("invalid_range", "Measure a stretch inside the cut.");
  if (compiled_->audioMix().empty()) throw noAudio();
  // Made at the first call and kept for the later ones, so reading many ranges of one cut sets up
  // a single mixer.
  if (!mixer_) mixer_ = std::make_shared<Mixer>(compiled_);
  int64_t first = Mixer::frameAt(range.start);
  int64_t count = Mixer::frameAt(range.end()) - first;
  // Interleaved, one value per channel for each frame; a second of sound holds the rate times the
  // channels.
  std::vector<float> out(static_cast<size_t>(count) * Mixer::channels);
  mixer_->read(first, count, out.data());
  return out;
}

}  // namespace korvessan
