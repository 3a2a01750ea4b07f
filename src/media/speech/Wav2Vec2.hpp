#pragma once

// A wav2vec2 speech model trained for characters (CTC), such as
// facebook/wav2vec2-base-960h, run on this computer's processor: its
// safetensors weights read straight from a Hugging Face cache snapshot, the
// network computed with BLAS, and each word timed by the model's own 20 ms
// frames.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

class Wav2Vec2 {
public:
  struct Word {
    std::string text;  // lower case
    double start = 0;  // seconds
    double end = 0;
    // The model's own belief in the word: the mean, over the frames that
    // name its characters, of the probability of the character named.
    double score = 0;
  };

  // A folder holding config.json, vocab.json and model.safetensors. Throws
  // "speech_model_unreadable" when one is missing or not the model's.
  explicit Wav2Vec2(const std::filesystem::path& folder);
  ~Wav2Vec2();
  Wav2Vec2(const Wav2Vec2&) = delete;
  Wav2Vec2& operator=(const Wav2Vec2&) = delete;

  static constexpr int rate = 16000;
  static constexpr double frameSeconds = 0.02;

  // The words heard in mono 16 kHz samples. Long sound is heard in windows
  // of 30 s that overlap by 2 s, each word kept from the window where it is
  // furthest from an edge. Throws "cancelled" when asked to stop.
  // `progress` hears the share of the samples heard as each window's
  // network moves on, layer by layer, never back.
  std::vector<Word> words(const std::vector<float>& samples, std::stop_token stop = {},
                          const std::function<void(double)>& progress = {}) const;

  // The best character of each frame of one window (no more than 30 s),
  // with its probability among all the model's characters.
  struct Frame {
    int token = 0;
    float probability = 0;
  };
  // `step` hears the share of the window's work done, after each stage.
  std::vector<Frame> frames(const float* samples, size_t count, const std::function<void(double)>& step = {}) const;

private:
  struct Weights;
  std::unique_ptr<Weights> w_;
};

}  // namespace korvessan
