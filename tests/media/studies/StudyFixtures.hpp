#pragma once

// Reference videos for the study's tests, made by the real ffmpeg and
// espeak-ng: two patterns a cut apart, with captions burned low that change
// every two seconds and the same words spoken under them.

#include "core/model/Transcript.hpp"
#include "media/MediaFixtures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvessan::testing {

inline const char* captionFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The captions of a reference, one every two seconds from 0.
inline const std::vector<std::string>& referenceCaptions() {
  static const std::vector<std::string> lines = {"hello there friends",  "welcome to the show", "today we cook pasta",
                                                 "first boil the water", "then add some salt",  "thanks for watching"};
  return lines;
}

// drawtext filters showing caption k from 2k to 2k + 2 seconds, low in the frame.
inline std::string captionFilters(const std::vector<std::string>& lines, int fontSize) {
  std::string out;
  for (size_t k = 0; k < lines.size(); ++k) {
    out += fmt::format(
        ",drawtext=fontfile={}:fontsize={}:fontcolor=white:box=1:boxcolor=black@0.7:boxborderw=12:x=(w-tw)/2:"
        "y=h-th-70:text='{}':enable='between(t,{},{})'",
        captionFont, fontSize, lines[k], 2 * k, 2 * k + 1.999);
  }
  return out;
}

// The words of the captions as if heard: caption k's words spread over 2k + 0.2 to 2k + 1.6 s.
inline std::vector<TranscriptWord> referenceWords() {
  std::vector<TranscriptWord> out;
  const auto& lines = referenceCaptions();
  for (size_t k = 0; k < lines.size(); ++k) {
    std::vector<std::string> said;
    std::string word;
    for (char c : lines[k] + " ") {
      if (c == ' ') {
        if (!word.empty()) said.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    const double from = 2.0 * double(k) + 0.2, each = 1.4 / double(said.size());
    for (size_t i = 0; i < said.size(); ++i)
      out.push_back({fmt::format("word-{}-{}", k, i), said[i],
                     MediaRange::fromSeconds(from + each * double(i), from + each * double(i) + each * 0.8)});
  }
  return out;
}

// 12 s at 1280 × 720: colour bars for 6 s, then a blue grid; the captions
// low; the captions spoken, each from its two seconds.
inline std::filesystem::path madeReference(const std::filesystem::path& folder) {
  const std::filesystem::path video = folder / "Reference clip.mp4";
  std::vector<std::string> args = {"-f", "lavfi", "-i", "smptehdbars=s=1280x720:r=25:d=6",
                                   "-f", "lavfi", "-i", "color=c=0x1d3f73:s=1280x720:r=25:d=6"};
  const auto& lines = referenceCaptions();
  std::string mix;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::filesystem::path said = folder / fmt::format("said-{}.wav", k);
    ProgramResult spoken = runProgram({"espeak-ng", "-v", "en-us", "-s", "170", "-w", said.string(), lines[k]});
    EXPECT_EQ(spoken.status, 0) << spoken.err;
    args.insert(args.end(), {"-i", said.string()});
    mix += fmt::format("[{}:a]adelay={}:all=1,aresample=48000[s{}];", k + 2, 2000 * k + 200, k);
  }
  for (size_t k = 0; k < lines.size(); ++k) mix += fmt::format("[s{}]", k);
  mix += fmt::format("amix=inputs={}:normalize=0,apad,atrim=0:12[a]", lines.size());
  // The grid is still: drawn on its first frame and that frame repeated.
  const std::string picture =
      "[1:v]trim=end_frame=1,drawgrid=w=160:h=120:t=6:c=white@0.9,drawbox=x=200:y=120:w=420:h=300:c=orange:"
      "t=fill,loop=loop=149:size=1[grid];[0:v][grid]concat=n=2:v=1[v0];[v0]format=yuv420p" +
      captionFilters(lines, 56) + "[v]";
  args.insert(args.end(), {"-filter_complex", picture + ";" + mix, "-map", "[v]", "-map", "[a]", "-c:v", "libx264",
                           "-preset", "ultrafast", "-c:a", "aac", "-t", "12", video.string()});
  ffmpeg(args);
  return video;
}

}  // namespace korvessan::testing
