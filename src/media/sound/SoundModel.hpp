#pragma once

// What is heard, named by a zero-shot sound model: laion/clap-htsat-fused,
// an audio encoder and a text encoder trained to meet in one space, fetched
// by name into the hub cache and run on this computer's processor. Each
// label of our set is scored by how close the sound lies to its texts.

#include "media/neural/SafeTensors.hpp"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

class ClapAudioEncoder;

class SoundModel {
public:
  static constexpr const char* repository = "laion/clap-htsat-fused";
  // What is fetched and read of the repository.
  static const std::vector<std::string>& files();

  // A label the classifier names (the identifier the index and the studies
  // read) and the texts the text encoder is given for it.
  struct Label {
    std::string id;
    std::vector<std::string> texts;
  };
  static const std::vector<Label>& labels();
  // The sentences each label text is given to the text encoder in, "{}"
  // standing for the text; a text's embedding is their embeddings' mean.
  static const std::vector<std::string>& sentences();

  // The sound a one-second window is heard with on each side: one second
  // alone is too little to tell a texture (applause, wind, traffic) from a
  // whoosh or a hiss.
  static constexpr double context = 1.0;
  static constexpr int rate = 48000;

  // A snapshot folder holding files(). Throws "sound_model_unreadable" when
  // one is missing, damaged or not this model's. Makes the labels' text
  // embeddings, or loads those kept for this copy.
  explicit SoundModel(const std::filesystem::path& folder);
  ~SoundModel();
  SoundModel(const SoundModel&) = delete;
  SoundModel& operator=(const SoundModel&) = delete;

  // The confidence, 0…1, of every label (in labels() order) for each clip of
  // mono samples at 48 kHz, at most 10 s. The labels share each window out,
  // and a kind's labels are heard together: the likeliest label of each kind
  // carries its kind's share, so the pick is the likeliest kind's. Within
  // music the instruments are weighed among themselves, within the sounds
  // no kind names the effects, so several can be heard at once.
  // Throws "cancelled".
  std::vector<std::vector<float>> confidences(const std::vector<std::span<const float>>& clips,
                                              std::stop_token stop = {}) const;
  // How close each clip lies to every label's texts, in the model's logit
  // units, before the calibration: what a calibration is fitted on.
  std::vector<std::vector<float>> logits(const std::vector<std::span<const float>>& clips,
                                         std::stop_token stop = {}) const;
  // How high a clip's sound reaches, in Hz: the top of its highest 500 Hz
  // band within 70 dB of its strongest. It follows the cutoff of a sound
  // low-passed or sampled low (cut to 4 kHz, 5–9 kHz; sampled at 8 kHz,
  // about 5 kHz), and is above 16 kHz for most full-band sound. A clip with
  // no samples, or with one that isn't a finite number: "invalid_clip".
  static double reach(std::span<const float> clip);

  // The model of the process, loaded once and shared: the folder that
  // KORVESSAN_SOUND_MODEL names, else the hub cache's copy, fetched first
  // when `fetch` and it isn't there. None when it can't be had, with why in
  // `why` and, once for each reason, in the log; none at once when
  // KORVESSAN_SOUND_MODEL is "none" (sound is then heard by the voice
  // detector and pitch tracker alone).
  // `progress` hears the share of a fetch's bytes as they arrive. Callers
  // at once wait on one fetch and load, run on a thread of their own: one
  // whose `stop` is asked ends at once with "cancelled", and the fetch stops
  // when none waits on it. A copy refused isn't read again while its files'
  // sizes and times are as they were.
  static std::shared_ptr<const SoundModel> shared(bool fetch, std::stop_token stop = {}, std::string* why = nullptr,
                                                  const std::function<void(double)>& progress = {});
  static bool turnedOff();
  // The folder the model is read from, when it is there.
  static std::optional<std::filesystem::path> installed();
  // Fetches the model into the hub cache. Throws "download_failed" and "cancelled".
  static std::filesystem::path install(std::stop_token stop = {}, const std::function<void(double)>& progress = {});

  // Where the label embeddings made for the copy in `folder` are kept, so
  // that a process after loads them in place of making them: a file that
  // can't be read or wasn't made from this copy's files and these label
  // texts is made again, said once in the log.
  static std::filesystem::path keptLabelEmbeddings(const std::filesystem::path& folder);
  // One unit row of width() floats for each text of each label, in order.
  const std::vector<float>& labelEmbeddings() const;
  size_t width() const { return width_; }

  // What the model heard of clips, kept by what the clips hold, so that a
  // clip heard once (a take's seconds heard while a recogniser hears its
  // words) is not heard again: within a `Recalling` on a thread, every clip
  // this model is asked of is first looked for here, and what it hears is
  // kept here. A clip is known by its samples alone, so a clip kept is
  // heard exactly as it would be heard again. Shared between threads.
  class Recall {
  public:
    Recall() = default;
    Recall(const Recall&) = delete;
    Recall& operator=(const Recall&) = delete;
    size_t size() const;

  private:
    friend class SoundModel;
    struct Key {
      size_t samples = 0;
      uint64_t first = 0, second = 0;
      auto operator<=>(const Key&) const = default;
    };
    static Key keyOf(std::span<const float> clip);
    mutable std::mutex lock_;
    const SoundModel* model_ = nullptr;  // whose hearing is kept
    std::map<Key, std::vector<float>> heard_;
  };
  class Recalling {
  public:
    explicit Recalling(Recall& recall);
    ~Recalling();
    Recalling(const Recalling&) = delete;
    Recalling& operator=(const Recalling&) = delete;

  private:
    Recall* before_;
  };
  // Hears the clips into `recall` that it doesn't yet hold, in one run.
  // Throws "cancelled".
  void remember(const std::vector<std::span<const float>>& clips, Recall& recall, std::stop_token stop = {}) const;

private:
  std::vector<std::vector<float>> embedded(const std::vector<std::span<const float>>& clips,
                                           std::stop_token stop) const;
  // The label logits of one embedding, before calibration.
  void similarities(const std::vector<float>& embedding, std::vector<double>& logit) const;

  SafeTensors weights_;
  std::unique_ptr<ClapAudioEncoder> audio_;
  static constexpr size_t kinds = 7;  // the sound kinds; a label of group `kinds` names none
  std::vector<float> texts_;          // one unit embedding a text, row by row
  std::vector<size_t> textLabel_;     // the label of each text
  size_t width_ = 0;
  double scale_ = 1;                    // the model's own sharpness of sound against text
  std::vector<int> group_;              // the kind each label speaks for, `kinds` for none
  std::vector<bool> named_;             // the label's own kind is its group's (no bare instrument)
  std::vector<bool> instrument_;        // an instrument (or voice) the studies name
  std::vector<bool> effect_;            // an effect the studies name
  std::vector<double> bias_;            // its calibration
  std::vector<double> instrumentBias_;  // its calibration among the instruments
  std::vector<double> narrowBias_;      // what it gains where a clip reaches only a narrow band
  std::vector<double> noBias_;
  std::vector<bool> unnamed_;  // no kind names it
  // A sound two kinds make (a horn's blast, a crowd's roar): the other
  // kind, or -1; its share goes to whichever of the two the rest of the second is.
  std::vector<int> partner_;
};

}  // namespace korvessan
