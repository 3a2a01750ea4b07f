#include "media/sound/SoundModel.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/json/Json.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/Shortage.hpp"
#include "media/footage/HubCache.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/neural/ModelFolder.hpp"
#include "media/sound/ClapAudioEncoder.hpp"
#include "media/sound/ClapTextEncoder.hpp"
#include "media/sound/FFTWPlanLock.hpp"
#include "media/studies/VideoStudying.hpp"

#include <fcntl.h>
#include <fftw3.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Each label's text is given to the text encoder in several sentences, as
// the model was taught with captions, and their embeddings are averaged:
// on the tuning half of the labelled recordings this named the kind of
// 79 % of seconds where the bare class name named 52 %.
const char* const sentenceForms[] = {"{}",
                                     "This is a sound of {}.",
                                     "This is the sound of {}.",
                                     "the sound of {}",
                                     "a recording of {}",
                                     "{} can be heard",
                                     "This is an audio clip of {}."};

// What each label's similarity is moved by before the labels are weighed
// against one another, in the model's logit units, fitted on the tuning half
// of the labelled recordings (every band) so that the kinds the labels name
// together come out right; a label the tuning half never heard the kind of
// is left as the model gives it. A refit on the tuning half of 379
// recordings (bench/fit_band_calibration.py --whole --from-today
// --speech-weight 10) named 0.6 points more of its seconds, but made a bell
// straight after a word speech at 8 kHz, so this table stays.
const std::map<std::string, double>& calibration();

const std::map<std::string, double>& calibration() {
  static const std::map<std::string, double> moved{{"speech", 2.00},
                                                   {"narration_monologue", 0.31},
                                                   {"shout", -0.13},
                                                   {"screaming", -0.27},
                                                   {"crowd", -0.58},
                                                   {"children_shouting", -0.18},
                                                   {"applause", -0.15},
                                                   {"clapping", -0.06},
                                                   {"cheering", -0.16},
                                                   {"finger_snapping", -0.12},
                                                   {"wind", 1.90},
                                                   {"rustling_leaves", -0.34},
                                                   {"traffic_noise_roadway_noise", 0.19},
                                                   {"car_passing_by", -0.05},
                                                   {"car_horn", -0.75},
                                                   {"engine_idling", 0.83},
                                                   {"motorcycle", -0.38},
                                                   {"truck", 0.09},
                                                   {"train", -0.34},
                                                   {"train_whistle", -2.00},
                                                   {"siren", -0.06},
                                                   {"horn", -1.29},
                                                   {"aircraft", 0.22},
                                                   {"helicopter", 0.87},
                                                   {"boat_water_vehicle", -0.65},
                                                   {"hip_hop_music", 1.70},
                                                   {"plucked_string_instrument", 0.07},
                                                   {"guitar", 0.19},
                                                   {"electric_guitar", -1.06},
                                                   {"bass_guitar", 0.15},
                                                   {"steel_guitar_slide_guitar", -0.82},
                                                   {"guitar_strum", 0.22},
                                                   {"banjo", -0.05},
                                                   {"keyboard_musical", 0.06},
                                                   {"piano", 0.05},
                                                   {"electric_piano", 0.64},
                                                   {"electronic_organ", 0.40},
                                                   {"hammond_organ", -0.10},
                                                   {"synthesizer", 1.56},
                                                   {"harpsichord", -0.07},
                                                   {"percussion", 0.43},
                                                   {"drum_kit", 1.42},
                                                   {"drum", 1.32},
                                                   {"bass_drum", -0.85},
                                                   {"timpani", -1.10},
                                                   {"tabla", 0.05},
                                                   {"theremin", 0.06},
                                                   {"humming", 1.75},
                                                   {"hi_hat", -0.12},
                                                   {"tambourine", 1.04},
                                                   {"marimba_xylophone", 0.11},
                                                   {"glockenspiel", 0.51},
                                                   {"vibraphone", 0.47},
                                                   {"mallet_percussion", 0.06},
                                                   {"steelpan", -1.16},
                                                   {"brass_instrument", 0.11},
                                                   {"french_horn", -0.75},
                                                   {"trumpet", -0.10},
                                                   {"trombone", -0.50},
                                                   {"cello", -0.69},
                                                   {"double_bass", -0.43},
                                                   {"saxophone", -0.06},
                                                   {"oboe", -0.35},
                                                   {"bassoon", -0.39},
                                                   {"harp", 0.05},
                                                   {"choir_singing", 0.06},
                                                   {"whistling", 1.41},
                                                   {"disc_scratching", -0.98},
                                                   {"whoosh_swoosh_swish", 0.19},
                                                   {"boom", 0.61},
                                                   {"beep", -0.59},
                                                   {"tick", 0.08},
                                                   {"bell", 0.14},
                                                   {"chime", -1.02},
                                                   {"glass_clink", -0.14},
                                                   {"glass_breaking", -0.20},
                                                   {"typing_computer_keyboard", -0.05},
                                                   {"typewriter", 0.07},
                                                   {"slap_smack", 0.11},
                                                   {"knock", 0.09},
                                                   {"door_slam", -0.34},
                                                   {"tearing", 2.00},
                                                   {"ringtone", -0.43},
                                                   {"door_bell", -0.33},
                                                   {"squeak", -0.34},
                                                   {"dog_bark", 0.10},
                                                   {"cat_meow", -0.24},
                                                   {"rooster_crow", -0.07},
                                                   {"cow_moo", 0.67},
                                                   {"sheep_bleat", -0.53},
                                                   {"horse_neigh", 0.35},
                                                   {"insect", -0.37},
                                                   {"water", -0.16},
                                                   {"water_tap_faucet", -0.09},
                                                   {"rain", -0.19},
                                                   {"thunder", 1.22},
                                                   {"ocean_waves", -0.21},
                                                   {"fire_crackle", -0.06},
                                                   {"door", -0.46},
                                                   {"cutlery_silverware", -0.56},
                                                   {"dishes_pots_pans", -0.98},
                                                   {"frying_food", -0.09},
                                                   {"microwave_oven", -0.09},
                                                   {"vacuum_cleaner", -0.06},
                                                   {"hair_dryer", -0.07},
                                                   {"power_tool", 2.00},
                                                   {"chainsaw", 0.27},
                                                   {"jackhammer", 0.25},
                                                   {"explosion", 0.72},
                                                   {"gunshot_gunfire", 0.15},
                                                   {"breathing", 0.07},
                                                   {"sneeze", -0.05},
                                                   {"snoring", 0.06},
                                                   {"burp", -0.62},
                                                   {"white_noise", -0.05},
                                                   {"hum", -0.37},
                                                   {"air_conditioner", -0.11},
                                                   {"cash_register", -0.22},
                                                   {"scissors", 0.08},
                                                   {"bicycle_bell", 0.55},
                                                   {"skateboard", 0.07},
                                                   {"crowbar_clatter", -0.76},
                                                   {"splash", -0.45},
                                                   {"sawing_wood", -0.08},
                                                   {"tone", -0.49},
                                                   {"morse_code", -0.15},
                                                   {"static", -0.27},
                                                   {"lion_roar", 0.19},
                                                   {"monkey", -0.31},
                                                   {"whale", -0.93},
                                                   {"frog", -0.74},
                                                   {"duck_quack", -0.05},
                                                   {"church_bell", -0.31},
                                                   {"skidding", -0.13},
                                                   {"steam", 2.00},
                                                   {"electric_sparking", 0.60},
                                                   {"yell", -0.23},
                                                   {"battle_cry", -0.06}};
  return moved;
}

