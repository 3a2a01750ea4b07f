#pragma once

// What a video study reads in a frame of a reference video, and what it
// hears in its sound: loudness, what plays in each second, and the music's
// features. Library measuring hears the shared library's sounds the same way.

#include "core/model/MediaAsset.hpp"
#include "media/index/ScreenReader.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/music/MusicListening.hpp"
#include "media/sound/LoudnessMeter.hpp"
#include "media/vision/Vision.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::VideoStudying {

// The picture's lines of text recognised with a confidence of at least 0.5,
// cleaned, in the order the recogniser gives them. Blocking: runs on the
// calling thread's recogniser (a vision thread's). Throws "analysis_failed".
std::vector<ScreenReader::Read> text(const vision::Picture& picture);

// What is heard in one second of sound.
struct Heard {
  double music = 0;                           // the most confident music label, 0…1
  double speech = 0;                          // the most confident speech label, 0…1
  std::map<std::string, double> instruments;  // display name → confidence, from 0.3
  std::map<std::string, double> others;       // sound-effect name → confidence, from 0.35
  bool operator==(const Heard&) const = default;
};

struct Listened {
  std::optional<LoudnessMeter> meter;  // fed the whole sound; absent when it couldn't be read
  std::vector<Heard> heard;            // one a second; empty when hearing failed
  std::optional<MusicListening::Features> features;
};

// The classifier's labels that name an instrument or a voice, and those that
// name a sound effect, with the names the editor reads.
const std::map<std::string, std::string>& instrumentNames();
const std::map<std::string, std::string>& effectNames();

// One second from every label the classifier gave it with its confidence.
Heard second(const std::vector<SoundIndexer::Label>& labels);

// One Heard per second of the sound file, in time order; a second whose
// pick is music has no speech. A file that isn't
// already decoded sound at the classifier's rate is decoded into a
// temporary folder first, removed after. Throws the inspector's, decoder's
// and classifier's errors.
std::vector<Heard> hear(const std::filesystem::path& file, std::stop_token stop = {});

// A meter fed every sample of the sound file, read a second at a time.
// Throws "audio_file_error".
LoudnessMeter loudness(const std::filesystem::path& file);

// The asset's first sound stream decoded into (and reused from) the cache
// folder, then measured, heard and listened to for music. None without a
// sound stream or when it can't be decoded; a measure that fails is left
// absent or empty. Never throws.
std::optional<Listened> listen(const MediaAsset& asset, const std::filesystem::path& cacheDirectory);

}  // namespace korvessan::VideoStudying
