#pragma once

// Small media files made by the real ffmpeg for the media tests, once per
// test run, in a mkdtemp folder; and ffprobe's reading of a file.

#include "core/json/Json.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace korvessan::testing {

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell) and waits for it.
ProgramResult runProgram(const std::vector<std::string>& argv);

// Runs ffmpeg -v error -y with the arguments, failing the test on error.
void ffmpeg(const std::vector<std::string>& arguments);

// `ffprobe -show_format -show_streams` as JSON.
JSONValue ffprobe(const std::filesystem::path& file);
// `ffprobe -show_packets -show_data_hash sha256` of every packet: one object per packet.
std::vector<JSONValue> ffprobePackets(const std::filesystem::path& file);

// The shared fixtures, made on first use:
//   patterns.mov  H.264 128x72 24 fps 1 s, BT.709 tags, mono AAC 48 kHz
//   rotated.mov   the same with a quarter-turn display matrix
//   twosound.mov  picture and two sound tracks (eng mono 48 kHz, fra stereo 44.1 kHz)
//   timecode.mov  picture, sound and a timecode track
//   hlg.mov       HEVC 10-bit tagged BT.2020 / HLG, with sound
//   opengop.mov   HEVC 2 s with open groups of pictures (key frames with leading frames)
//   still.png     160x90 picture
//   sound.wav     1 s of sound only
std::filesystem::path fixture(const std::string& name);
const std::filesystem::path& fixtureFolder();

}  // namespace korvessan::testing