// How much softer the instruments (and the effects) are told apart among
// themselves than all the labels are: half as sharp named a right
// instrument in 54 of 58 music recordings of the earlier held-out half,
// fully sharp in 51; those recordings have since joined the tuning half.
constexpr double within = 0.5;

// What each instrument is moved by when the instruments are weighed among
// themselves, fitted on the tuning half's music whose instruments are known.
const std::map<std::string, double>& instrumentCalibration() {
  static const std::map<std::string, double> moved{{"plucked_string_instrument", -0.34},
                                                   {"guitar", 4.38},
                                                   {"electric_guitar", -0.22},
                                                   {"bass_guitar", -1.97},
                                                   {"acoustic_guitar", -0.40},
                                                   {"steel_guitar_slide_guitar", 3.03},
                                                   {"banjo", -0.12},
                                                   {"sitar", -0.14},
                                                   {"keyboard_musical", 3.40},
                                                   {"piano", 0.17},
                                                   {"electric_piano", -1.66},
                                                   {"organ", -0.21},
                                                   {"electronic_organ", -0.44},
                                                   {"hammond_organ", -0.09},
                                                   {"synthesizer", 4.53},
                                                   {"percussion", 0.10},
                                                   {"drum_kit", -0.76},
                                                   {"drum", 4.25},
                                                   {"bass_drum", -0.47},
                                                   {"timpani", -0.17},
                                                   {"tabla", -0.39},
                                                   {"theremin", -0.18},
                                                   {"singing", -0.13},
                                                   {"humming", -1.63},
                                                   {"rapping", -0.16},
                                                   {"cymbal", -0.42},
                                                   {"hi_hat", -0.48},
                                                   {"tambourine", -1.15},
                                                   {"marimba_xylophone", -0.86},
                                                   {"glockenspiel", -1.46},
                                                   {"vibraphone", -2.48},
                                                   {"mallet_percussion", -0.29},
                                                   {"steelpan", -1.36},
                                                   {"orchestra", 2.73},
                                                   {"brass_instrument", 0.09},
                                                   {"french_horn", -0.14},
                                                   {"trombone", -0.09},
                                                   {"bowed_string_instrument", -0.18},
                                                   {"cello", -0.31},
                                                   {"double_bass", -0.69},
                                                   {"flute", -0.12},
                                                   {"clarinet", -0.05},
                                                   {"oboe", -0.27},
                                                   {"bassoon", -0.09},
                                                   {"harp", -0.30},
                                                   {"singing_bowl", -0.44},
                                                   {"whistling", -1.56},
                                                   {"disc_scratching", -0.30}};
  return moved;
}

// Sounds an instrument makes too: a horn's blast is a trumpet's, a chime's
// or a bell's ring a mallet's or a plucked string's as it dies away, a hum
// a held note's. On the tuning half's instruments they named a trumpet's
// first second traffic and a harp's last an effect. Such a label speaks
// for music in the measure the rest of its second is music rather than
// its own kind. A gong is left out: there it cost more effects than it
// gave music.
const std::set<std::string>& playedToo() {
  static const std::set<std::string> labels{"horn",      "car_horn",   "chime", "bell",
                                            "door_bell", "wind_chime", "hum",   "tone"};
  return labels;
}

// A crowd is heard in its cheering as much as in its talk: on the tuning
// half's cheering crowds, "crowd" took seconds from applause where the crowd
// roared. It speaks for applause in the measure the rest of its second is
// applause rather than speech.
const std::set<std::string>& cheeredToo() {
  static const std::set<std::string> labels{"crowd"};
  return labels;
}

// A crowd heard through a narrow band (an old, a phone's or a game's
// recording) loses its claps' bright edges: crowds recorded at 11 and
// 22 kHz, and cut to 8 and 4 kHz, were named wind, static, a crackling
// fire or a whoosh, with the crowd's own labels too far behind. Those
// labels gain as a clip's reach falls below 16 kHz, the whole gain at
// 12 kHz and below; more gain cost music and effects there. Only a crowd
// the model already hears among its first ten labels gains: a voice's
// crowd labels stand far lower (among the first twelve in a hundredth of
// spoken seconds), and a voice recorded at 22 kHz lost its speech to the
// gain.
const std::set<std::string>& crowdOnANarrowBand() {
  static const std::set<std::string> labels{"applause", "clapping", "cheering"};
  return labels;
}
constexpr double narrowCrowdGain = 3.0, wideReach = 16000, narrowReach = 12000;
constexpr size_t crowdAmongFirst = 10;

KorvessanError soundUnreadable(const std::string& why) {
  return KorvessanError("sound_model_unreadable", why);
}

// The encoders give unit vectors: one of another length (none at all, once
// a number overflowed) or holding a value that isn't a number scores every
// label alike.
bool unitLength(const std::vector<float>& v) {
  double square = 0;
  for (float x : v) square += double(x) * x;
  return std::isfinite(square) && std::abs(square - 1) < 1e-3;
}

JSONValue soundConfig(const fs::path& folder) {
  // Its config.json is a few kilobytes.
  const std::string text = nn::readModelFile(folder / "config.json", "sound_model_unreadable", 1u << 20);
  try {
    return json::parse(text);
  } catch (const KorvessanError&) {
    throw soundUnreadable("config.json is damaged");
  }
}

// The label embeddings kept on disk: made once for a copy of the model and
// its label texts, since making them is most of what a process's first look
// waits on. The file is a header, one unit row of floats a label text, and
// the digest of all before it; the header's key is the digest of what the
// rows were made from, so a copy of the model changed in any file, another
// label set or other sentences find a key not theirs.
constexpr char keptMagic[8] = {'K', 'V', 'S', 'L', 'A', 'B', 'E', '1'};
constexpr size_t digestSize = 32;

std::string digestOf(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != digestSize)
    return {};
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// Each file as it lies on disk (a hub copy's files are links to blobs named
// by their contents), and every text in order with its label. Rows the
// encoders' arithmetic would make otherwise (a mended encoder) take another
// first line.
std::string keptKey(const fs::path& folder, const std::vector<std::string>& texts, const std::vector<size_t>& labelOf) {
  std::string what = "label embeddings 1\n";
  for (const std::string& name : SoundModel::files()) {
    std::error_code ec;
    const fs::path file = fs::canonical(folder / name, ec);
    struct stat info {};
    if (ec || ::stat(file.c_str(), &info) != 0) return {};
    what += file.string();
    what += '\0';
    what += fmt::format("{} {} {} {}.{}\n", info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                        info.st_mtim.tv_nsec);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    what += SoundModel::labels()[labelOf[i]].id;
    what += '\0';
    what += texts[i];
    what += '\n';
  }
  return digestOf(what);
}

