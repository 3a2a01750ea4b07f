#include "media/sound/SoundModel.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/footage/HubCache.hpp"
#include "media/neural/ModelFolder.hpp"
#include "media/sound/ClapAudioEncoder.hpp"
#include "media/sound/ClapTextEncoder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// A window's labels are scored against one another: how far each stands
// above the window's mean similarity, in the window's own spread, put
// through a logistic curve. A label the sound matches plainly stands four
// or more spreads above the rest (0.95); one matched in part, as a singer
// under a guitar, near three (0.3 and over); the near misses every sound
// draws stand two to two and a half (0.1 to 0.2). The constants were
// chosen on recordings of applause, traffic, speech, instruments, a choir
// and effect sounds so that the thresholds the studies and the library's
// measuring read (0.3, 0.35, 0.4, 0.5) pick the names heard.
constexpr double center = 3.1;
constexpr double slope = 2.5;

KorvessanError soundUnreadable(const std::string& why) {
  return KorvessanError("sound_model_unreadable", why);
}

JSONValue soundConfig(const fs::path& folder) {
  const std::string text = nn::readModelFile(folder / "config.json", "sound_model_unreadable");
  try {
    return json::parse(text);
  } catch (const KorvessanError&) {
    throw soundUnreadable("config.json is damaged");
  }
}

}  // namespace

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
      {"whispering", {"whispering"}},
      {"babbling", {"babbling"}},
      {"screaming", {"screaming"}},
      {"crowd", {"crowd"}},
      {"children_shouting", {"children shouting"}},
      {"laughter", {"laughter"}},
      {"giggling", {"giggle"}},
      {"baby_laughter", {"baby laughter"}},
      {"applause", {"applause"}},
      {"clapping", {"clapping"}},
      {"cheering", {"cheering"}},
      {"finger_snapping", {"finger snapping"}},
      {"wind", {"wind"}},
      {"rustling_leaves", {"rustling leaves"}},
      {"traffic_noise_roadway_noise", {"traffic noise, roadway noise"}},
      {"car_passing_by", {"car passing by"}},
      {"car_horn", {"car horn, honking"}},
      {"engine_idling", {"idling engine"}},
      {"motorcycle", {"motorcycle"}},
      {"truck", {"truck"}},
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
  const JSONValue settings = soundConfig(folder);
  audio_ = std::make_unique<ClapAudioEncoder>(weights_, settings);
  std::vector<std::string> texts;
  for (size_t l = 0; l < labels().size(); ++l)
    for (const std::string& t : labels()[l].texts) {
      texts.push_back(t);
      textLabel_.push_back(l);
    }
  // The text encoder is needed only for these; its working memory goes with it.
  const ClapTextEncoder text(weights_, settings, folder);
  const std::vector<std::vector<float>> embedded = text.embed(texts);
  width_ = embedded.empty() ? 0 : embedded.front().size();
  if (width_ == 0) throw soundUnreadable("its text encoder gives no embedding");
  for (const std::vector<float>& e : embedded) {
    if (e.size() != width_) throw soundUnreadable("its text encoder gives embeddings of two sizes");
    texts_.insert(texts_.end(), e.begin(), e.end());
  }
} catch (const KorvessanError& e) {
  if (e.code() == "sound_model_unreadable") throw nn::damagedModel(folder, e, "sound model");
  throw;
}

SoundModel::~SoundModel() = default;

std::vector<std::vector<float>> SoundModel::confidences(const std::vector<std::span<const float>>& clips,
                                                        std::stop_token stop) const {
  // One batch uses every core: batches of takes heard at once wait their turn.
  static std::mutex encoding;
  std::vector<std::vector<float>> embedded;
  {
    std::lock_guard lock(encoding);
    embedded = audio_->embed(clips, stop);
  }
  const size_t n = labels().size(), t = textLabel_.size();
  std::vector<std::vector<float>> out;
  out.reserve(embedded.size());
  std::vector<double> score(n);
  for (const std::vector<float>& a : embedded) {
    if (a.size() != width_) throw soundUnreadable("its audio and text embeddings differ in size");
    std::fill(score.begin(), score.end(), -2.0);
    for (size_t i = 0; i < t; ++i) {
      double s = 0;
      const float* e = &texts_[i * width_];
      for (size_t c = 0; c < width_; ++c) s += double(a[c]) * e[c];
      score[textLabel_[i]] = std::max(score[textLabel_[i]], s);
    }
    double mean = 0, square = 0;
    for (double s : score) mean += s;
    mean /= double(n);
    for (double s : score) square += (s - mean) * (s - mean);
    const double spread = std::max(std::sqrt(square / double(n)), 1e-6);
    std::vector<float>& c = out.emplace_back(n);
    for (size_t l = 0; l < n; ++l) c[l] = float(1 / (1 + std::exp(-slope * ((score[l] - mean) / spread - center))));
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

fs::path SoundModel::install(std::stop_token stop, const std::function<void(double)>& progress) {
  return HubCache::fetch(repository, files(), stop, progress);
}

std::shared_ptr<const SoundModel> SoundModel::shared(bool fetch, std::stop_token stop, std::string* why,
                                                     const std::function<void(double)>& progress) {
  static std::mutex lock;
  static std::map<fs::path, std::shared_ptr<const SoundModel>> loaded;
  static std::set<std::string> said;
  // A fetch that failed isn't tried again for every take of a look; a
  // later look tries again.
  static std::optional<std::chrono::steady_clock::time_point> failedAt;
  static std::string failure;
  constexpr auto retryAfter = std::chrono::minutes(10);
  if (turnedOff()) {
    if (why) *why = "KORVESSAN_SOUND_MODEL is none.";
    return nullptr;
  }
  std::lock_guard guard(lock);
  auto fail = [&](const std::string& sentence) -> std::shared_ptr<const SoundModel> {
    if (why) *why = sentence;
    if (said.insert(sentence).second) KorvessanLog::warning(sentence, "sound");
    return nullptr;
  };
  std::optional<fs::path> folder = installed();
  if (!folder) {
    if (!fetch) {
      if (why) *why = "The sound model " + std::string(repository) + " isn\u2019t in the model cache.";
      return nullptr;
    }
    if (failedAt && std::chrono::steady_clock::now() - *failedAt < retryAfter) return fail(failure);
    try {
      folder = install(stop, progress);
    } catch (const KorvessanError& e) {
      if (e.code() == "cancelled") throw;
      failedAt = std::chrono::steady_clock::now();
      failure = "The sound model " + std::string(repository) +
                " couldn\u2019t be fetched, so only music, speech and noise are heard. " + e.message();
      return fail(failure);
    }
  }
  failedAt.reset();
  auto& model = loaded[*folder];
  if (!model) {
    try {
      model = std::make_shared<const SoundModel>(*folder);
    } catch (const KorvessanError& e) {
      if (e.code() != "sound_model_unreadable") throw;
      loaded.erase(*folder);
      return fail(e.message() + " Only music, speech and noise are heard until then.");
    }
  }
  return model;
}

}  // namespace korvessan
