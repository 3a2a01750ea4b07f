#include "media/speech/LocalTranscriber.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/footage/HubCache.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundFile.hpp"
#include "media/speech/SpokenStretches.hpp"
#include "media/speech/Wav2Vec2.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>
#include <unordered_set>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace korvessan::LocalTranscriber {

namespace fs = std::filesystem;

namespace {

constexpr int hearingRate = 16000;
constexpr int framesPerSecond = 100;  // the recogniser's frames

fs::path modelFolder() {
  return fs::path(KORVESSAN_POCKETSPHINX_MODELDIR) / "en-us";
}

bool modelInstalled() {
  std::error_code ec;
  fs::path m = modelFolder();
  return fs::is_directory(m / "en-us", ec) && fs::is_regular_file(m / "en-us.lm.bin", ec) &&
         fs::is_regular_file(m / "cmudict-en-us.dict", ec);
}

KorvessanError unavailable(const std::string& language) {
  return KorvessanError("transcription_unavailable", "Local transcription is unavailable for " + language +
                                                         " on this computer. A timed transcript can also be imported.");
}

// Silence, breaths and noises the recogniser marks, which are no words.
bool isFiller(const std::string& word) {
  if (word.empty() || word == "<s>" || word == "</s>" || word == "<sil>" || word == "[NOISE]") return true;
  return word.size() >= 4 && word.rfind("++", 0) == 0 && word.compare(word.size() - 2, 2, "++") == 0;
}

// "read(2)" is the dictionary's second pronunciation of "read".
std::string plain(std::string word) {
  size_t open = word.rfind('(');
  if (open != std::string::npos && open > 0 && word.back() == ')') word.erase(open);
  return word;
}

struct DecoderFree {
  void operator()(ps_decoder_t* d) const { ps_free(d); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

std::unique_ptr<ps_decoder_t, DecoderFree> newDecoder() {
  // The recogniser logs to one file for the whole process: a "-logfn" given to
  // each decoder closes and reopens it under transcriptions running on other
  // threads, which corrupted the heap. Logging is turned off once instead, and
  // decoders are made one at a time.
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  static std::mutex making;
  std::lock_guard lock(making);
  fs::path m = modelFolder();
  std::string hmm = (m / "en-us").string(), lm = (m / "en-us.lm.bin").string(),
              dict = (m / "cmudict-en-us.dict").string();
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(), nullptr);
  if (!config) throw KorvessanError("transcription_failed", "The on-device speech model couldn't be loaded.");
  ps_decoder_t* decoder = ps_init(config);
  cmd_ln_free_r(config);
  if (!decoder) throw KorvessanError("transcription_failed", "The on-device speech model couldn't be loaded.");
  return std::unique_ptr<ps_decoder_t, DecoderFree>(decoder);
}

// A decoder and the cepstral means it started from. Making one reads the
// whole model, dictionary and language model, which cost more than hearing
// a short take, so decoders are kept for the next take. What a finished take
// leaves behind, the noise level and the cepstral means, is put back first,
// so every take is heard as a new decoder would hear it.
class Decoder {
public:
  Decoder() : ps_(newDecoder()) {
    const cmn_t* cmn = ps_get_feat(ps_.get())->cmn_struct;
    const auto n = static_cast<size_t>(cmn->veclen);
    mean_.assign(cmn->cmn_mean, cmn->cmn_mean + n);
    var_.assign(cmn->cmn_var, cmn->cmn_var + n);
    sum_.assign(cmn->sum, cmn->sum + n);
    frames_ = cmn->nframe;
  }
  ps_decoder_t* get() const { return ps_.get(); }
  void reset() {
    // A new stream: the noise level heard and the frames counted start again.
    ps_start_stream(ps_.get());
    cmn_t* cmn = ps_get_feat(ps_.get())->cmn_struct;
    std::copy(mean_.begin(), mean_.end(), cmn->cmn_mean);
    std::copy(var_.begin(), var_.end(), cmn->cmn_var);
    std::copy(sum_.begin(), sum_.end(), cmn->sum);
    cmn->nframe = frames_;
  }

private:
  std::unique_ptr<ps_decoder_t, DecoderFree> ps_;
  std::vector<mfcc_t> mean_, var_, sum_;
  int32 frames_ = 0;
};

// Each decoder holds its own copy of the model, some 120 MB: takes brought
// in together are heard a few at a time, by as many decoders, rather than
// each loading a model of its own at once; two stay for the next takes.
constexpr size_t mostIdleDecoders = 2;

size_t mostDecoders() {
  return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
}

struct Decoders {
  std::mutex lock;
  std::condition_variable_any changed;
  std::vector<std::unique_ptr<Decoder>> idle;
  size_t made = 0;  // in use or idle
};

// Never destroyed: a transcription still running on another thread while
// the process ends would take or return a decoder of a pool gone.
Decoders& decoders() {
  static Decoders* all = new Decoders;
  return *all;
}

// A decoder for one take; it goes back for the next take only once this one
// was heard to its end.
class Lease {
public:
  explicit Lease(std::stop_token stop) {
    Decoders& all = decoders();
    std::unique_lock lock(all.lock);
    all.changed.wait(lock, stop, [&] { return !all.idle.empty() || all.made < mostDecoders(); });
    if (stop.stop_requested()) throw soundCancelled();
    if (!all.idle.empty()) {
      decoder_ = std::move(all.idle.back());
      all.idle.pop_back();
      decoder_->reset();
      return;
    }
    ++all.made;
    lock.unlock();
    try {
      decoder_ = std::make_unique<Decoder>();
    } catch (...) {
      lock.lock();
      --all.made;
      all.changed.notify_one();
      throw;
    }
  }
  ~Lease() {
    Decoders& all = decoders();
    std::unique_ptr<Decoder> dropped;
    std::lock_guard lock(all.lock);
    if (heard_ && all.idle.size() < mostIdleDecoders) {
      all.idle.push_back(std::move(decoder_));
    } else {
      dropped = std::move(decoder_);
      --all.made;
    }
    all.changed.notify_one();
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  ps_decoder_t* get() const { return decoder_->get(); }
  void heard() { heard_ = true; }

private:
  std::unique_ptr<Decoder> decoder_;
  bool heard_ = false;
};

}  // namespace

const std::vector<std::string> modelFiles{"config.json", "vocab.json", "model.safetensors"};

namespace {

// The repository that hears a language. Only English has one the hub
// serves here: the French and German wav2vec2 models tried by name were
// refused.
std::optional<std::string> modelRepository(const std::string& language) {
  if (!supportedLocale(language)) return std::nullopt;
  return std::string(englishModel);
}

// Loaded once for the process and shared by every transcription: the
// weights are mapped, not copied, and reading them costs a fraction of a second.
std::shared_ptr<const Wav2Vec2> loadedModel(const fs::path& folder) {
  static std::mutex lock;
  static std::map<fs::path, std::shared_ptr<const Wav2Vec2>> loaded;
  std::lock_guard guard(lock);
  auto& model = loaded[folder];
  if (!model) model = std::make_shared<const Wav2Vec2>(folder);
  return model;
}

// The decoded copy as mono 16 kHz samples.
std::vector<float> hearing(const SoundFile& file, std::stop_token stop);

}  // namespace

std::optional<fs::path> installedModel(const std::string& language) {
  auto repo = modelRepository(language);
  if (!repo) return std::nullopt;
  return HubCache::snapshot(*repo, modelFiles);
}

namespace {

// Where the hub's last refusal of the model is kept, for every process of
// the user (the Engines pane reads what a tool server's job met).
fs::path refusalFile() {
  return KorvessanPaths::cacheHome() / "korvessan" / "speech-model-refused.txt";
}

}  // namespace

fs::path installModel(const std::string& language, std::stop_token stop, const std::function<void(double)>& progress) {
  auto repo = modelRepository(language);
  if (!repo) throw unavailable(language);
  try {
    fs::path folder = HubCache::fetch(*repo, modelFiles, stop, progress);
    std::error_code ec;
    fs::remove(refusalFile(), ec);
    return folder;
  } catch (const KorvessanError& e) {
    if (HubCache::refused(e)) {
      std::error_code ec;
      fs::create_directories(refusalFile().parent_path(), ec);
      // Put in whole in place of whatever is there, never waiting on it.
      try {
        AssetFiles::writeAtomically(refusalFile(), *repo);
      } catch (const std::exception&) {
        // Unkept, the refusal is said again when the model is next asked for.
      }
    }
    throw;
  }
}

std::optional<std::string> refusedModel(const std::string& language) {
  auto repo = modelRepository(language);
  if (!repo || installedModel(language)) return std::nullopt;
  // Opened without waiting and read no further than a name: a pipe in its
  // place would hold the Engines pane and every transcript that asks.
  const std::optional<std::string> kept = AssetFiles::read(refusalFile(), 4096);
  std::string refused;
  if (!kept || !(std::istringstream(*kept) >> refused) || refused != *repo) return std::nullopt;
  return "The speech model " + *repo +
         " isn\u2019t available from the model hub, so pocketsphinx transcribes English until it is.";
}

std::optional<std::string> supportedLocale(const std::string& language) {
  std::string tag = language;
  std::replace(tag.begin(), tag.end(), '_', '-');
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_SUCCESS(status) && std::string(locale.getLanguage()) == "en") return std::string("en-US");
  return std::nullopt;
}

std::vector<std::string> installedLocales() {
  if (installedModel("en-US") || modelInstalled()) return {"en-US"};
  return {};
}

JSONValue availability(const std::string& language) {
  JSONValue locales = JSONValue::array();
  for (const std::string& l : installedLocales()) locales.push_back(l);
  // English can always be heard: by its model once fetched, by pocketsphinx until then.
  const bool hears = installedModel(language) || modelInstalled() || modelRepository(language);
  return JSONValue{{"provider",
                    "the on-device engine (wav2vec2, or pocketsphinx where it isn't installed); "
                    "on-device recognition"},
                   {"available", hears && supportedLocale(language).has_value()},
                   {"language", language},
                   {"installedLocales", std::move(locales)}};
}

void collect(const std::string& text, double start, double end, const MediaTime& duration,
             std::vector<TranscriptWord>& words) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  if (pieces.empty() || !(end - start > 0)) return;
  double step = (end - start) * (1.0 / static_cast<double>(pieces.size()));
  for (size_t i = 0; i < pieces.size(); ++i) {
    MediaTime s = MediaTime::fromSeconds(start + step * static_cast<double>(i));
    MediaTime e = MediaTime::fromSeconds(start + step * static_cast<double>(i) + step);
    if (duration < e) e = duration;
    if (s < e) words.push_back(TranscriptWord{newID("word"), pieces[i], MediaRange(s, e - s)});
  }
}