// Why a kept file isn't used; none when it is. `rows` are filled from it.
std::optional<std::string> readKept(const std::string& bytes, const std::string& key, size_t count,
                                    std::vector<float>& rows, size_t& width) {
  constexpr size_t header = sizeof keptMagic + digestSize + 8;
  if (bytes.size() < header + digestSize || bytes.compare(0, sizeof keptMagic, keptMagic, sizeof keptMagic) != 0)
    return "it isn\u2019t a file of label embeddings";
  uint32_t rowsHeld = 0, columns = 0;
  std::memcpy(&rowsHeld, bytes.data() + sizeof keptMagic + digestSize, 4);
  std::memcpy(&columns, bytes.data() + sizeof keptMagic + digestSize + 4, 4);
  const size_t body = bytes.size() - digestSize;
  if (body - header != size_t(rowsHeld) * columns * sizeof(float)) return "it is cut short or run on";
  if (digestOf(std::string_view(bytes).substr(0, body)) != bytes.substr(body)) return "it is damaged";
  if (bytes.compare(sizeof keptMagic, digestSize, key) != 0) return "it was made for another copy or other labels";
  if (rowsHeld != count || columns == 0) return "it is damaged";
  rows.resize(size_t(rowsHeld) * columns);
  std::memcpy(rows.data(), bytes.data() + header, rows.size() * sizeof(float));
  for (size_t r = 0; r < rowsHeld; ++r)
    if (!unitLength(std::vector<float>(rows.begin() + long(r * columns), rows.begin() + long((r + 1) * columns))))
      return "it is damaged";
  width = columns;
  return std::nullopt;
}

std::string keptBytes(const std::string& key, const std::vector<float>& rows, size_t width) {
  std::string out(keptMagic, sizeof keptMagic);
  out += key;
  const uint32_t count = uint32_t(rows.size() / width), columns = uint32_t(width);
  out.append(reinterpret_cast<const char*>(&count), 4);
  out.append(reinterpret_cast<const char*>(&columns), 4);
  out.append(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(float));
  return out + digestOf(out);
}

void removeEndedWrites(const fs::path& kept) {
  if (AssetFiles::removeEndedWrites(kept) > 0)
    KorvessanLog::info("Removed the sound labels\u2019 embeddings that an ended process left half-written beside " +
                           kept.string() + ".",
                       "sound");
}

// Held while one process or thread makes a folder's label embeddings: the
// others wait for its file instead of making the same at once, each with
// every core. A lock on the folder itself leaves no file of its own beside
// the kept one, and goes with its holder however that ends. A holder that
// is stopped or stuck is waited for a few minutes at most (a making takes
// seconds of every core): past that the waiter makes its own.
class MakingLabels {
public:
  explicit MakingLabels(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto until = std::chrono::steady_clock::now() + waitLimit();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Three minutes; a test may set it shorter (KORVESSAN_LABELS_WAIT_SECONDS).
  static std::chrono::steady_clock::duration waitLimit() {
    if (KorvessanPaths::isTesting())
      if (const char* text = std::getenv("KORVESSAN_LABELS_WAIT_SECONDS"); text && *text) {
        double value = 0;
        auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
        if (error == std::errc() && *end == '\0' && std::isfinite(value) && value >= 0 && value < 3600)
          return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
      }
    return std::chrono::minutes(3);
  }
  ~MakingLabels() {
    if (fd_ >= 0) ::close(fd_);
  }
  MakingLabels(const MakingLabels&) = delete;
  MakingLabels& operator=(const MakingLabels&) = delete;

private:
  int fd_ = -1;
};

// Said once a process for each file and reason: every look after would say it again.
void sayOnce(const std::string& sentence) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::lock_guard guard(lock);
  if (said.insert(sentence).second) KorvessanLog::info(sentence, "sound");
}

}  // namespace

const std::vector<std::string>& SoundModel::sentences() {
  static const std::vector<std::string> all(std::begin(sentenceForms), std::end(sentenceForms));
  return all;
}

const std::vector<std::string>& SoundModel::files() {
  static const std::vector<std::string> names{"config.json", "model.safetensors",       "vocab.json",
                                              "merges.txt",  "special_tokens_map.json", "tokenizer_config.json"};
  return names;
}

