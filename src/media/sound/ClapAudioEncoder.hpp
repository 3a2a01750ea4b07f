#pragma once

// The audio half of the zero-shot sound model laion/clap-htsat-fused: one
// clip of at most 10 s becomes its log-mel picture, the HTS-AT network (a
// Swin transformer over that picture) and the audio projection make of it
// one unit vector in the space the model's texts share. Run on this
// computer's processor with BLAS, its weights read in place from the mapped
// safetensors file.

#include "core/json/Json.hpp"
#include "media/neural/SafeTensors.hpp"
#include "media/threads/OwnThreads.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace korvessan {

class ClapAudioEncoder {
public:
  // `config` is the model's whole config.json. Throws
  // "sound_model_unreadable" when it or the weights aren't this model's.
  // The weights must outlive the encoder. `threads` is how many clips are
  // heard at once, 0 for one per core up to 16.
  ClapAudioEncoder(const SafeTensors& weights, const JSONValue& config, unsigned threads = 0);
  ~ClapAudioEncoder();
  ClapAudioEncoder(const ClapAudioEncoder&) = delete;
  ClapAudioEncoder& operator=(const ClapAudioEncoder&) = delete;

  static constexpr int rate = 48000;
  static constexpr size_t longest = 10 * size_t(rate);  // samples
  static constexpr size_t frames = 1001, bins = 64;

  // The length of an embedding.
  size_t dimensions() const;

  // The clip's log-mel features, frame by frame (frames × bins values in dB):
  // the clip repeated as often as it fits in 10 s, the rest silence. Throws
  // "invalid_clip" for a clip that is empty, longer than 10 s or holds a
  // sample that isn't a number.
  std::vector<float> features(const float* samples, size_t count) const;

  // Each clip's embedding, of unit length, in the clips' order. Clips are
  // heard several at once. Throws "invalid_clip" as features does, before
  // any is heard, and "cancelled" when asked to stop.
  std::vector<std::vector<float>> embed(const std::vector<std::span<const float>>& clips,
                                        std::stop_token stop = {}) const;

private:
  struct Weights;
  struct Scratch;
  std::unique_ptr<Weights> w_;
  unsigned threads_ = 1;
  mutable OwnThreads pool_;
};

}  // namespace korvessan
