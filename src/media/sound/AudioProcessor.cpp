/*
 * Decodes one audio track of a take into a cached sound file and does its work on that copy:
 * `processed` renders effects into a second cached file, while `measure` and `levels` read the
 * copy for loudness figures. These three call `extract` first, which decodes only when no copy has
 * the expected name. Cache names are built from digests of what determines the content. New files
 * are written under a temporary name and moved into place after closing, so callers must keep the
 * order of write, close, `install` and `keep`. The block loops check the stop token as they go and
 * throw when it is set.
 */
#include "media/sound/AudioProcessor.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/read/ReadStall.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundFile.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <uuid/uuid.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

namespace korvessan::AudioProcessor {

namespace fs = std::filesystem;

namespace {

// In frames, like `readBlock`: buffers are this many times the channel count.
constexpr int64_t silenceBlock = 4096;
constexpr int64_t readBlock = 4096;

void makeFolder(const fs::path& folder) {
  std::error_code ec;
  KorvessanPaths::makeFolder(folder, ec);
  if (ec) throw KorvessanError("file_error", fmt::format("Couldn't create {}: {}.", folder.string(), ec.message()));
}

// `lstat` doesn't follow links, so even a dangling link counts as present, just as it blocks the
// no-replace rename in `install`.
bool present(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Where a decoded block goes in the copy. Blocks without a usable time, and
// times past the take's recorded end (plus a second of slack), are appended
// where the file ends: one bad timestamp must not pad the copy with hours of
// silence. A block within a millisecond of the end joins it, so the
// resampler's rounding never leaves one-frame gaps.
int64_t targetFrame(double seconds, double limit, int64_t length) {
  // NaN, infinite and negative times all end up at the file's end.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= limit) return length;
  int64_t p = std::llround(seconds * rate);
  // At 48000 frames a second, a block stamped 2.0005 s maps to frame 96024; with 96000 frames
  // written, the 24 between them are within the 48 allowed and the block is joined on. A target
  // earlier than that margin is returned as it is, and `extract` then adds no silence.
  if (std::llabs(p - length) <= rate / 1000) return length;
  return p;
}

}  // namespace

// Gives the shortest digits that read back as the same double, never with an exponent, and ".0" on
// whole numbers: 5 becomes "5.0". The text is part of cache names, so a change in format orphans
// the existing copies.
std::string decimalKey(double value) {
  std::array<char, 400> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::string text = ec == std::errc() ? std::string(buffer.data(), end) : fmt::format("{}", value);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

// A take whose path, size or modification time changes gets a new key, so its old copy is no
// longer found. Changing the closing tag does the same for all takes.
std::string keyText(const MediaAsset& asset, int32_t trackID) {
  return fmt::format("{}:{}:{}:{}:pcm48-v3", asset.path, asset.fileSize, decimalKey(asset.modifiedAt), trackID);
}

std::string cacheName(const MediaAsset& asset, int32_t trackID) {
  return digest(keyText(asset, trackID)) + ".caf";
}

std::string digest(std::string_view bytes) {
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failure has to throw: with `length` still 0, different keys would all share one empty
  // digest.
  if (EVP_Digest(bytes.data(), bytes.size(), hash, &length, EVP_sha256(), nullptr) != 1)
    throw KorvessanError("digest_failed", "Couldn't compute a SHA-256 digest.");
  std::string text;
  text.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) text += fmt::format("{:02x}", hash[i]);
  return text;
}

// The temporary sits in the target's own directory because a rename can't cross file systems. The
// random name keeps parallel decodes of the same track apart.
fs::path temporaryFile(const fs::path& directory) {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_upper(id, text);
  return directory / (std::string(text) + ".caf");
}

void install(const fs::path& temp, const fs::path& at) {
  // The kernel checks for an existing target and renames in one step, so two writers can't both
  // succeed and a file already handed out is never replaced.
  if (::syscall(SYS_renameat2, AT_FDCWD, temp.c_str(), AT_FDCWD, at.c_str(), RENAME_NOREPLACE) == 0) return;
  // Saved at once, since the calls that follow may overwrite `errno`.
  int err = errno;
  if (err == EEXIST || present(at)) {
    // Another task or process finished first: its file is as good as ours.
    ::unlink(temp.c_str());
    return;
  }
  ::unlink(temp.c_str());
  // Comes before the general error, so whatever this check throws is what the caller sees.
  KorvessanPaths::checkStillUsable(at.parent_path());
  throw KorvessanError("file_error",
                       fmt::format("Couldn't move the decoded sound to {}: {}.", at.string(), std::strerror(err)));
}

fs::path extract(const MediaAsset& asset, int32_t trackID, const fs::path& directory, std::stop_token stop) {
  fs::path target = directory / cacheName(asset, trackID);
  if (present(target)) {
    // A copy is handed out only while the take is still the recorded file.
    MediaInspector::checkedURL(asset);
    return target;
  }
  makeFolder(directory);
  // Lives until the function returns, so it spans both the opening and the whole decode.
  MediaAccess access({asset});
  fs::path url = MediaInspector::checkedURL(asset);
  if (stop.stop_requested()) throw soundCancelled();
  std::shared_ptr<MediaReader> reader = MediaReader::open(url, stop);
  std::optional<SoundDecoder> decoder;
  try {
    int index = SoundDecoder::streamIndex(*reader, trackID);
    if (index < 0)
      throw KorvessanError("audio_track_not_found", fmt::format("Source audio track {} not found.", trackID));
    // Mono stays mono, and a source with two or more channels is decoded to two.
    int channels = SoundDecoder::sourceChannels(*reader, index) < 2 ? 1 : 2;
    decoder.emplace(reader, index, rate, channels);
  } catch (...) {
    // The reader is already open here, so it is cancelled before the error goes on.
    ReadStall::cancel(reader);
    throw;
  }

  fs::path temp = temporaryFile(directory);
  // Declared before the file is created and released by `keep` only after `install`, so it is in
  // force on every exit by exception between them.
  PartialFile partial(temp);
  std::optional<SoundFile> made;
  try {
    made.emplace(SoundFile::create(temp, rate, decoder->channels()));
  } catch (...) {
    // Lets a problem with the folder itself be reported ahead of the failed creation.
    KorvessanPaths::checkStillUsable(directory);
    throw;
  }
  SoundFile& file = *made;
  double limit = asset.duration.seconds();
  // A 10 s take gets a limit of 11, so a block stamped 11 s or later is appended at the end. With
  // an unknown or zero duration the limit is 1.
  limit = std::isfinite(limit) && limit > 0 ? limit + 1 : 1;
  const int channels = decoder->channels();
  std::vector<float> zeros(static_cast<size_t>(silenceBlock) * channels, 0.0f);
  decoder->run(
      [&](const float* samples, int64_t frames, double seconds) {
        int64_t p = targetFrame(seconds, limit, file.frames());
        // Fills a gap in pieces: 10000 missing frames are written as 4096, 4096 and 1808, with a
        // check for cancelling after each.
        while (file.frames() < p) {
          file.write(zeros.data(), std::min(p - file.frames(), silenceBlock));
          if (stop.stop_requested()) throw soundCancelled();
        }
        // Blocks are only ever appended; one stamped earlier than the file's end doesn't overwrite
        // what is there.
        file.write(samples, frames);
      },
      stop, [&] { return url.filename().string(); });
  file.close();
  install(temp, target);
  // By now the temporary name is gone, either renamed or removed because another writer came
  // first.
  partial.keep();
  return target;
}

namespace {

// RBJ biquad in direct form I, 64-bit throughout, one state per channel.
struct Biquad {
  // The defaults pass the input through unchanged.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  struct State {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  std::vector<State> states;