namespace {

std::vector<float> hearing(const SoundFile& file, std::stop_token stop) {
  const int channels = file.channels();
  if (channels < 1) throw KorvessanError("audio_buffer_failed", "Cannot allocate a buffer to measure.");
  SwrContext* raw = nullptr;
  AVChannelLayout in{}, out{};
  av_channel_layout_default(&in, channels);
  av_channel_layout_default(&out, 1);
  int err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, Wav2Vec2::rate, &in, AV_SAMPLE_FMT_FLT, file.rate(), 0,
                                nullptr);
  std::unique_ptr<SwrContext, SwrFree> swr(raw);
  if (err < 0 || swr_init(swr.get()) < 0) throw KorvessanError("audio_decode_failed", "Cannot decode audio.");
  constexpr int64_t block = 48000;
  std::vector<float> input(static_cast<size_t>(block) * channels);
  std::vector<float> samples, output(static_cast<size_t>(swr_get_out_samples(swr.get(), block)) + 64);
  for (;;) {
    if (stop.stop_requested()) throw soundCancelled();
    int64_t n = const_cast<SoundFile&>(file).read(input.data(), block);
    const uint8_t* src[] = {reinterpret_cast<const uint8_t*>(input.data())};
    uint8_t* dst[] = {reinterpret_cast<uint8_t*>(output.data())};
    int made = n > 0 ? swr_convert(swr.get(), dst, static_cast<int>(output.size()), src, static_cast<int>(n))
                     : swr_convert(swr.get(), dst, static_cast<int>(output.size()), nullptr, 0);
    if (made < 0) throw KorvessanError("audio_decode_failed", "Cannot decode audio.");
    samples.insert(samples.end(), output.begin(), output.begin() + made);
    if (n == 0 && made == 0) break;
  }
  return samples;
}