const std::vector<SoundModel::Label>& SoundModel::labels() {
  // The identifiers are those the sound kinds, the instruments and the
  // effects are named by; the rest are common sounds no rule names, so
  // that such a sound is named as itself (and left out of the index)
  // rather than taken for its nearest named neighbour. The texts are the
  // short class names the model was taught with: "speech" lies near
  // speech, "a person speaking" does not.
  static const std::vector<Label> all{
      {"speech", {"speech", "male speech, man speaking", "female speech, woman speaking"}},
      {"conversation", {"conversation"}},
      {"narration_monologue", {"narration, monologue"}},
      {"shout", {"shout"}},
      {"yell", {"yell"}},
      {"battle_cry", {"battle cry"}},
      {"whispering", {"whispering"}},
      {"babbling", {"babbling"}},
      {"screaming", {"screaming"}},
      {"crowd", {"crowd"}},
      {"children_shouting", {"children shouting"}},
      {"laughter", {"laughter"}},
      {"giggling", {"giggle"}},
      {"baby_laughter", {"baby laughter"}},
      {"chuckle_chortle", {"chuckle, chortle"}},
      {"snicker", {"snicker"}},
      {"applause", {"applause", "clapping hands", "audience applause"}},
      {"clapping", {"clapping"}},
      {"cheering", {"cheering"}},
      {"finger_snapping", {"finger snapping"}},
      {"wind", {"wind", "wind noise (microphone)", "howling wind"}},
      {"rustling_leaves", {"rustling leaves"}},
      {"traffic_noise_roadway_noise", {"traffic noise, roadway noise", "road traffic"}},
      {"car_passing_by", {"car passing by", "car", "vehicle"}},
      {"car_horn", {"car horn, honking"}},
      {"engine_idling",
       {"idling engine", "engine", "engine starting", "accelerating, revving, vroom", "heavy engine (low frequency)",
        "medium engine (mid frequency)"}},
      {"motorcycle", {"motorcycle"}},
      {"truck", {"truck", "motor vehicle (road)"}},
      {"bus", {"bus"}},
      {"train", {"train"}},
      {"train_whistle", {"train whistle"}},
      {"siren", {"siren"}},
      {"horn", {"air horn, truck horn"}},
      {"aircraft", {"aircraft"}},
      {"helicopter", {"helicopter"}},
      {"boat_water_vehicle", {"boat, water vehicle"}},
      {"silence", {"silence"}},
      {"music", {"music"}},
      {"hip_hop_music", {"hip hop music"}},
      {"plucked_string_instrument", {"plucked string instrument"}},
      {"guitar", {"guitar"}},
      {"electric_guitar", {"electric guitar"}},
      {"bass_guitar", {"bass guitar"}},
      {"acoustic_guitar", {"acoustic guitar"}},
      {"steel_guitar_slide_guitar", {"steel guitar, slide guitar"}},
      {"guitar_strum", {"strum"}},
      {"banjo", {"banjo"}},
      {"sitar", {"sitar"}},
      {"mandolin", {"mandolin"}},
      {"ukulele", {"ukulele"}},
      {"keyboard_musical", {"keyboard (musical)"}},
      {"piano", {"piano"}},
      {"electric_piano", {"electric piano"}},
      {"organ", {"organ"}},
      {"electronic_organ", {"electronic organ"}},
      {"hammond_organ", {"hammond organ"}},
      {"synthesizer", {"synthesizer"}},
      {"harpsichord", {"harpsichord"}},
      {"percussion", {"percussion"}},
      {"drum_kit", {"drum kit"}},
      {"drum", {"drum"}},
      {"snare_drum", {"snare drum"}},
      {"bass_drum", {"bass drum"}},
      {"timpani", {"timpani"}},
      {"tabla", {"tabla"}},
      {"theremin", {"theremin"}},
      {"singing", {"singing"}},
      {"humming", {"humming"}},
      {"rapping", {"rapping"}},
      {"cymbal", {"cymbal"}},
      {"hi_hat", {"hi-hat"}},
      {"tambourine", {"tambourine"}},
      {"marimba_xylophone", {"marimba, xylophone"}},
      {"glockenspiel", {"glockenspiel"}},
      {"vibraphone", {"vibraphone"}},
      {"mallet_percussion", {"mallet percussion"}},
      {"steelpan", {"steelpan"}},
      {"orchestra", {"orchestra"}},
      {"brass_instrument", {"brass instrument"}},
      {"french_horn", {"french horn"}},
      {"trumpet", {"trumpet"}},
      {"trombone", {"trombone"}},
      {"bowed_string_instrument", {"bowed string instrument"}},
      {"violin_fiddle", {"violin, fiddle"}},
      {"cello", {"cello"}},
      {"double_bass", {"double bass"}},
      {"wind_instrument", {"wind instrument, woodwind instrument"}},
      {"flute", {"flute"}},
      {"saxophone", {"saxophone"}},
      {"clarinet", {"clarinet"}},
      {"oboe", {"oboe"}},
      {"bassoon", {"bassoon"}},
      {"harp", {"harp"}},
      {"harmonica", {"harmonica"}},
      {"accordion", {"accordion"}},
      {"singing_bowl", {"singing bowl"}},
      {"choir_singing", {"choir"}},
      {"whistling", {"whistling"}},
      {"disc_scratching", {"scratching (performance technique)"}},
      {"whoosh_swoosh_swish", {"whoosh, swoosh, swish"}},
      {"boom", {"boom"}},
      {"thump_thud", {"thump, thud"}},
      {"click", {"click"}},
      {"beep", {"beep, bleep"}},
      {"tick", {"tick"}},
      {"tick_tock", {"tick-tock"}},
      {"clock", {"clock"}},
      {"bell", {"bell"}},
      {"chime", {"chime"}},
      {"wind_chime", {"wind chime"}},
      {"gong", {"gong"}},
      {"glass_clink", {"chink, clink"}},
      {"glass_breaking", {"shatter"}},
      {"camera", {"camera"}},
      {"fireworks", {"fireworks"}},
      {"typing", {"typing"}},
      {"typing_computer_keyboard", {"computer keyboard"}},
      {"typewriter", {"typewriter"}},
      {"slap_smack", {"slap, smack"}},
      {"knock", {"knock"}},
      {"door_slam", {"slam"}},
      {"coin_dropping", {"coin (dropping)"}},
      {"crumpling_crinkling", {"crumpling, crinkling"}},
      {"tearing", {"tearing"}},
      {"zipper", {"zipper (clothing)"}},
      {"alarm_clock", {"alarm clock"}},
      {"ringtone", {"ringtone"}},
      {"telephone_bell_ringing", {"telephone bell ringing"}},
      {"door_bell", {"doorbell"}},
      {"squeak", {"squeak"}},
      {"firecracker", {"firecracker"}},
      {"dog_bark", {"bark"}},
      {"cat_meow", {"meow"}},
      {"bird", {"bird vocalization, bird call, bird song"}},
      {"rooster_crow", {"crowing, cock-a-doodle-doo"}},
      {"cow_moo", {"moo"}},
      {"sheep_bleat", {"bleat"}},
      {"horse_neigh", {"neigh, whinny"}},
      {"insect", {"insect"}},
      {"footsteps", {"walk, footsteps"}},
      {"water", {"water"}},
      {"water_tap_faucet", {"water tap, faucet"}},
      {"rain", {"rain"}},
      {"thunder", {"thunder"}},
      {"ocean_waves", {"waves, surf"}},
      {"stream_burbling", {"stream"}},
      {"fire_crackle", {"crackle"}},
      {"door", {"door"}},
      {"keys_jangling", {"keys jangling"}},
      {"cutlery_silverware", {"cutlery, silverware"}},
      {"dishes_pots_pans", {"dishes, pots, and pans"}},
      {"frying_food", {"frying (food)"}},
      {"microwave_oven", {"microwave oven"}},
      {"vacuum_cleaner", {"vacuum cleaner"}},
      {"hair_dryer", {"hair dryer"}},
      {"toilet_flush", {"toilet flush"}},
      {"power_tool", {"power tool"}},
      {"drill", {"drill"}},
      {"chainsaw", {"chainsaw"}},
      {"hammer", {"hammer"}},
      {"saw", {"sawing"}},
      {"jackhammer", {"jackhammer"}},
      {"explosion", {"explosion"}},
      {"gunshot_gunfire", {"gunshot, gunfire"}},
      {"breathing", {"breathing"}},
      {"cough", {"cough"}},
      {"sneeze", {"sneeze"}},
      {"snoring", {"snoring"}},
      {"crying_sobbing", {"crying, sobbing"}},
      {"baby_crying", {"baby cry, infant cry"}},
      {"burp", {"burping, eructation"}},
      {"chewing", {"chewing, mastication"}},
      {"heartbeat", {"heart sounds, heartbeat"}},
      {"white_noise", {"white noise"}},
      {"hum", {"hum"}},
      {"mechanical_fan", {"mechanical fan"}},
      {"air_conditioner", {"air conditioning"}},
      {"printer", {"printer"}},
      {"cash_register", {"cash register"}},
      {"writing", {"writing"}},
      {"scissors", {"scissors"}},
      {"bicycle_bell", {"bicycle bell"}},
      {"skateboard", {"skateboard"}},
      {"crowbar_clatter", {"clatter"}},
      {"splash", {"splash, splatter"}},
      {"bubbles", {"bubbling"}},
      {"sawing_wood", {"wood"}},
      {"tone", {"sine wave"}},
      {"morse_code", {"morse code"}},
      {"static", {"static"}},
      {"lion_roar", {"roaring cats (lions, tigers)"}},
      {"monkey", {"monkey"}},
      {"whale", {"whale vocalization"}},
      {"frog", {"frog"}},
      {"duck_quack", {"quack"}},
      {"church_bell", {"church bell"}},
      {"crash", {"smash, crash"}},
      {"skidding", {"skidding"}},
      {"steam", {"steam"}},
      {"electric_sparking", {"electric sparks"}},
  };
  return all;
}

