#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <array>
#include <string_view>

namespace korvessan {

enum class SpendKind;

// The listing (output modality) of the model-routing service a version was
// found in.
enum class MadeListing { audio, speech, video, image };

template <>
struct EnumNames<MadeListing> {
  static constexpr std::pair<MadeListing, std::string_view> names[] = {{MadeListing::audio, "audio"},
                                                                       {MadeListing::speech, "speech"},
                                                                       {MadeListing::video, "video"},
                                                                       {MadeListing::image, "image"}};
};

// What a made medium is, stored as its raw name. The properties are fixed
// per kind.
class MadeKind {
public:
  enum Value { music, soundEffect, voice, still, shot, extension, bridge, changedShot, slowMotion, upscale };

  constexpr MadeKind(Value v = music) : value_(v) {}
  constexpr operator Value() const { return value_; }

  static const std::array<MadeKind, 10> allCases;

  std::string_view rawValue() const { return enumName(*this); }
  // The text the director sees for the kind ("New shot").
  std::string_view label() const;
  // The listing whose versions normally make the kind.
  MadeListing listing() const;
  // Every kind after `voice`.
  bool isPicture() const { return value_ > voice; }
  // What a video model makes from nothing or from a shot.
  bool isMadeShot() const { return value_ == shot || value_ == extension || value_ == bridge || value_ == changedShot; }
  bool needsSeconds() const {
    return value_ == music || value_ == soundEffect || value_ == shot || value_ == extension || value_ == bridge;
  }
  // Works on a stretch of existing footage.
  bool worksOnRange() const { return value_ == changedShot || value_ == slowMotion || value_ == upscale; }
  SpendKind spendKind() const;

private:
  Value value_;
};

inline constexpr std::array<MadeKind, 10> MadeKind::allCases = {
    MadeKind::music,     MadeKind::soundEffect, MadeKind::voice,       MadeKind::still,      MadeKind::shot,
    MadeKind::extension, MadeKind::bridge,      MadeKind::changedShot, MadeKind::slowMotion, MadeKind::upscale};

template <>
struct EnumNames<MadeKind> {
  static constexpr std::pair<MadeKind, std::string_view> names[] = {{MadeKind::music, "music"},
                                                                    {MadeKind::soundEffect, "soundEffect"},
                                                                    {MadeKind::voice, "voice"},
                                                                    {MadeKind::still, "still"},
                                                                    {MadeKind::shot, "shot"},
                                                                    {MadeKind::extension, "extension"},
                                                                    {MadeKind::bridge, "bridge"},
                                                                    {MadeKind::changedShot, "changedShot"},
                                                                    {MadeKind::slowMotion, "slowMotion"},
                                                                    {MadeKind::upscale, "upscale"}};
};

inline void feed(HashFeed& h, MadeKind k) {
  h.raw(static_cast<uint64_t>(MadeKind::Value(k)));
}

}  // namespace korvessan