  // Dividing by `a0` here saves `run` a division per sample. `states` gets one entry per channel,
  // and `run` may only be called with an index below that count.
  static Biquad make(double b0, double b1, double b2, double a0, double a1, double a2, int channels) {
    Biquad q;
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
    q.states.resize(channels);
    return q;
  }
  double run(double x, int c) {
    State& s = states[c];
    double y = b0 * x + b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;
    // The older value moves first; the other way round, the previous sample would be lost.
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
  }
};

// Keeps a cutoff just under half the sample rate. At or beyond half, the sine in `highPass`
// reaches zero or turns negative and the filter would no longer settle.
double below(double hz) {
  return std::min(hz, rate * 0.49);
}

Biquad highPass(double hz, int channels) {
  double w = 2 * std::numbers::pi * below(hz) / rate;
  // The divisor is twice a Q of √2/2, the Butterworth value, which has no bump at the cutoff.
  double alpha = std::sin(w) / (2 * std::numbers::sqrt2 / 2);
  double c = std::cos(w);
  return Biquad::make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha, channels);
}

// Shelves with slope 1. Gains beyond -96…+24 dB only make noise, so they are held there.
Biquad shelf(double hz, double gainDB, bool high, int channels) {
  // Divided by 40, not 20, because the formulas apply A twice: for 12 dB, A is about 2 and the
  // shelf's gain about 4.
  double A = std::pow(10.0, std::clamp(gainDB, -96.0, 24.0) / 40);
  double w = 2 * std::numbers::pi * hz / rate;
  double c = std::cos(w);
  // With slope 1 the term that depends on A drops out of the general formula and leaves √2.
  double alpha = std::sin(w) / 2 * std::numbers::sqrt2;
  double r = 2 * std::sqrt(A) * alpha;
  if (!high)
    return Biquad::make(A * ((A + 1) - (A - 1) * c + r), 2 * A * ((A - 1) - (A + 1) * c),
                        A * ((A + 1) - (A - 1) * c - r), (A + 1) + (A - 1) * c + r, -2 * ((A - 1) + (A + 1) * c),
                        (A + 1) + (A - 1) * c - r, channels);
  // The high shelf mirrors the low one: the terms with the cosine change sign.
  return Biquad::make(A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c),
                      A * ((A + 1) + (A - 1) * c - r), (A + 1) - (A - 1) * c + r, 2 * ((A - 1) - (A + 1) * c),
                      (A + 1) - (A - 1) * c - r, channels);
}

// The share of the remaining distance covered in one frame. After `seconds` about 63% of a step
// has been made.
double coefficient(double seconds) {
  return 1 - std::exp(-1.0 / (seconds * rate));
}

// Feed-forward compressor over the loudest channel of each frame, no look
// ahead. Attack 10 ms, release 150 ms. The head room sets the ratio: a
// full-scale input comes out 6 dB above the threshold; there is no expansion.
struct Compressor {
  double threshold;
  double slope;  // dB of reduction per dB over the threshold
  // The smoothed reduction in dB, carried from frame to frame.
  double reduction = 0;
  double attack = coefficient(0.010);
  double release = coefficient(0.150);