SoundModel::SoundModel(const fs::path& folder) try : weights_(folder / "model.safetensors", "sound_model_unreadable") {
  // One weight that isn't a finite number makes every score the same and
  // every second speech, without a word.
  if (std::optional<std::string> tensor = weights_.notFinite())
    throw soundUnreadable(*tensor + " holds a weight that isn't a finite number");
  const JSONValue settings = soundConfig(folder);
  audio_ = std::make_unique<ClapAudioEncoder>(weights_, settings);
  std::vector<std::string> texts;
  std::vector<size_t> labelOf;
  for (size_t l = 0; l < labels().size(); ++l)
    for (const std::string& t : labels()[l].texts)
      for (const char* sentence : sentenceForms) {
        std::string said = sentence;
        said.replace(said.find("{}"), 2, t);
        texts.push_back(std::move(said));
        labelOf.push_back(l);
      }
  // The text encoder is needed only for these; its working memory goes with it.
  const ClapTextEncoder text(weights_, settings, folder);
  scale_ = text.logitScale();
  constexpr size_t per = std::size(sentenceForms);
  for (size_t i = 0; i < texts.size(); i += per) textLabel_.push_back(labelOf[i]);
  const fs::path kept = keptLabelEmbeddings(folder);
  const std::string key = keptKey(folder, texts, labelOf);
  if (!key.empty()) removeEndedWrites(kept);
  // Why the kept file isn't used, when there is one.
  auto readKeptFile = [&]() -> std::optional<std::string> {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(kept, ec))) return std::nullopt;
    // Rows of at most a few thousand floats: a larger file is none of ours.
    const size_t most = sizeof keptMagic + 2 * digestSize + 8 + textLabel_.size() * 4096 * sizeof(float);
    const std::optional<std::string> bytes = AssetFiles::read(kept, most + 1);
    std::vector<float> rows;
    size_t width = 0;
    std::optional<std::string> why =
        bytes ? readKept(*bytes, key, textLabel_.size(), rows, width) : "it can\u2019t be read";
    if (!why) {
      texts_ = std::move(rows);
      width_ = width;
    }
    return why;
  };
  std::optional<MakingLabels> making;
  if (!key.empty()) {
    std::optional<std::string> why = readKeptFile();
    if (texts_.empty()) {
      // Another making them now is waited for, and its file read.
      making.emplace(kept.parent_path());
      why = readKeptFile();
    }
    if (why && texts_.empty())
      sayOnce("The sound labels\u2019 embeddings kept in " + kept.string() + " aren\u2019t used, as " + *why +
              ": they are made again.");
  }
  if (texts_.empty()) {
    const std::vector<std::vector<float>> embedded = text.embed(texts);
    width_ = embedded.empty() ? 0 : embedded.front().size();
    if (width_ == 0) throw soundUnreadable("its text encoder gives no embedding");
    // One unit vector a label's text: the mean of its sentences.
    for (size_t i = 0; i < embedded.size(); i += per) {
      std::vector<double> sum(width_, 0.0);
      for (size_t k = i; k < i + per; ++k) {
        if (embedded[k].size() != width_) throw soundUnreadable("its text encoder gives embeddings of two sizes");
        if (!unitLength(embedded[k])) throw soundUnreadable("its text encoder gives no usable embedding");
        for (size_t c = 0; c < width_; ++c) sum[c] += embedded[k][c];
      }
      double norm = 0;
      for (double v : sum) norm += v * v;
      norm = std::max(std::sqrt(norm), 1e-12);
      for (double v : sum) texts_.push_back(float(v / norm));
    }
    // Written beside and moved in whole: a process ended half way leaves
    // the file as it was, and two making it at once each move in the same.
    if (!key.empty()) try {
        fs::create_directories(kept.parent_path());
        AssetFiles::writeAtomically(kept, keptBytes(key, texts_, width_));
      } catch (const std::exception& e) {
        sayOnce("The sound labels\u2019 embeddings couldn\u2019t be kept in " + kept.string() + " (" + e.what() +
                "): each process makes them again.");
      }
  }
  making.reset();
  // Finite weights can still overflow on the way: a second of a quiet tone
  // heard once says whether sound comes out as numbers.
  std::vector<float> tone(rate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * float(std::sin(2 * M_PI * 440 * double(i) / rate));
  const std::vector<std::vector<float>> heard = audio_->embed({std::span<const float>(tone)});
  if (heard.size() != 1 || heard.front().size() != width_)
    throw soundUnreadable("its audio and text embeddings differ in size");
  if (!unitLength(heard.front())) throw soundUnreadable("its audio encoder gives no usable embedding");
  // Which labels speak for which kind: an instrument speaks for music even
  // where no rule names its label's kind (a marimba, a harmonica).
  const auto& instruments = VideoStudying::instrumentNames();
  const auto& effects = VideoStudying::effectNames();
  for (const Label& label : labels()) {
    const std::optional<SoundKind> own = SoundIndexer::kind(label.id);
    const bool instrument = instruments.count(label.id) > 0;
    int group = own ? int(*own) : int(kinds);
    if (instrument && !own) group = int(SoundKind::music);
    group_.push_back(group);
    named_.push_back(own.has_value() || group == int(kinds));
    instrument_.push_back(instrument);
    effect_.push_back(effects.count(label.id) > 0);
    auto moved = calibration().find(label.id);
    bias_.push_back(moved == calibration().end() ? 0.0 : moved->second);
    auto among = instrumentCalibration().find(label.id);
    instrumentBias_.push_back(among == instrumentCalibration().end() ? 0.0 : among->second);
    unnamed_.push_back(group == int(kinds));
    int partner = -1;
    if (playedToo().count(label.id) && group != int(SoundKind::music)) partner = int(SoundKind::music);
    if (cheeredToo().count(label.id) && group == int(SoundKind::speech)) partner = int(SoundKind::applause);
    partner_.push_back(partner);
    narrowBias_.push_back(crowdOnANarrowBand().count(label.id) ? narrowCrowdGain : 0.0);
  }
  noBias_.assign(labels().size(), 0.0);
} catch (const nn::MachineRefusal& e) {
  // Still a refusal of the machine's, so the copy is tried again once it can be opened.
  throw nn::MachineRefusal(e.code(), nn::damagedModel(folder, e, "sound model").message());
} catch (const KorvessanError& e) {
  if (e.code() == "sound_model_unreadable") throw nn::damagedModel(folder, e, "sound model");
  throw;
}

SoundModel::~SoundModel() = default;

namespace {

// The recall the clips this thread asks of the model are looked for in.
thread_local SoundModel::Recall* recalling = nullptr;

}  // namespace

SoundModel::Recalling::Recalling(Recall& recall) : before_(recalling) {
  recalling = &recall;
}

SoundModel::Recalling::~Recalling() {
  recalling = before_;
}

size_t SoundModel::Recall::size() const {
  std::lock_guard guard(lock_);
  return heard_.size();
}

