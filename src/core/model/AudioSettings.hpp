#pragma once

// How a piece of sound is heard: a track's settings with their processing
// chain, and how a track ducks under dialogue.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace korvessan {

struct AudioEffects {
  double highPassHz = 0;
  double bassDB = 0;
  double trebleDB = 0;
  bool compressor = false;
  double thresholdDB = -20;
  bool limiter = false;

  // Any processing on; the threshold alone never counts.
  bool isActive() const;

  bool operator==(const AudioEffects&) const = default;
};

struct AudioSettings {
  bool muted = false;
  double gainDB = 0;
  double fadeIn = 0;
  double fadeOut = 0;
  AudioEffects effects;

  AudioSettings() = default;
  AudioSettings(bool isMuted, double gain) : muted(isMuted), gainDB(gain) {}

  // The settings as a JSON object with `patch` laid over them ("effects"
  // merged member by member); nothing when the patch is not an object.
  std::optional<JSONValue> merging(const JSONValue& patch) const;
  // The settings with the patch applied; a patch that is no object changes
  // nothing. Throws "bad_argument" when the result is no longer settings.
  AudioSettings applying(const JSONValue& patch) const;

  bool operator==(const AudioSettings&) const = default;
};

struct DuckSettings {
  std::string under;
  double dB = 0;
  double attack = 0;
  double release = 0;

  DuckSettings() = default;
  DuckSettings(std::string track, double level, double attackSeconds, double releaseSeconds)
      : under(std::move(track)), dB(level), attack(attackSeconds), release(releaseSeconds) {}

  bool operator==(const DuckSettings&) const = default;
};

void feed(HashFeed& h, const AudioEffects& e);
void feed(HashFeed& h, const AudioSettings& s);
void feed(HashFeed& h, const DuckSettings& d);

void toJSON(JSONValue& out, const AudioEffects& e);
void fromJSON(const JsonIn& in, AudioEffects& e);
void toJSON(JSONValue& out, const AudioSettings& s);
void fromJSON(const JsonIn& in, AudioSettings& s);
void toJSON(JSONValue& out, const DuckSettings& d);
void fromJSON(const JsonIn& in, DuckSettings& d);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::AudioEffects);
KORVESSAN_STD_HASH(korvessan::AudioSettings);
KORVESSAN_STD_HASH(korvessan::DuckSettings);