  explicit Compressor(double thresholdDB) : threshold(std::isfinite(thresholdDB) ? thresholdDB : -20) {
    constexpr double headRoom = 6;
    // A threshold of -18 gives a ratio of 3 and a slope of 2/3, so a 0 dB input is cut by 12 dB to
    // -12. From -6 dB up the ratio is 1, the slope 0, and nothing is reduced.
    double ratio = threshold < -headRoom ? -threshold / headRoom : 1;
    slope = 1 - 1 / ratio;
  }
  double gain(double peak) {
    // The floor keeps silence at -240 dB instead of the logarithm of zero.
    double level = 20 * std::log10(std::max(peak, 1e-12));
    double want = level > threshold ? (level - threshold) * slope : 0;
    // Uses the quick attack while more reduction is wanted and the slow release while less is.
    reduction += (want - reduction) * (want > reduction ? attack : release);
    return std::pow(10.0, -reduction / 20);
  }
};

// Peak limiter with its ceiling at full scale: it clamps at once (nothing
// looks ahead, so nothing is delayed) and lets go over 50 ms.
struct Limiter {
  double g = 1;
  double release = coefficient(0.050);
  double gain(double peak) {
    double want = peak > 1 ? 1 / peak : 1;
    // A drop takes effect on the same frame, so `peak * g` stays at or below 1. After a peak of 2,
    // g is 0.5 and then climbs towards 1 without passing the wanted gain.
    g = want < g ? want : g + (want - g) * release;
    return g;
  }
};

}  // namespace