SoundModel::Recall::Key SoundModel::Recall::keyOf(std::span<const float> clip) {
  // Two hashes of the samples' bits, of different mixing, and the count: two
  // clips unlike each other meet in all three by chance alone, about one
  // time in 2^128.
  Key k;
  k.samples = clip.size();
  uint64_t a = 0xcbf29ce484222325ull, b = 0x9e3779b97f4a7c15ull;
  for (float x : clip) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    a = (a ^ bits) * 0x100000001b3ull;
    b = (b + bits) * 0xff51afd7ed558ccdull;
    b ^= b >> 29;
  }
  k.first = a;
  k.second = b;
  return k;
}

void SoundModel::remember(const std::vector<std::span<const float>>& clips, Recall& recall,
                          std::stop_token stop) const {
  Recalling within(recall);
  embedded(clips, stop);
}

std::vector<std::vector<float>> SoundModel::embedded(const std::vector<std::span<const float>>& clips,
                                                     std::stop_token stop) const {
  if (clips.empty()) return {};
  // Clips kept from this model's own hearing are not heard again.
  Recall* recall = recalling;
  if (recall) {
    std::lock_guard guard(recall->lock_);
    if (recall->model_ && recall->model_ != this) recall = nullptr;
  }
  std::vector<std::vector<float>> out(clips.size());
  std::vector<Recall::Key> keys;
  std::vector<size_t> missing;
  auto recalled = [&] {
    std::vector<size_t> still;
    std::lock_guard guard(recall->lock_);
    for (size_t i : missing) {
      const auto kept = recall->heard_.find(keys[i]);
      if (kept != recall->heard_.end())
        out[i] = kept->second;
      else
        still.push_back(i);
    }
    missing = std::move(still);
  };
  for (size_t i = 0; i < clips.size(); ++i) missing.push_back(i);
  if (recall) {
    for (std::span<const float> clip : clips) keys.push_back(Recall::keyOf(clip));
    recalled();
    if (missing.empty()) return out;
  }
  // One batch uses every core: batches of takes heard at once wait their turn.
  // A cancelled look waits for no other look's batch.
  static std::timed_mutex encoding;
  std::unique_lock lock(encoding, std::defer_lock);
  while (!lock.try_lock_for(std::chrono::milliseconds(50)))
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The sound work was cancelled.");
  // What another thread heard while this one waited is kept by now.
  if (recall) {
    recalled();
    if (missing.empty()) return out;
  }
  // A clip shorter than the model's ten seconds is heard followed by
  // silence: repeated, a lone word or bang becomes a rhythm (a bark, a
  // steel pan).
  std::vector<std::vector<float>> padded;
  padded.reserve(missing.size());
  for (size_t i : missing) {
    std::vector<float>& p = padded.emplace_back(clips[i].begin(), clips[i].end());
    if (!p.empty() && p.size() < ClapAudioEncoder::longest) p.resize(ClapAudioEncoder::longest, 0.f);
  }
  std::vector<std::span<const float>> heard(padded.begin(), padded.end());
  std::vector<std::vector<float>> made = audio_->embed(heard, stop);
  for (const std::vector<float>& a : made)
    if (a.size() != width_) throw soundUnreadable("its audio and text embeddings differ in size");
  if (recall) {
    std::lock_guard guard(recall->lock_);
    recall->model_ = this;
    for (size_t k = 0; k < missing.size(); ++k) recall->heard_.emplace(keys[missing[k]], made[k]);
  }
  for (size_t k = 0; k < missing.size(); ++k) out[missing[k]] = std::move(made[k]);
  return out;
}

void SoundModel::similarities(const std::vector<float>& a, std::vector<double>& logit) const {
  const size_t t = textLabel_.size();
  logit.assign(labels().size(), -1e30);
  for (size_t i = 0; i < t; ++i) {
    double s = 0;
    const float* e = &texts_[i * width_];
    for (size_t c = 0; c < width_; ++c) s += double(a[c]) * e[c];
    const size_t l = textLabel_[i];
    logit[l] = std::max(logit[l], scale_ * s);
  }
}

std::vector<std::vector<float>> SoundModel::logits(const std::vector<std::span<const float>>& clips,
                                                   std::stop_token stop) const {
  std::vector<std::vector<float>> out;
  std::vector<double> logit;
  for (const std::vector<float>& a : embedded(clips, stop)) {
    similarities(a, logit);
    out.emplace_back(logit.begin(), logit.end());
  }
  return out;
}

double SoundModel::reach(std::span<const float> clip) {
  // One sample that isn't a number spreads over its frame's every band and
  // would make any sound reach nowhere.
  if (clip.empty()) throw KorvessanError("invalid_clip", "A sound clip to measure has no samples.");
  if (!std::all_of(clip.begin(), clip.end(), [](float x) { return std::isfinite(x); }))
    throw KorvessanError("invalid_clip", "A sound clip to measure holds a sample that isn't a number.");
  // The power of each 500 Hz band, over frames of the clip; the reach is
  // the top of the highest band within 70 dB of the strongest. A low-pass
  // filter's slope or a low sampling rate's edge both end it, where a share
  // of the energy would follow how much of the sound is bass.
  constexpr size_t size = 2048, hop = size / 2, bins = size / 2 + 1;
  constexpr double band = 500, below = 1e-7;
  static const fftw_plan plan = [] {
    std::lock_guard guard(fftwPlanLock());
    double* in = fftw_alloc_real(size);
    fftw_complex* out = fftw_alloc_complex(bins);
    fftw_plan made = fftw_plan_dft_r2c_1d(int(size), in, out, FFTW_ESTIMATE);
    fftw_free(in);
    fftw_free(out);
    return made;
  }();
  std::unique_ptr<double, decltype(&fftw_free)> frame(fftw_alloc_real(size), &fftw_free);
  std::unique_ptr<fftw_complex, decltype(&fftw_free)> spectrum(fftw_alloc_complex(bins), &fftw_free);
  const size_t bands = size_t(std::ceil(rate / 2.0 / band));
  std::vector<double> power(bands, 0.0);
  for (size_t from = 0; from == 0 || from + size <= clip.size(); from += hop) {
    for (size_t k = 0; k < size; ++k) {
      const double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(k) / double(size));
      frame.get()[k] = from + k < clip.size() ? window * clip[from + k] : 0.0;
    }
    fftw_execute_dft_r2c(plan, frame.get(), spectrum.get());
    for (size_t b = 1; b < bins; ++b) {
      const double* z = spectrum.get()[b];
      power[std::min(bands - 1, size_t(double(b) * rate / double(size) / band))] += z[0] * z[0] + z[1] * z[1];
    }
  }
  const double strongest = *std::max_element(power.begin(), power.end());
  if (strongest <= 0) return 0;
  size_t top = 0;
  for (size_t b = 0; b < bands; ++b)
    if (power[b] >= strongest * below) top = b + 1;
  return double(top) * band;
}

