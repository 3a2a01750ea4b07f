#include "media/speech/SpokenTake.hpp"

#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace korvessan::testing {

namespace fs = std::filesystem;

namespace {

// Where a spoken word's sound begins and ends in its own file: espeak-ng
// leads and trails with silence.
std::pair<double, double> soundSpan(const fs::path& file) {
  SoundFile sound = SoundFile::openForReading(file);
  std::vector<float> frames(size_t(4096) * size_t(sound.channels()));
  int64_t at = 0, first = -1, last = 0;
  for (int64_t n; (n = sound.read(frames.data(), 4096)) > 0; at += n)
    for (int64_t i = 0; i < n * sound.channels(); ++i)
      if (std::fabs(frames[size_t(i)]) > 0.02f) {
        const int64_t frame = at + i / sound.channels();
        if (first < 0) first = frame;
        last = frame + 1;
      }
  return {double(std::max<int64_t>(first, 0)) / sound.rate(), double(last) / sound.rate()};
}

std::string plain(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

SpokenTake spokenTake(const fs::path& folder) {
  const std::vector<std::pair<double, std::vector<std::string>>> phrases{{1.0, {"please", "open", "the", "window"}},
                                                                         {4.5, {"the", "garden", "looks", "lovely"}},
                                                                         {8.0, {"meet", "me", "tomorrow", "morning"}}};
  SpokenTake take;
  std::vector<std::string> args{"-v", "error", "-y", "-f", "lavfi", "-t", "11", "-i", "anullsrc=r=48000:cl=stereo"};
  std::string graph;
  int input = 1;
  for (const auto& [at, words] : phrases) {
    double t = at;
    for (const std::string& word : words) {
      fs::path file = folder / ("word" + std::to_string(input) + ".wav");
      // Received Pronunciation a little slow: the recognisers, trained on
      // people reading, hear its words more surely than the American voice's.
      ProgramResult said = runProgram({"espeak-ng", "-v", "en-gb-x-rp", "-s", "130", "-w", file.string(), word});
      EXPECT_EQ(said.status, 0) << said.err;
      const auto [lead, end] = soundSpan(file);
      take.words.push_back({word, t + lead});
      args.insert(args.end(), {"-i", file.string()});
      graph += "[" + std::to_string(input) + "]adelay=" + std::to_string(int(std::lround(t * 1000))) + ":all=1[w" +
               std::to_string(input) + "];";
      // A short pause between words, as a careful speaker makes.
      t += end - lead + 0.12;
      ++input;
    }
  }
  graph += "[0]";
  for (int i = 1; i < input; ++i) graph += "[w" + std::to_string(i) + "]";
  graph += "amix=inputs=" + std::to_string(input) + ":normalize=0:duration=first";
  fs::path file = folder / "spoken.wav";
  args.insert(args.end(), {"-filter_complex", graph, "-ar", "48000", file.string()});
  ProgramResult mixed = runProgram([&] {
    std::vector<std::string> all{"ffmpeg"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }());
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  take.asset = MediaInspector::inspect(file, std::nullopt);
  return take;
}

size_t wordsFound(const SpokenTake& take, const std::vector<TranscriptWord>& heard, double within) {
  size_t found = 0;
  std::vector<bool> used(heard.size(), false);
  for (const SpokenWord& word : take.words)
    for (size_t i = 0; i < heard.size(); ++i)
      if (!used[i] && plain(heard[i].text) == word.text &&
          std::fabs(heard[i].range.start.seconds() - word.start) <= within) {
        used[i] = true;
        ++found;
        break;
      }
  return found;
}

}  // namespace korvessan::testing