fs::path processed(const MediaAsset& asset, int32_t trackID, const AudioEffects& effects, const fs::path& directory,
                   std::stop_token stop) {
  fs::path decoded = extract(asset, trackID, directory, stop);
  // With nothing to apply, the caller gets the decoded copy itself, not a second file.
  if (!effects.isActive()) return decoded;
  // The name joins the decoded copy's name with a digest of the settings, so equal settings on the
  // same copy share one file.
  fs::path target = directory / (decoded.filename().string() + digest(json::dump(encode(effects))) + "-dsp-v1.caf");
  if (present(target)) return target;

  SoundFile in = SoundFile::openForReading(decoded);
  const int channels = in.channels();
  if (channels < 1) throw KorvessanError("audio_buffer_failed", "Cannot allocate DSP output.");
  // The filters run in the order they are added: high pass, bass, treble. They are made once,
  // outside the read loop, so their states carry over block borders without a jump.
  std::vector<Biquad> chain;
  // Zero or less turns the filter off; a positive cutoff below 20 Hz is raised to 20.
  if (effects.highPassHz > 0) chain.push_back(highPass(std::max(effects.highPassHz, 20.0), channels));
  // A shelf of 0 dB changes nothing and is left out, and so is a gain that isn't finite.
  if (effects.bassDB != 0 && std::isfinite(effects.bassDB))
    chain.push_back(shelf(180, effects.bassDB, false, channels));
  if (effects.trebleDB != 0 && std::isfinite(effects.trebleDB))
    chain.push_back(shelf(6000, effects.trebleDB, true, channels));
  std::optional<Compressor> compressor;
  if (effects.compressor) compressor.emplace(effects.thresholdDB);
  std::optional<Limiter> limiter;
  if (effects.limiter) limiter.emplace();

  fs::path temp = temporaryFile(directory);
  PartialFile partial(temp);
  SoundFile out = SoundFile::create(temp, rate, channels);
  std::vector<float> block(static_cast<size_t>(readBlock) * channels);
  std::vector<double> frame(channels);
  // Our own DSP renders every frame it is given at once, so the rendering can
  // never stall the way an audio engine waiting for input can.
  for (;;) {
    if (stop.stop_requested()) throw soundCancelled();
    int64_t n = in.read(block.data(), readBlock);
    if (n == 0) break;
    for (int64_t i = 0; i < n; ++i) {
      float* samples = block.data() + i * channels;
      double peak = 0;
      for (int c = 0; c < channels; ++c) {
        double x = samples[c];
        for (Biquad& q : chain) x = q.run(x, c);
        frame[c] = x;
        // The loudest channel after the filters decides one gain for the whole frame, so the
        // balance between channels doesn't move.
        peak = std::max(peak, std::fabs(x));
      }
      double g = compressor ? compressor->gain(peak) : 1;
      // The limiter judges the level the compressor leaves. A peak of 4 with a compressor gain of
      // 0.4 arrives as 1.6, the limiter answers 0.625, and the total of 0.25 brings the peak to 1.
      if (limiter) g *= limiter->gain(peak * g);
      for (int c = 0; c < channels; ++c) samples[c] = static_cast<float>(frame[c] * g);
    }
    out.write(block.data(), n);
  }
  out.close();
  install(temp, target);
  partial.keep();
  return target;
}