std::vector<std::vector<float>> SoundModel::confidences(const std::vector<std::span<const float>>& clips,
                                                        std::stop_token stop) const {
  const std::vector<std::vector<float>> embeddings = embedded(clips, stop);
  const size_t n = labels().size();
  std::vector<std::vector<float>> out;
  out.reserve(embeddings.size());
  std::vector<double> logit(n), p(n);
  for (size_t i = 0; i < embeddings.size(); ++i) {
    const std::vector<float>& a = embeddings[i];
    similarities(a, logit);
    for (size_t l = 0; l < n; ++l) logit[l] += bias_[l];
    double crowd = -1e30;
    for (size_t l = 0; l < n; ++l)
      if (narrowBias_[l] > 0) crowd = std::max(crowd, logit[l]);
    size_t above = 0;
    for (size_t l = 0; l < n && above < crowdAmongFirst; ++l) above += logit[l] > crowd;
    // Measured only for a crowd that may gain: the band's FFT costs a sixth of the scoring.
    if (above < crowdAmongFirst) {
      const double narrow = std::clamp((wideReach - reach(clips[i])) / (wideReach - narrowReach), 0.0, 1.0);
      for (size_t l = 0; l < n; ++l) logit[l] += narrow * narrowBias_[l];
    }
    // The labels share the window out between them; a kind is heard as
    // much as all its labels together, and a sound an instrument makes too
    // goes to music and to its own kind as the rest of the second does.
    const double top = *std::max_element(logit.begin(), logit.end());
    double total = 0;
    for (size_t l = 0; l < n; ++l) total += p[l] = std::exp(logit[l] - top);
    std::array<double, kinds + 1> kind{};
    for (size_t l = 0; l < n; ++l)
      if (partner_[l] < 0) kind[size_t(group_[l])] += p[l] /= total;
    const std::array<double, kinds + 1> rest = kind;
    for (size_t l = 0; l < n; ++l) {
      if (partner_[l] < 0) continue;
      const size_t g = size_t(group_[l]), other = size_t(partner_[l]);
      const double around = rest[other] + rest[g];
      const double toOther = around > 0 ? rest[other] / around : 0;
      kind[other] += (p[l] /= total) * toOther;
      kind[g] += p[l] * (1 - toOther);
    }
    std::vector<float>& c = out.emplace_back(p.begin(), p.end());
    // Each kind's own likeliest label carries the kind's share, so the
    // pick is the likeliest kind's, and a second's music or speech is as
    // sure as its kind.
    for (size_t g = 0; g <= kinds; ++g) {
      size_t best = n;
      for (size_t l = 0; l < n; ++l)
        if (size_t(group_[l]) == g && named_[l] && (best == n || p[l] > p[best])) best = l;
      if (best < n) c[best] = float(kind[g]);
    }
    // Inside music the instruments are weighed only against one another,
    // and the effects only against the other sounds no kind names: each is
    // as sure as its group, in the measure it comes near the likeliest of
    // them, so two instruments played together are both named.
    auto weigh = [&](const std::vector<bool>& among, const std::vector<bool>& takes, const std::vector<double>& moved,
                     double whole) {
      double most = -1e30;
      for (size_t l = 0; l < n; ++l)
        if (among[l]) most = std::max(most, logit[l] + moved[l]);
      for (size_t l = 0; l < n; ++l)
        if (takes[l]) c[l] = std::max(c[l], float(0.999 * whole * std::exp(within * (logit[l] + moved[l] - most))));
    };
    weigh(instrument_, instrument_, instrumentBias_, kind[size_t(SoundKind::music)]);
    weigh(unnamed_, effect_, noBias_, kind[kinds]);
  }
  return out;
}

bool SoundModel::turnedOff() {
  const char* given = std::getenv("KORVESSAN_SOUND_MODEL");
  return given && std::string_view(given) == "none";
}

std::optional<fs::path> SoundModel::installed() {
  if (turnedOff()) return std::nullopt;
  if (const char* given = std::getenv("KORVESSAN_SOUND_MODEL"); given && *given) return fs::path(given);
  return HubCache::snapshot(repository, files());
}

fs::path SoundModel::keptLabelEmbeddings(const fs::path& folder) {
  // A hub copy's are kept in its repository's folder, one file a revision,
  // where removing the model from the cache removes them too.
  std::error_code ec, hub;
  const fs::path own = fs::weakly_canonical(folder, ec);
  const fs::path snapshots = fs::weakly_canonical(HubCache::repository(repository) / "snapshots", hub);
  if (!ec && !hub && own.parent_path() == snapshots && !own.filename().empty())
    return snapshots.parent_path() / "korvessan" / (own.filename().string() + ".labels");
  return folder / ".korvessan-labels";
}

const std::vector<float>& SoundModel::labelEmbeddings() const {
  return texts_;
}

fs::path SoundModel::install(std::stop_token stop, const std::function<void(double)>& progress) {
  return HubCache::fetch(repository, files(), stop, progress);
}

// Named for the file: its neighbours in a unit of the build keep their own.
namespace soundModelShared {

// What one of a folder's files is: a copy changed in any of them (fetched
// again, mended, replaced) is read again; one left as it was is not.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const Stamp&) const = default;
};

std::vector<Stamp> stampsOf(const fs::path& folder) {
  std::vector<Stamp> out;
  for (const std::string& name : SoundModel::files()) {
    Stamp& s = out.emplace_back();
    struct stat info {};
    if (::stat((folder / name).c_str(), &info) != 0) continue;
    s = {info.st_dev, info.st_ino, info.st_size, int64_t(info.st_mtim.tv_sec), int64_t(info.st_mtim.tv_nsec)};
  }
  return out;
}

// One fetch and load of the model that every look wanting it waits on, run
// on a thread of its own: it goes on while one of them still wants it, and
// is stopped when the last lets go.
struct Preparing {
  std::stop_source stop;
  int wanting = 0;
  std::vector<double> shares;  // the fetch's progress, as it came
  bool ended = false;
  // Loading, which no stop shortens: a look that lets go leaves it be, and
  // the looks after join it.
  bool loading = false;
  std::shared_ptr<const SoundModel> model;
  std::optional<std::string> failure;  // why there is none
  std::exception_ptr error;            // a failure of another kind, for the looks waiting
};

struct Kept {
  std::mutex lock;
  std::condition_variable_any changed;
  std::map<fs::path, std::shared_ptr<const SoundModel>> loaded;
  // A folder that couldn't be read, with its files as they were then.
  std::map<fs::path, std::pair<std::vector<Stamp>, std::string>> refused;
  std::set<std::string> said;
  // A fetch that failed isn't tried again for every take of a look; a
  // later look tries again.
  std::optional<std::chrono::steady_clock::time_point> failedAt;
  fs::path failedInto;  // the cache the fetch was for
  std::string failure;
  // By folder; the fetch's is the empty path.
  std::map<fs::path, std::shared_ptr<Preparing>> preparing;
};

// Never destroyed: a fetch let go may end after the program's statics have.
Kept& kept() {
  static Kept* k = new Kept;
  return *k;
}

