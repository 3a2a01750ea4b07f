/*
 * Turns recognised text and classified sound into the plain values a study is built from. Sound
 * follows one path: the classifier's windows pass through `second`, which folds each window's
 * labels into one Heard with the help of the two name tables. `hear` and `listen` both end there
 * but treat trouble differently: `hear` decodes into a scratch folder when it must and lets errors
 * out, while `listen` decodes into the caller's cache folder and turns a failure into an absent or
 * empty result.
 */
#include "media/studies/VideoStudying.hpp"

#include "core/KorvessanError.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundFile.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace korvessan::VideoStudying {

std::vector<ScreenReader::Read> text(const vision::Picture& picture) {
  std::vector<ScreenReader::Read> reads;
  for (const vision::TextLine& line : vision::threadTextRecognizer().read(picture)) {
    if (line.confidence < 0.5) continue;
    // A line the cleaner gives nothing for is dropped with its box, so the result can be shorter
    // than what was recognised.
    if (std::optional<std::string> cleaned = ScreenReader::clean(line.text))
      reads.push_back({std::move(*cleaned), line.box});
  }
  return reads;
}

// --- Hearing ---------------------------------------------------------------------------

const std::map<std::string, std::string>& instrumentNames() {
  // Built on the first call and kept for the program's life, so callers may hold the reference.
  // Keys are matched as whole strings; a label that isn't listed is simply not reported as an
  // instrument.
  static const std::map<std::string, std::string> names = {
      {"plucked_string_instrument", "plucked strings"},
      {"guitar", "guitar"},
      {"electric_guitar", "electric guitar"},
      {"bass_guitar", "bass guitar"},
      {"acoustic_guitar", "acoustic guitar"},
      {"steel_guitar_slide_guitar", "slide guitar"},
      {"guitar_strum", "strummed guitar"},
      {"banjo", "banjo"},
      {"sitar", "sitar"},
      {"mandolin", "mandolin"},
      {"ukulele", "ukulele"},
      {"keyboard_musical", "keys"},
      {"piano", "piano"},
      {"electric_piano", "electric piano"},
      {"organ", "organ"},
      {"electronic_organ", "electronic organ"},
      {"hammond_organ", "Hammond organ"},
      {"synthesizer", "synth"},
      {"harpsichord", "harpsichord"},
      {"percussion", "percussion"},
      {"drum_kit", "drum kit"},
      {"drum", "drums"},
      {"snare_drum", "snare"},
      {"bass_drum", "kick drum"},
      {"timpani", "timpani"},
      {"tabla", "tabla"},
      {"theremin", "theremin"},
      {"singing", "vocals"},
      {"humming", "humming"},
      {"rapping", "rap vocals"},
      {"cymbal", "cymbal"},
      {"hi_hat", "hi-hat"},
      {"tambourine", "tambourine"},
      {"marimba_xylophone", "marimba"},
      {"glockenspiel", "glockenspiel"},
      {"vibraphone", "vibraphone"},
      {"mallet_percussion", "mallets"},
      {"steelpan", "steel pan"},
      {"orchestra", "orchestra"},
      {"brass_instrument", "brass"},
      {"french_horn", "French horn"},
      {"trumpet", "trumpet"},
      {"trombone", "trombone"},
      {"bowed_string_instrument", "bowed strings"},
      {"violin_fiddle", "violin"},
      {"cello", "cello"},
      {"double_bass", "double bass"},
      {"wind_instrument", "woodwinds"},
      {"flute", "flute"},
      {"saxophone", "saxophone"},
      {"clarinet", "clarinet"},
      {"oboe", "oboe"},
      {"bassoon", "bassoon"},
      {"harp", "harp"},
      {"harmonica", "harmonica"},
      {"accordion", "accordion"},
      {"singing_bowl", "singing bowl"},
      {"choir_singing", "choir"},
      {"whistling", "whistling"},
      {"disc_scratching", "scratching"},
  };
  return names;
}

const std::map<std::string, std::string>& effectNames() {
  // Several labels can share a name: "tick" and "tick_tock" both read as "ticking clock", and
  // three labels read as "typing". `second` merges them.
  static const std::map<std::string, std::string> names = {
      {"whoosh_swoosh_swish", "whoosh"},
      {"boom", "boom"},
      {"thump_thud", "thud"},
      {"click", "click"},
      {"beep", "beep"},
      {"tick", "ticking clock"},
      {"tick_tock", "ticking clock"},
      {"clock", "clock"},
      {"bell", "bell"},
      {"chime", "chime"},
      {"wind_chime", "wind chime"},
      {"gong", "gong"},
      {"glass_clink", "clink"},
      {"glass_breaking", "glass breaking"},
      {"camera", "camera shutter"},
      {"fireworks", "fireworks"},
      {"typing", "typing"},
      {"typing_computer_keyboard", "typing"},
      {"typewriter", "typing"},
      {"slap_smack", "slap"},
      {"knock", "knock"},
      {"door_slam", "door slam"},
      {"coin_dropping", "coins"},
      {"crumpling_crinkling", "paper"},
      {"tearing", "tearing"},
      {"zipper", "zipper"},
      {"alarm_clock", "alarm"},
      {"ringtone", "ringtone"},
      {"telephone_bell_ringing", "phone ringing"},
      {"door_bell", "doorbell"},
      {"squeak", "squeak"},
      {"firecracker", "firecracker"},
  };
  return names;
}

