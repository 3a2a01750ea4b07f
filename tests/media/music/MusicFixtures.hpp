#pragma once

// Sounds for the music tests, made by the real ffmpeg from expressions.

#include "media/MediaFixtures.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <string>

namespace korvessan::testing {

// `seconds` of the aevalsrc expression at 44.1 kHz into `file` (a .wav).
inline std::filesystem::path madeSound(const std::filesystem::path& file, const std::string& expression, double seconds,
                                       int rate = 44100) {
  ffmpeg({"-f", "lavfi", "-i", fmt::format("aevalsrc='{}':s={}:d={}", expression, rate, seconds), file.string()});
  return file;
}

// A 1 kHz click of 20 ms every half second over a faint noise floor.
inline const char* clickTrack = "0.01*(random(0)*2-1)+if(lt(mod(t,0.5),0.02),0.8*sin(2*PI*1000*t),0)";

// One second of silence, then a 1 kHz click every half second, every fourth
// one louder and over a 60 Hz thump.
inline const char* barSong =
    "if(lt(t,1),0,0.01*(random(0)*2-1)+if(lt(mod(t-1,0.5),0.02),if(lt(mod(t-1,2),0.25),0.9,0.3)*sin(2*PI*1000*t),0)"
    "+if(lt(mod(t-1,2),0.15),0.6*sin(2*PI*60*t),0))";

}  // namespace korvessan::testing
