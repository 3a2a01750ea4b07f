#pragma once

// One model version that can make media: the service's model, or one of the
// two that run on this computer. What the rest of the program needs to know
// about a version is read off its fields here.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/MadeKind.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct MadeVersion {
  using Listing = MadeListing;

  std::string id;  // "google/veo-3.1"; "local/..." runs on this computer
  std::string name;
  Listing listing = Listing::audio;
  // Per-unit prices in dollars, as decimal text, by the service's key.
  std::map<std::string, std::string> pricing;
  // Per-second and per-generation prices of video models; "cents_" keys in cents.
  std::map<std::string, std::string> skus;
  std::vector<int64_t> durations;
  std::vector<std::string> resolutions;
  std::vector<std::string> aspectRatios;
  std::vector<std::string> voices;
  std::vector<std::string> frames;
  bool upscales = false;
  std::optional<bool> makesSound;

  static const MadeVersion& frameInterpolation();
  static const MadeVersion& superResolution();
  // Versions that take no last frame whatever their frames say, and those
  // that take no reference pictures.
  static const std::set<std::string>& oneFrame();
  static const std::set<std::string>& noReferences();

  bool isLocal() const;
  bool makesEffects() const;
  bool changesVideo() const;
  bool makesShots() const;
  bool takesVideo() const;
  bool alwaysMakesSound() const;
  bool takesLastFrame() const;
  bool takesReferences() const;
  bool takesReferencesWithFrames() const;

  // The price under `key` when it reads as a finite number above zero.
  std::optional<double> price(std::string_view key) const;

  // The short name of a model the service lists.
  static std::string displayName(std::string_view name, std::string_view id);

  bool operator==(const MadeVersion&) const = default;
};

// Decimal text as the service and the catalogue write prices: a finite
// number and nothing else, whatever the locale.
std::optional<double> readDecimal(std::string_view text);

void toJSON(JSONValue& out, const MadeVersion& v);
void fromJSON(const JsonIn& in, MadeVersion& v);
void feed(HashFeed& h, const MadeVersion& v);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::MadeVersion);
