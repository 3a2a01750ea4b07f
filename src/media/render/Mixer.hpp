#pragma once

// The sound of a compiled cut, mixed by us: any stretch of it as 48 kHz
// stereo float, read on demand so a cut is never held whole in memory. Each
// input's decoded (or processed) copy is placed by sample index from its exact
// rational placement, stretched by libavfilter's atempo when its clip runs at
// another speed (pitch kept), padded or cut to its exact placed length, scaled
// sample by sample along its volume ramps, a mono stream going to both sides
// at full level, and all inputs summed without clipping.
//
// A mixer belongs to one reader at a time; reading on from where the last
// read ended keeps the stretchers' state, reading elsewhere starts them anew.

#include "media/render/CompiledSequence.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace korvessan {

class Mixer {
public:
  static constexpr int rate = 48000;
  static constexpr int channels = 2;

  explicit Mixer(std::shared_ptr<const CompiledSequence> compiled, std::stop_token stop = {});
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Whether the cut has any sound input at all.
  bool empty() const { return inputs_.empty(); }

  // Frames [first, first + count) of the mix into `out` (2 × count floats).
  // Decodes an input's copy the first time it is heard; throws the sound
  // processor's errors and "cancelled".
  void read(int64_t first, int64_t count, float* out);

  // Decodes the missing copies of the inputs heard in [first, first +
  // count), the takes side by side, so a cold read of a long stretch doesn't
  // decode them one after another. Throws as read() does, the first input's
  // failure first.
  void prepare(int64_t first, int64_t count);

  // Reads [first, first + count) in blocks of at most `block` frames, handing
  // each to `sink`, and stops with "cancelled" between blocks when asked to.
  // Prepares the stretch's inputs first.
  void stream(int64_t first, int64_t count, const std::function<void(const float*, int64_t)>& sink,
              int64_t block = 4800);

  // The frame of a cut time, rounded half away from zero; the time must be
  // valid.
  static int64_t frameAt(const MediaTime& t);

  struct Input;

private:
  std::shared_ptr<const CompiledSequence> compiled_;
  std::stop_token stop_;
  std::vector<std::unique_ptr<Input>> inputs_;
  std::vector<float> scratch_;
};

// The atempo chain for a speed: factors within 0.5 … 100 whose product is it.
std::vector<double> tempoChain(double speed);

}  // namespace korvessan