void prepareFor(const std::shared_ptr<Preparing>& p, const fs::path& key, std::optional<fs::path> folder, bool named) {
  Kept& k = kept();
  const fs::path into = HubCache::repository(SoundModel::repository);
  std::shared_ptr<const SoundModel> model;
  std::optional<std::string> failure;
  std::exception_ptr error;
  bool fetchFailed = false;
  bool machineRefused = false;
  std::vector<Stamp> stamps;
  try {
    if (!folder) {
      try {
        folder = SoundModel::install(p->stop.get_token(), [p](double share) {
          Kept& kk = kept();
          std::lock_guard guard(kk.lock);
          if (p->shares.empty() || share - p->shares.back() >= 0.001 || (share == 1 && p->shares.back() != 1))
            p->shares.push_back(share);
          kk.changed.notify_all();
        });
      } catch (const KorvessanError& e) {
        if (e.code() == "cancelled") throw;
        fetchFailed = true;
        failure = "The sound model " + std::string(SoundModel::repository) +
                  " couldn\u2019t be fetched, so only music, speech and noise are heard. " + e.message();
      }
    }
    if (folder) {
      {
        std::lock_guard guard(k.lock);
        p->loading = true;
        k.preparing.try_emplace(*folder, p);
      }
      stamps = stampsOf(*folder);
      try {
        model = std::make_shared<const SoundModel>(*folder);
      } catch (const KorvessanError& e) {
        if (e.code() != "sound_model_unreadable") throw;
        machineRefused = dynamic_cast<const nn::MachineRefusal*>(&e) != nullptr;
        // A copy of the hub's says how to have it again; one named by the
        // environment is the director's to mend or change.
        failure = e.message() + (named ? " Only music, speech and noise are heard while KORVESSAN_SOUND_MODEL names it."
                                       : " Only music, speech and noise are heard until then.");
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard guard(k.lock);
  if (fetchFailed) {
    k.failedAt = std::chrono::steady_clock::now();
    k.failedInto = into;
    k.failure = *failure;
  } else if (folder && key.empty()) {
    k.failedAt.reset();
  }
  if (model) {
    k.loaded[*folder] = model;
    k.refused.erase(*folder);
  } else if (folder && failure && !machineRefused) {
    // The machine's refusal (too many files open, memory short) passes
    // with it; the copy itself was not found wanting.
    k.refused[*folder] = {std::move(stamps), *failure};
  }
  p->model = std::move(model);
  p->failure = std::move(failure);
  p->error = error;
  p->ended = true;
  for (const fs::path& held : {key, folder.value_or(key)})
    if (auto it = k.preparing.find(held); it != k.preparing.end() && it->second == p) k.preparing.erase(it);
  k.changed.notify_all();
}

// On the thread of its own: a failure of the machine met outside the
// load itself (no memory for a path) ends the preparing too, with it as the
// error, and never the process.
void prepare(const std::shared_ptr<Preparing>& p, const fs::path& key, const std::optional<fs::path>& folder,
             bool named) noexcept {
  try {
    prepareFor(p, key, folder, named);
  } catch (...) {
    Kept& k = kept();
    std::lock_guard guard(k.lock);
    if (p->ended) return;
    p->error = std::current_exception();
    p->ended = true;
    for (auto it = k.preparing.begin(); it != k.preparing.end();)
      it = it->second == p ? k.preparing.erase(it) : std::next(it);
    k.changed.notify_all();
  }
}

}  // namespace soundModelShared

std::shared_ptr<const SoundModel> SoundModel::shared(bool fetch, std::stop_token stop, std::string* why,
                                                     const std::function<void(double)>& progress) {
  using namespace soundModelShared;
  auto body = [&]() -> std::shared_ptr<const SoundModel> {
    constexpr auto retryAfter = std::chrono::minutes(10);
    if (turnedOff()) {
      if (why) *why = "KORVESSAN_SOUND_MODEL is none.";
      return nullptr;
    }
    Kept& k = kept();
    std::unique_lock guard(k.lock);
    auto fail = [&](const std::string& sentence) -> std::shared_ptr<const SoundModel> {
      if (why) *why = sentence;
      if (k.said.insert(sentence).second) KorvessanLog::warning(sentence, "sound");
      return nullptr;
    };
    const char* given = std::getenv("KORVESSAN_SOUND_MODEL");
    const bool named = given && *given;
    std::optional<fs::path> folder = installed();
    if (!folder) {
      if (!fetch) {
        if (why) *why = "The sound model " + std::string(repository) + " isn\u2019t in the model cache.";
        return nullptr;
      }
      if (k.failedAt && k.failedInto == HubCache::repository(repository) &&
          std::chrono::steady_clock::now() - *k.failedAt < retryAfter)
        return fail(k.failure);
    } else {
      if (auto it = k.loaded.find(*folder); it != k.loaded.end()) return it->second;
      // A folder refused once isn't read again for every take while its files are as they were.
      if (auto it = k.refused.find(*folder); it != k.refused.end() && it->second.first == stampsOf(*folder))
        return fail(it->second.second);
    }
    const fs::path key = folder.value_or(fs::path());
    std::shared_ptr<Preparing>& slot = k.preparing[key];
    std::shared_ptr<Preparing> p = slot;
    if (!p) {
      p = std::make_shared<Preparing>();
      try {
        std::thread(prepare, p, key, folder, named).detach();
      } catch (const std::system_error& e) {
        k.preparing.erase(key);
        // The machine's shortage passes; nothing is kept refused, so a later
        // take tries again.
        return fail(Shortage::ofThreadsFor("the sound model", e.code()).message() +
                    " Only music, speech and noise are heard until then.");
      }
      slot = p;
    }
    ++p->wanting;
    // However this look leaves; the last to let go stops the fetch, and a
    // look after starts afresh.
    auto leave = [&] {
      if (--p->wanting == 0 && !p->ended && !p->loading) {
        p->stop.request_stop();
        if (auto it = k.preparing.find(key); it != k.preparing.end() && it->second == p) k.preparing.erase(it);
      }
    };
    size_t told = 0;
    for (;;) {
      while (told < p->shares.size()) {
        const double share = p->shares[told++];
        if (!progress) continue;
        guard.unlock();
        try {
          progress(share);
        } catch (...) {
          guard.lock();
          leave();
          throw;
        }
        guard.lock();
      }
      if (p->ended) break;
      if (stop.stop_requested()) {
        leave();
        throw KorvessanError("cancelled",
                             key.empty() ? "The download was cancelled." : "Loading the sound model was cancelled.");
      }
      k.changed.wait(guard, stop, [&] { return p->ended || told < p->shares.size(); });
    }
    leave();
    if (p->error) {
      // Short of memory or of a thread while loading: none, with why, as for
      // any copy that can't be had now; a cancelled load still ends the call.
      try {
        std::rethrow_exception(p->error);
      } catch (const KorvessanError& e) {
        if (!Shortage::is(e) || e.code() == ProcessEnding::refusedCode) throw;
        return fail(e.message() + " Only music, speech and noise are heard until then.");
      } catch (const std::bad_alloc&) {
        return fail(Shortage::ofMemory().message() + " Only music, speech and noise are heard until then.");
      }
    }
    if (p->model) return p->model;
    return fail(p->failure.value_or("The sound model can\u2019t be had."));
  };
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // Memory short for the asking itself: none, and why when there is room to say it.
    try {
      if (why) *why = Shortage::ofMemory().message() + " Only music, speech and noise are heard until then.";
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
  }
}

}  // namespace korvessan
