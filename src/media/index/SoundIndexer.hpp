#pragma once

// What is heard in a take, second by second. The decoded mono mix is cut
// into windows of one second, each named by the sound model with every
// label of its set and a confidence, the pick first. Where the model can't
// be had, each window is heard three ways instead: WebRTC's voice activity
// detector gives the voiced share, aubio's pitch tracker the share of held
// notes (speech glides, music holds), and the energy the share of dips
// (speech pauses between words, a held chord does not), as "music",
// "speech" and "noise". Quiet seconds become silence and neighbouring
// seconds of one kind join into stretches.

#include "core/index/IndexRecords.hpp"
#include "core/model/MediaAsset.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::SoundIndexer {

// The rules that turn a window's measures into its labels where the sound
// model can't be had, in one place.
struct Thresholds {
  static constexpr int framesPerWindow = 100;  // of 10 ms
  static constexpr double pitchConfidence = 0.7;
  static constexpr int heldFrames = 12;  // a held note lasts this many frames or more
  static constexpr double heldCents = 50;
  static constexpr double dip = 0.5;           // a frame under half the window's mean RMS
  static constexpr double music = 0.35;        // least held share of music
  static constexpr double dipsOfMusic = 0.25;  // most dip share of music
  static constexpr double speech = 0.5;        // least voiced share of speech
  static constexpr float quiet = -50;          // dBFS under which a second is silence
  static constexpr double joinGap = 0.75;      // seconds
};

struct Label {
  std::string label;
  double confidence = 0;
  bool operator==(const Label&) const = default;
};

struct Window {
  double start = 0;
  double end = 0;
  std::string label;  // the pick
  double confidence = 0;
  std::vector<Label> labels;  // every label, the pick first
};

// Where a take's transcript has a word, in seconds from its start.
struct Said {
  double start = 0;
  double end = 0;
};

struct Analysis {
  std::vector<IndexSound> sounds;
  std::vector<float> loudness;
};

// Decodes the first unmuted sound stream (the first when all are muted) into
// `cacheDirectory` and hears it, its transcripts' words (`said`) one more
// sign of a voice. Nothing for a take without sound.
Analysis analyze(const MediaAsset& take, const std::filesystem::path& cacheDirectory, std::stop_token stop = {},
                 const std::vector<Said>& said = {});

// dBFS of each second of the file, never below −90; the last may be shorter.
std::vector<float> loudness(const std::filesystem::path& file);

// The windows of the file, in time order. Throws "audio_file_error",
// "sound_analysis_failed" and "cancelled".
std::vector<Window> classify(const std::filesystem::path& file, std::stop_token stop = {},
                             const std::vector<Said>& said = {});
// Only the seconds `hear` marks go to the model; the others are windows
// with no labels, heard as nothing (a second heard alone is named as it is
// in the whole take, but for a word's edge, which is heard beside the
// seconds either side of it). Without the model, every second is heard.
std::vector<Window> classify(const std::filesystem::path& file, std::stop_token stop, const std::vector<Said>& said,
                             const std::vector<bool>& hear);

// Appends `frames` frames of sound interleaved in `channels` channels to
// `mono` as their mean: the mix every second is heard in.
void mixInto(std::vector<float>& mono, const float* interleaved, int64_t frames, int channels);
// Whether a second of that mix is quiet (its mean power under the quiet
// level): silence, never sent to the model.
bool quietSecond(std::span<const float> mono);

// Joins windows into stretches: quiet seconds are silence, labels without a kind are left out.
std::vector<IndexSound> merge(std::vector<Window> windows, const std::vector<float>& loudness,
                              const std::string& assetID);

// Every label a window can name: the sound model's where it is here, else
// the three the detectors name.
const std::vector<std::string>& labels();

// The kind a label names, or none.
std::optional<SoundKind> kind(std::string_view label);

}  // namespace korvessan::SoundIndexer
