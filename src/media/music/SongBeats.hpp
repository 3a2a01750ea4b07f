#pragma once

// Where the beats of a song fall: its beat grid (beats, bars, meter, the bars
// where it moves on, what the beats were heard on) and whether it is steady
// enough to cut to, cached per set of part files in "<cache>/Beats"; and, bar
// by bar, what fitting music to a cut needs to know of it.

#include "core/extensions/MusicMaterial.hpp"
#include "core/model/BeatGrid.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Project.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::SongBeats {

// Both absent: nothing to hear. Grid absent, steady false: no steady beat.
struct Heard {
  std::optional<BeatGrid> grid;
  std::optional<bool> steady;
  bool operator==(const Heard&) const = default;
};
void toJSON(JSONValue& out, const Heard& heard);
void fromJSON(const JsonIn& in, Heard& heard);

struct Part {
  std::filesystem::path url;
  std::optional<std::string> part;
};

// --- Hearing ---
Heard heard(const MediaAsset& song, const Project& film, const std::filesystem::path& cache);
Heard heard(const std::vector<Part>& parts, const std::filesystem::path& cache);
// The file in the cache that holds the hearing of these parts.
std::filesystem::path cacheFile(const std::vector<Part>& parts, const std::filesystem::path& cache);
std::string keyText(const std::vector<Part>& parts);
Heard hear(const std::filesystem::path& file);
Heard hear(const std::optional<std::filesystem::path>& mix, const std::vector<std::filesystem::path>& parts,
           const std::optional<std::filesystem::path>& drums);
Heard hear(const std::vector<float>& samples, const std::vector<float>* drums = nullptr);
std::vector<float> unit(std::vector<float> values);
struct Followed {
  std::vector<int64_t> frames;
  double heardTempo = 0;
};
std::optional<Followed> follow(const std::vector<float>& envelope, const std::vector<float>& heard);
bool steadyTempo(const std::vector<float>& envelope, const std::vector<double>& tempos);

// --- Following beats ---
std::vector<int64_t> track(const std::vector<float>& envelope, double period, const std::vector<float>& heard);
double explained(const std::vector<float>& envelope, const std::vector<int64_t>& beats);
double pace(const std::vector<int64_t>& beats);
double refine(const std::vector<float>& envelope, int64_t at);
bool onTheBeat(const std::vector<float>& envelope, const std::vector<int64_t>& beats);
bool steadyBeats(const std::vector<double>& times);
struct Peak {
  double t = 0, w = 0;
};
std::vector<double> folded(int bins, const std::vector<Peak>& peaks, double period);
double beatPhase(const std::vector<double>& histogram, int top, double period, const std::vector<float>& samples,
                 double from, double to);
std::optional<std::vector<double>> clicked(const std::vector<float>& envelope, const std::vector<double>& followed,
                                           double period, const std::vector<float>& samples);

// --- Meter, parts and material ---
struct Beat {
  std::array<float, 12> notes{};
  std::array<float, 12> timbre{};
  float level = -140;
  float hit = -140;
  float lowHit = -6;
};
std::vector<Beat> perBeat(const std::vector<float>& samples, const std::vector<double>& beats);
std::array<float, 12> dct(const std::vector<float>& values);
std::vector<float> feature(const Beat& beat);
struct Meter {
  int64_t count = 4;
  int64_t phase = 0;
};
Meter meter(const std::vector<Beat>& beats);
std::vector<float> foote(const std::vector<std::vector<float>>& vectors, int64_t half);
std::vector<std::vector<float>> barFeatures(const std::vector<Beat>& beats, const std::vector<int64_t>& bars,
                                            int64_t beatCount);
std::vector<int64_t> moves(const std::vector<std::vector<float>>& bars);
// Refuses "no_beat" for a song without sound or a grid without beats, and
// "bad_argument" for a grid whose bar starts aren't its beats.
MusicMaterial material(const MediaAsset& song, const Project& film, const BeatGrid& grid);
std::vector<MediaAsset> parts(const MediaAsset& song, const Project& film);

// Runs heavy work on the program's own threads and waits for its value or
// what it threw.
template <class Body>
auto offPool(Body body) -> decltype(body());
void runOffPool(std::function<void()> work);

}  // namespace korvessan::SongBeats

template <class Body>
auto korvessan::SongBeats::offPool(Body body) -> decltype(body()) {
  using Result = decltype(body());
  std::optional<Result> result;
  std::exception_ptr failure;
  runOffPool([&] {
    try {
      result.emplace(body());
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}
