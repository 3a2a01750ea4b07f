#pragma once

// One placed piece of the timeline, and the one definition of clip time: how
// long a clip lasts, where it ends, which source moment plays when, and the
// stretch its sound covers.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/AudioSettings.hpp"
#include "core/model/ClipEffect.hpp"
#include "core/model/FrameLayout.hpp"
#include "core/model/Keyframe.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

enum class ClipKind { video, audio, title };

template <>
struct EnumNames<ClipKind> {
  static constexpr std::pair<ClipKind, std::string_view> names[] = {
      {ClipKind::video, "video"}, {ClipKind::audio, "audio"}, {ClipKind::title, "title"}};
};

// Colour balance; the default is the neutral grade.
struct ColorGrade {
  double exposure = 0;
  double contrast = 1;
  double saturation = 1;
  double temperature = 0;
  double tint = 0;

  bool operator==(const ColorGrade&) const = default;
};

// Placement of the picture in the frame; the default is the neutral framing.
struct Framing {
  bool fit = true;
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;
  double opacity = 1;

  bool operator==(const Framing&) const = default;
};

struct ClipLayout {
  enum class Role { screen, camera };

  FrameLayout layout;
  Role role = Role::camera;
  std::optional<bool> byDirector;

  bool operator==(const ClipLayout&) const = default;
};

template <>
struct EnumNames<ClipLayout::Role> {
  static constexpr std::pair<ClipLayout::Role, std::string_view> names[] = {{ClipLayout::Role::screen, "screen"},
                                                                            {ClipLayout::Role::camera, "camera"}};
};

struct Clip {
  std::string id;
  std::string lineageID;
  std::optional<std::string> assetID;
  std::string name;
  ClipKind kind = ClipKind::video;
  int64_t layer = 0;
  MediaTime start;
  MediaRange sourceRange;
  double speed = 1;
  ColorGrade grade;
  Framing framing;
  // Keyed by the audio stream's id in decimal.
  std::map<std::string, AudioSettings> audioOverrides;
  std::optional<std::string> title;
  std::optional<std::vector<ClipEffect>> effects;
  std::optional<std::string> blend;
  std::optional<bool> aboveLook;
  std::optional<ClipTransition> transition;
  std::optional<double> gainDB;
  std::optional<std::vector<Keyframe>> gainKeys;
  std::optional<std::vector<Keyframe>> duckKeys;
  std::optional<double> fadeIn;
  std::optional<double> fadeOut;
  std::optional<double> soundLead;
  std::optional<double> soundTail;
  std::optional<MediaTime> hold;
  std::optional<bool> synced;
  std::optional<ClipLayout> layout;
  std::optional<bool> joined;

  Clip() = default;
  // A clip of its own lineage with the neutral grade and framing.
  Clip(std::string clipID, std::optional<std::string> asset, std::string clipName, ClipKind clipKind, int64_t track,
       MediaTime at, MediaRange source, double rate);

  // Time in the cut: `hold` when frozen, else the source duration at `speed`.
  // A speed that is not a positive number gives the invalid time.
  MediaTime duration() const;
  MediaTime end() const { return start + duration(); }
  MediaRange range() const { return MediaRange(start, duration()); }
  // The source moment that plays at sequence time `t`, and back; unclamped.
  MediaTime sourceTime(const MediaTime& t) const;
  MediaTime sequenceTime(const MediaTime& s) const;
  // The clip's range widened by `soundLead` at the head and `soundTail` at the tail.
  MediaRange soundRange() const;

  // "V1", "A2", …
  std::string trackName() const;
  // The first effect with this id.
  std::optional<ClipEffect> effect(std::string_view effectID) const;

  bool operator==(const Clip&) const = default;
};

void feed(HashFeed& h, const ColorGrade& g);
void feed(HashFeed& h, const Framing& f);
void feed(HashFeed& h, const ClipLayout& l);
void feed(HashFeed& h, const Clip& c);

void toJSON(JSONValue& out, const ColorGrade& g);
void fromJSON(const JsonIn& in, ColorGrade& g);
void toJSON(JSONValue& out, const Framing& f);
void fromJSON(const JsonIn& in, Framing& f);
void toJSON(JSONValue& out, const ClipLayout& l);
void fromJSON(const JsonIn& in, ClipLayout& l);
void toJSON(JSONValue& out, const Clip& c);
void fromJSON(const JsonIn& in, Clip& c);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::ColorGrade);
KORVESSAN_STD_HASH(korvessan::Framing);
KORVESSAN_STD_HASH(korvessan::ClipLayout);
KORVESSAN_STD_HASH(korvessan::Clip);