JSONValue measure(const MediaAsset& asset, int32_t trackID, const fs::path& directory, std::stop_token stop) {
  SoundFile file = SoundFile::openForReading(extract(asset, trackID, directory, stop));
  const int channels = file.channels();
  if (channels < 1) throw KorvessanError("audio_buffer_failed", "Cannot allocate analysis buffer.");
  std::vector<float> block(static_cast<size_t>(readBlock) * channels);
  double peak = 0;
  double squares = 0;
  int64_t count = 0;
  std::vector<double> blockPeaks;
  for (;;) {
    if (stop.stop_requested()) throw soundCancelled();
    int64_t n = file.read(block.data(), readBlock);
    if (n == 0) break;
    double top = 0;
    // Samples of all channels are pooled, so the peak and RMS describe the track as a whole.
    for (int64_t i = 0; i < n * channels; ++i) {
      double x = block[i];
      squares += x * x;
      top = std::max(top, std::fabs(x));
    }
    peak = std::max(peak, top);
    count += n * channels;
    blockPeaks.push_back(top);
  }
  JSONValue waveform = JSONValue::array();
  size_t total = blockPeaks.size();
  // Rounds up to keep the waveform at 400 points or fewer: 1000 blocks give a step of 3 and 334
  // points, the last from a single block.
  size_t step = total <= 400 ? 1 : (total + 399) / 400;
  for (size_t k = 0; k < total; k += step)
    waveform.push_back(*std::max_element(blockPeaks.begin() + k, blockPeaks.begin() + std::min(k + step, total)));
  // The mean square is a power, hence 10 times the logarithm where the peak takes 20. The two
  // floors both come out at -240 dB, and counting at least one sample avoids dividing by zero for
  // an empty file.
  return JSONValue{
      {"assetID", asset.id},
      {"audioTrackID", trackID},
      {"samplePeakDBFS", 20 * std::log10(std::max(peak, 1e-12))},
      {"rmsDBFS", 10 * std::log10(std::max(squares / static_cast<double>(std::max<int64_t>(count, 1)), 1e-24))},
      {"waveformPeaks", std::move(waveform)},
      {"note", "Sample peak and RMS, not integrated LUFS or true peak."}};
}

Levels levels(const MediaAsset& asset, int32_t trackID, double start, double end, double every,
              const fs::path& directory, std::stop_token stop) {
  SoundFile file = SoundFile::openForReading(extract(asset, trackID, directory, stop));
  const double r = file.rate();
  const int channels = file.channels();
  double from = std::round(start * r);
  // An end beyond the file is cut back to its last frame.
  double to = std::min(static_cast<double>(file.frames()), std::round(end * r));
  // Written as negations so that a NaN start, which fails both comparisons, is refused. This must
  // precede the casts below, since converting NaN to an integer is undefined.
  if (!(to > from) || !(from >= 0))
    throw KorvessanError("invalid_range", fmt::format("Measure a stretch inside the take: it\u2019s {:.1f} s long.",
                                                      r > 0 ? static_cast<double>(file.frames()) / r : 0.0));
  int64_t first = static_cast<int64_t>(from);
  int64_t last = static_cast<int64_t>(to);
  if (channels < 1) throw KorvessanError("audio_buffer_failed", "Cannot allocate a buffer to measure.");
  constexpr int64_t room = 8192;
  std::vector<float> buffer(static_cast<size_t>(room) * channels);
  double windowFrames = std::round(r * every);
  // A window of 0.1 s at 48000 frames a second is 4800 frames; one that rounds to less than a
  // frame, or isn't finite, becomes one frame.
  LevelMeter meter(std::isfinite(windowFrames) && windowFrames >= 1 ? static_cast<int64_t>(windowFrames) : 1);
  file.seek(first);
  int64_t remaining = last - first;
  while (remaining > 0) {
    if (stop.stop_requested()) throw soundCancelled();
    // The last read is shortened to what remains, so frames past the requested end never reach the
    // meter.
    int64_t n = file.read(buffer.data(), std::min(remaining, room));
    if (n == 0) break;
    for (int64_t i = 0; i < n; ++i) meter.add(buffer.data() + i * channels, channels);
    remaining -= n;
  }
  // Has to run before the lists are moved out of the meter.
  meter.flush();
  // `start` and `every` go back as they were asked for, not as rounded to whole frames.
  return Levels{start, every, std::move(meter.peaks), std::move(meter.rms)};
}

}  // namespace korvessan::AudioProcessor
