#pragma once

// Listening to music the way the rest of the program hears it: any sound
// decoded to one channel at 12 kHz, turned in one streaming pass into onset
// strength (every 128 samples), pitch-class energy (every 2,048) and level
// (every 600), and judged for tempo, key, harmony changes, hits and risers.
// Nothing here keeps state between calls, writes files or logs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::MusicListening {

inline constexpr int rate = 12000;

// Magnitudes of windowed frames of one power-of-two size, scaled as a packed
// real FFT gives them: bin k holds 2·|X[k]|, bin 0 holds the zero-frequency
// and the highest terms together. One thread at a time uses one.
class Spectrum {
public:
  explicit Spectrum(int size);
  ~Spectrum();
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  int size() const { return size_; }
  // The frame of `size` samples at `start`, which must lie wholly inside.
  std::vector<float> magnitudes(std::span<const float> samples, size_t start);
  void magnitudes(const float* frame, float* out);

private:
  int size_;
  std::vector<float> window_;
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};

struct Features {
  std::vector<float> onsets;
  std::vector<std::array<float, 12>> notes;
  std::vector<float> levels;
};

// The streaming state of one analysis; feeding it in one chunk or many of any
// sizes gives identical streams.
class Reader {
public:
  Reader();
  void add(std::span<const float> chunk);

  std::vector<float> onsets;
  std::vector<std::array<float, 12>> notes;
  std::vector<float> levels;

  Features features() const { return {onsets, notes, levels}; }

private:
  std::vector<float> pending_;
  int64_t dropped_ = 0;
  int64_t onsetStart_ = 0, notesStart_ = 0, levelStart_ = 0;
  std::shared_ptr<Spectrum> small_, large_;
  std::optional<std::array<float, 24>> previous_;
  std::array<int, 256> bandMap_{};
  struct Pitch {
    int bin;
    int pitchClass;
    float weight;
  };
  std::vector<Pitch> pitchMap_;
  std::vector<float> scratch_;
};

using Chunk = std::function<void(std::span<const float>)>;
using Ranges = std::vector<std::pair<double, double>>;

// Decodes the file's first sound stream chunk by chunk. Passes the reader's
// own failure on; "audio_unreadable" ("<file> can't be read.") when it has no
// sound or the sound can't be converted. A read failing part-way ends the
// stream quietly.
void read(const std::filesystem::path& file, const Chunk& handler);
std::vector<float> samples(const std::filesystem::path& file);
Features features(const std::filesystem::path& file);

// One flag per frame of a stream of `size`-sample frames `hop` apart: true
// when its centre lies inside one of the ranges (seconds).
std::vector<bool> mask(const Ranges& ranges, int64_t count, int size, int hop);
// Pitch-class energy summed over a stretch; quiet frames count a quarter.
std::array<float, 12> notes(const Features& features, double from, double to, const std::vector<bool>& quiet = {});
// "C major", "F♯ minor"; none without a clear key.
std::optional<std::string> key(const std::vector<float>& chroma);
// Beats a minute of a slice of an onset stream; none without a clear pulse.
std::optional<double> tempo(std::span<const float> onsets, const std::vector<bool>* quiet = nullptr);
// Times where the harmony changes, at least 12 s apart and from either end.
std::vector<double> changes(const Features& features, double from, double to, const std::vector<bool>& quiet = {});
// The typical level in dB of the level frames inside the ranges.
std::optional<double> level(const Features& features, const Ranges& ranges);
bool hit(const Features& features, double at);
bool riser(const Features& features, double into);

}  // namespace korvessan::MusicListening