namespace {

// Keeps the highest confidence for a name, whatever the order: "typing" at 0.4 and then
// "typewriter" at 0.6 leave one entry, "typing" at 0.6.
void raise(std::map<std::string, double>& into, const std::string& name, double confidence) {
  auto [at, added] = into.try_emplace(name, confidence);
  if (!added) at->second = std::max(at->second, confidence);
}

// A temporary folder removed with everything in it when this ends.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    // mkdtemp writes the folder's real name over the X's, so the pattern has to be a mutable
    // string and `path` is set after the call.
    std::string pattern = (fs::temp_directory_path() / "korvessan-hear-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw KorvessanError("file_error", "Couldn't make a folder to decode the sound in.");
    path = pattern;
  }
  ~ScratchFolder() {
    // The error is swallowed because a destructor that throws, perhaps while another error is
    // unwinding, would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

bool decodedForClassifier(const fs::path& file) {
  try {
    // A video or compressed file that can't be opened as a sound file counts as not decoded, which
    // sends `hear` on to extraction instead of failing.
    return SoundFile::openForReading(file).rate() == AudioProcessor::rate;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<Heard> heardOf(const std::vector<SoundIndexer::Window>& windows) {
  std::vector<Heard> out;
  out.reserve(windows.size());
  for (const SoundIndexer::Window& w : windows) out.push_back(second(w.labels));
  return out;
}

}  // namespace

Heard second(const std::vector<SoundIndexer::Label>& labels) {
  Heard heard;
  const auto& instruments = instrumentNames();
  const auto& effects = effectNames();
  for (const SoundIndexer::Label& label : labels) {
    // Music and speech take the strongest label with no lower limit, unlike the names below.
    if (std::optional<SoundKind> kind = SoundIndexer::kind(label.label)) {
      if (*kind == SoundKind::speech) heard.speech = std::max(heard.speech, label.confidence);
      if (*kind == SoundKind::music) heard.music = std::max(heard.music, label.confidence);
    }
    // The two tables have their own limits: "guitar" at 0.32 is listed, "boom" at 0.32 is not.
    if (label.confidence >= 0.3)
      if (auto found = instruments.find(label.label); found != instruments.end())
        raise(heard.instruments, found->second, label.confidence);
    if (label.confidence >= 0.35)
      if (auto found = effects.find(label.label); found != effects.end())
        raise(heard.others, found->second, label.confidence);
  }
  return heard;
}

std::vector<Heard> hear(const fs::path& file, std::stop_token stop) {
  if (decodedForClassifier(file)) return heardOf(SoundIndexer::classify(file, stop));
  MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
  if (asset.audio.empty())
    throw KorvessanError("audio_track_not_found", file.filename().string() + " has no sound to hear.");
  ScratchFolder scratch;
  // The result is complete before `scratch` is destroyed, so the decoded file is still there while
  // the classifier reads it.
  const fs::path decoded = AudioProcessor::extract(asset, asset.audio.front().id, scratch.path, stop);
  return heardOf(SoundIndexer::classify(decoded, stop));
}

LoudnessMeter loudness(const fs::path& file) {
  SoundFile sound = SoundFile::openForReading(file);
  const int channels = std::max(1, sound.channels());
  LoudnessMeter meter(sound.rate(), channels);
  // Without a positive rate there is no buffer size to compute, so the meter is returned unfed.
  if (sound.rate() < 1) return meter;
  // One reused buffer of a second keeps memory flat however long the sound.
  std::vector<float> buffer(static_cast<size_t>(sound.rate()) * channels);
  for (;;) {
    // Reads are counted in frames but the meter takes samples: 48000 stereo frames are 96000
    // floats, hence the factor of `channels` here and in the buffer's size.
    const int64_t got = sound.read(buffer.data(), sound.rate());
    if (got <= 0) break;
    meter.add(buffer.data(), static_cast<size_t>(got) * channels);
  }
  return meter;
}

std::optional<Listened> listen(const MediaAsset& asset, const fs::path& cacheDirectory) {
  if (asset.audio.empty()) return std::nullopt;
  fs::path file;
  try {
    file = AudioProcessor::extract(asset, asset.audio.front().id, cacheDirectory);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Each measure has its own try, so one that fails doesn't cost the others.
  Listened out;
  try {
    out.meter = loudness(file);
  } catch (const std::exception&) {
  }
  try {
    out.heard = heardOf(SoundIndexer::classify(file));
  } catch (const std::exception&) {
    out.heard.clear();
  }
  try {
    out.features = MusicListening::features(file);
  } catch (const std::exception&) {
  }
  return out;
}

}  // namespace korvessan::VideoStudying
