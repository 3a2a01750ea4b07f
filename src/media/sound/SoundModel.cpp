#include "media/sound/SoundModel.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/Shortage.hpp"
#include "media/footage/HubCache.hpp"
#include "media/neural/ModelFolder.hpp"
#include "media/sound/ClapAudioEncoder.hpp"
#include "media/sound/ClapTextEncoder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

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
  // One weight that isn't a finite number makes every score the same and
  // every second speech, without a word.
  if (std::optional<std::string> tensor = weights_.notFinite())
    throw soundUnreadable(*tensor + " holds a weight that isn't a finite number");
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
    if (!unitLength(e)) throw soundUnreadable("its text encoder gives no usable embedding");
    texts_.insert(texts_.end(), e.begin(), e.end());
  }
  // Finite weights can still overflow on the way: a second of a quiet tone
  // heard once says whether sound comes out as numbers.
  std::vector<float> tone(rate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * float(std::sin(2 * M_PI * 440 * double(i) / rate));
  const std::vector<std::vector<float>> heard = audio_->embed({std::span<const float>(tone)});
  if (heard.size() != 1 || heard.front().size() != width_)
    throw soundUnreadable("its audio and text embeddings differ in size");
  if (!unitLength(heard.front())) throw soundUnreadable("its audio encoder gives no usable embedding");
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

void prepare(const std::shared_ptr<Preparing>& p, const fs::path& key, std::optional<fs::path> folder, bool named) {
  Kept& k = kept();
  const fs::path into = HubCache::repository(SoundModel::repository);
  std::shared_ptr<const SoundModel> model;
  std::optional<std::string> failure;
  std::exception_ptr error;
  bool fetchFailed = false;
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
  } else if (folder && failure) {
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

}  // namespace soundModelShared

std::shared_ptr<const SoundModel> SoundModel::shared(bool fetch, std::stop_token stop, std::string* why,
                                                     const std::function<void(double)>& progress) {
  using namespace soundModelShared;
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
      throw Shortage::ofThreadsFor("the sound model", e.code());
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
  if (p->error) std::rethrow_exception(p->error);
  if (p->model) return p->model;
  return fail(p->failure.value_or("The sound model can\u2019t be had."));
}

}  // namespace korvessan
