#pragma once

#include "core/json/Coding.hpp"

namespace korvessan {

// What a made medium is.
enum class MadeKind { music, soundEffect, voice, still, shot, extension, bridge, changedShot, slowMotion, upscale };

template <>
struct EnumNames<MadeKind> {
  static constexpr std::pair<MadeKind, std::string_view> names[] = {
      {MadeKind::music, "music"},           {MadeKind::soundEffect, "soundEffect"},
      {MadeKind::voice, "voice"},           {MadeKind::still, "still"},
      {MadeKind::shot, "shot"},             {MadeKind::extension, "extension"},
      {MadeKind::bridge, "bridge"},         {MadeKind::changedShot, "changedShot"},
      {MadeKind::slowMotion, "slowMotion"}, {MadeKind::upscale, "upscale"}};
};

}  // namespace korvessan