void tidy(std::vector<TranscriptWord>& words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const TranscriptWord& a, const TranscriptWord& b) { return a.range.start < b.range.start; });
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i + 1].range.start < words[i].range.end())
      words[i].range.duration = words[i + 1].range.start - words[i].range.start;
  std::erase_if(words, [](const TranscriptWord& w) { return !(MediaTime::zero < w.range.duration); });
}

}  // namespace

SourceTranscript transcribe(const MediaAsset& asset, int32_t trackID, const std::string& language,
                            const fs::path& directory, std::stop_token stop, const Progress& progress,
                            std::optional<std::string>* why) {
  std::optional<std::string> locale = supportedLocale(language);
  if (!locale) throw unavailable(language);
  std::optional<fs::path> model = installedModel(language);
  if (!model) {
    try {
      model = installModel(language, stop, [&](double share) {
        if (progress) progress(Step::downloading, share);
      });
    } catch (const KorvessanError& e) {
      // Without its model, English is still heard by pocketsphinx; a model
      // the hub refuses, or one that didn't arrive whole, is said where the
      // director looks, in the download's own words.
      if (e.code() == "cancelled" || !modelInstalled()) throw;
      std::optional<std::string> said;
      if (HubCache::refused(e)) said = refusedModel(language);
      if (!said)
        said = "The speech model " + std::string(englishModel) +
               " couldn\u2019t be fetched, so pocketsphinx heard this take. " + e.message();
      KorvessanLog::warning(*said, "speech");
      if (why) *why = said;
    }
  }
  if (stop.stop_requested()) throw soundCancelled();
  if (model) {
    std::shared_ptr<const Wav2Vec2> recogniser = loadedModel(*model);
    const fs::path decoded = AudioProcessor::extract(asset, trackID, directory, stop);
    SoundFile file = SoundFile::openForReading(decoded);
    SpokenStretches::HeardAhead ahead(decoded, stop);
    std::vector<TranscriptWord> words;
    std::unordered_set<std::string> sure;
    auto heard = [&](double share) {
      if (progress) progress(Step::hearing, share);
    };
    heard(0);
    for (const Wav2Vec2::Word& w : recogniser->words(hearing(file, stop), stop, heard)) {
      if (w.score < leastWordScore) continue;
      const size_t before = words.size();
      collect(w.text, w.start, w.end, asset.duration, words);
      if (w.score >= sureWordScore)
        for (size_t i = before; i < words.size(); ++i) sure.insert(words[i].id);
    }
    tidy(words);
    SpokenStretches::keepSpoken(
        decoded, words, stop, "the speech model", [&](const TranscriptWord& w) { return sure.contains(w.id); }, &ahead);
    if (words.empty()) throw KorvessanError("no_speech", "No timed speech was recognized on this audio track.");
    return SourceTranscript(asset.id, trackID, *locale, providerName, std::move(words));
  }
  if (!modelInstalled()) throw unavailable(language);
  const fs::path decoded = AudioProcessor::extract(asset, trackID, directory, stop);
  SoundFile file = SoundFile::openForReading(decoded);
  const int channels = file.channels();
  if (channels < 1) throw KorvessanError("audio_buffer_failed", "Cannot allocate a buffer to measure.");

  SwrContext* raw = nullptr;
  AVChannelLayout in{}, out{};
  av_channel_layout_default(&in, channels);
  av_channel_layout_default(&out, 1);
  int err =
      swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, hearingRate, &in, AV_SAMPLE_FMT_FLT, file.rate(), 0, nullptr);
  std::unique_ptr<SwrContext, SwrFree> swr(raw);
  if (err < 0 || swr_init(swr.get()) < 0) throw KorvessanError("audio_decode_failed", "Cannot decode audio.");
  std::optional<Lease> decoder;
  decoder.emplace(stop);
  SpokenStretches::HeardAhead ahead(decoded, stop);

  std::vector<TranscriptWord> words;
  int64_t heard = 0;           // samples at 16 kHz given to the recogniser
  int64_t utteranceStart = 0;  // where the current utterance began
  bool open = false;
  bool wasSpeaking = false;
  auto finish = [&] {
    if (!open) return;
    ps_end_utt(decoder->get());
    open = false;
    double offset = static_cast<double>(utteranceStart) / hearingRate;
    for (ps_seg_t* seg = ps_seg_iter(decoder->get()); seg; seg = ps_seg_next(seg)) {
      const char* text = ps_seg_word(seg);
      std::string word = plain(text ? text : "");
      if (isFiller(word)) continue;
      int first = 0, last = 0;
      ps_seg_frames(seg, &first, &last);
      collect(word, offset + static_cast<double>(first) / framesPerSecond,
              offset + static_cast<double>(last + 1) / framesPerSecond, asset.duration, words);
    }
  };
  auto hear = [&](const int16_t* samples, int count) {
    if (count <= 0) return;
    if (!open) {
      ps_start_utt(decoder->get());
      open = true;
      wasSpeaking = false;
      utteranceStart = heard;
    }
    ps_process_raw(decoder->get(), samples, static_cast<size_t>(count), FALSE, FALSE);
    heard += count;
    bool speaking = ps_get_in_speech(decoder->get()) != 0;
    // The recogniser heard speech end: its words so far make one utterance.
    if (wasSpeaking && !speaking) finish();
    wasSpeaking = speaking;
  };

  constexpr int64_t block = 4800;  // 100 ms at 48 kHz
  std::vector<float> input(static_cast<size_t>(block) * channels);
  std::vector<int16_t> output(static_cast<size_t>(swr_get_out_samples(swr.get(), block)) + 64);
  int64_t read = 0;
  if (progress) progress(Step::hearing, 0);
  for (;;) {
    if (stop.stop_requested()) throw soundCancelled();
    int64_t n = file.read(input.data(), block);
    read += n > 0 ? n : 0;
    if (progress && file.frames() > 0) progress(Step::hearing, std::min(1.0, double(read) / double(file.frames())));
    const uint8_t* src[] = {reinterpret_cast<const uint8_t*>(input.data())};
    uint8_t* dst[] = {reinterpret_cast<uint8_t*>(output.data())};
    int made = n > 0 ? swr_convert(swr.get(), dst, static_cast<int>(output.size()), src, static_cast<int>(n))
                     : swr_convert(swr.get(), dst, static_cast<int>(output.size()), nullptr, 0);
    if (made < 0) throw KorvessanError("audio_decode_failed", "Cannot decode audio.");
    hear(output.data(), made);
    if (n == 0 && made == 0) break;
  }
  finish();
  decoder->heard();
  decoder.reset();

  tidy(words);
  SpokenStretches::keepSpoken(decoded, words, stop, "pocketsphinx", {}, &ahead);
  if (words.empty()) throw KorvessanError("no_speech", "No timed speech was recognized on this audio track.");
  return SourceTranscript(asset.id, trackID, *locale, providerName, std::move(words));
}

void releaseDecoders() {
  Decoders& all = decoders();
  std::vector<std::unique_ptr<Decoder>> idle;
  std::lock_guard lock(all.lock);
  idle.swap(all.idle);
  all.made -= idle.size();
  all.changed.notify_all();
}

}  // namespace korvessan::LocalTranscriber
