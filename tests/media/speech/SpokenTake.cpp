/*
 * Builds test audio whose word times are known, fetches or synthesises sounds with no voice in
 * them, and scores what a recogniser hears against both. A phrase list is spoken word by word into
 * separate files, and each file's measured silence gives the word's true start in the final mix.
 * The same take can be laid over another sound without moving those starts. Scoring then pairs
 * heard words with spoken ones by time, with or without comparing text.
 */
#include "media/speech/SpokenTake.hpp"

#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundFile.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/SaidTakes.hpp"

#include <gtest/gtest.h>

#include "core/KorvessanError.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvessan::testing {

namespace fs = std::filesystem;

namespace {

// Where a spoken word's sound begins and ends in its own file: espeak-ng
// leads and trails with silence.
std::pair<double, double> soundSpan(const fs::path& file) {
  SoundFile sound = SoundFile::openForReading(file);
  std::vector<float> frames(size_t(4096) * size_t(sound.channels()));
  int64_t at = 0, first = -1, last = 0;
  // `at` counts the frames of the chunks already read, so it grows only after a chunk is scanned.
  for (int64_t n; (n = sound.read(frames.data(), 4096)) > 0; at += n)
    for (int64_t i = 0; i < n * sound.channels(); ++i)
      if (std::fabs(frames[size_t(i)]) > 0.02f) {
        // Samples are interleaved, so the index is divided by the channel count: in stereo, sample
        // 11 of a chunk starting at frame 4096 is frame 4101.
        const int64_t frame = at + i / sound.channels();
        if (first < 0) first = frame;
        last = frame + 1;
      }
  // A file that never passes the threshold gives 0 for both ends, not a negative start.
  return {double(std::max<int64_t>(first, 0)) / sound.rate(), double(last) / sound.rate()};
}

// Lowercases and drops everything but letters and digits, so a heard "Window." equals the spoken
// "window". The spoken words are compared as written, so the phrase list must stay in this form.
std::string plain(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

SpokenTake spokenTake(const fs::path& folder) {
  // Each phrase starts at its fixed second whatever came before, so the first two must each be
  // over within 3.5 s or they overlap the next.
  const std::vector<std::pair<double, std::vector<std::string>>> phrases{{1.0, {"please", "open", "the", "window"}},
                                                                         {4.5, {"the", "garden", "looks", "lovely"}},
                                                                         {8.0, {"meet", "me", "tomorrow", "morning"}}};
  SpokenTake take;
  // `-t` stands before `-i`, so it bounds the silence itself to 11 s. This is input 0, which later
  // sets the length of the mix.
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
      // The file is laid down whole at `t`, so the word is heard `lead` later. With t = 1.0, a
      // lead of 0.05 and an end of 0.45, it sounds from 1.05 to 1.45 and the next file goes in at
      // 1.52.
      take.words.push_back({word, t + lead});
      args.insert(args.end(), {"-i", file.string()});
      graph += "[" + std::to_string(input) + "]adelay=" + std::to_string(int(std::lround(t * 1000))) + ":all=1[w" +
               std::to_string(input) + "];";
      // A short pause between words, as a careful speaker makes.
      t += end - lead + 0.12;
      // Must rise once for each `-i` added, as the number names both the ffmpeg input and its
      // `[w…]` label.
      ++input;
    }
  }
  graph += "[0]";
  for (int i = 1; i < input; ++i) graph += "[w" + std::to_string(i) + "]";
  // Without `normalize=0`, amix would scale every input down by the number of inputs, leaving the
  // words faint.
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

// The spoken words' times stay valid because the voice is the first input, neither delayed nor
// scaled. `gain` is a linear factor on the other sound: 0.5 lowers it by about 6 dB.
SpokenTake spokenOver(const fs::path& folder, const fs::path& beneath, double gain) {
  SpokenTake take = spokenTake(folder);
  const fs::path file = folder / ("spoken-over-" + beneath.stem().string() + ".wav");
  // The sound beneath loops without end, so only `duration=first` makes the mix stop, with the
  // voice.
  ffmpeg({"-i", take.asset.path, "-stream_loop", "-1", "-i", beneath.string(), "-filter_complex",
          "[1:a]aformat=channel_layouts=stereo,aresample=48000,volume=" + std::to_string(gain) +
              "[b];[0:a][b]amix=inputs=2:normalize=0:duration=first",
          "-ar", "48000", file.string()});
  take.asset = MediaInspector::inspect(file, std::nullopt);
  return take;
}

namespace {

// One sound of OpenTTD's set, which keeps its WAV files one after another in
// a catalogue: a table of offsets and sizes, then each entry's quoted name
// and its RIFF file.
fs::path openTTDSound(const std::string& name, const fs::path& file) {
  std::ifstream in("/usr/share/games/openttd/baseset/opensfx/opensfx.cat", std::ios::binary);
  if (!in) throw KorvessanError("test_media_missing", "OpenTTD's sounds (openttd-opensfx) aren't installed.");
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&](size_t at) {
    uint32_t v = 0;
    if (at + 4 <= all.size()) std::memcpy(&v, all.data() + at, 4);
    return v;
  };
  // The first entry follows the table directly, so its offset is also the table's size: at 8 bytes
  // a row, an offset of 80 means 10 entries.
  const size_t entries = word(0) / 8;
  for (size_t i = 0; i < entries; ++i) {
    // The top bit of the offset field is not part of the position and is masked off.
    const size_t at = word(i * 8) & 0x7fffffff, size = word(i * 8 + 4);
    if (at >= all.size()) continue;
    const size_t length = uint8_t(all[at]);
    // Also keeps `size - 1 - length` below from wrapping round, as it is unsigned.
    if (at + size > all.size() || size < 1 + length) continue;
    // The closing quote is compared too, so a name that merely begins with the wanted one doesn't
    // match.
    if (all.compare(at + 1, name.size() + 2, "\"" + name + "\"") != 0) continue;
    const fs::path raw = file.string() + ".raw.wav";
    // Skips the length byte and the name: with length 12 and size 1000, the sound starts 13 bytes
    // in and runs 987. The temporary stream closes at the end of the statement, so the file is
    // complete before ffmpeg reads it.
    std::ofstream(raw, std::ios::binary).write(all.data() + at + 1 + length, std::streamsize(size - 1 - length));
    ffmpeg({"-i", raw.string(), "-ac", "1", "-ar", "48000", file.string()});
    return file;
  }
  throw KorvessanError("test_media_missing", name + " isn't among OpenTTD's sounds.");
}

}  // namespace

fs::path soundWithoutAVoice(const std::string& what, const fs::path& folder) {
  const fs::path file = folder / (what + ".wav");
  // A crowd clapping and cheering, 3.7 s.
  if (what == "applause") return openTTDSound("Applause", file);
  // An old bus's engine starting and running, 2.8 s.
  if (what == "engine") return openTTDSound("Old bus start", file);
  // Wind blowing, 2.7 s.
  if (what == "wind") return openTTDSound("Wind", file);
  if (what == "music") {
    const fs::path samples = "/usr/share/sonic-pi/samples";
    if (!fs::is_regular_file(samples / "loop_amen.flac"))
      throw KorvessanError("test_media_missing", "Sonic Pi's samples (sonic-pi-samples) aren't installed.");
    // A drum break played four times under a guitar chord, 7 s.
    ffmpeg({"-stream_loop", "3", "-i", (samples / "loop_amen.flac").string(), "-i",
            (samples / "guit_em9.flac").string(), "-filter_complex",
            "[0:a]aformat=channel_layouts=mono,aresample=48000[d];[1:a]aformat=channel_layouts=mono,aresample=48000[g];"
            "[d][g]amix=inputs=2:normalize=0:duration=first",
            "-ar", "48000", file.string()});
    return file;
  }
  if (what == "typing" || what == "siren" || what == "piano") {
    // Keys struck on a keyboard, a siren's wail and a piano alone, as the
    // said words' set makes them.
    said::Maker m{folder / ("parts-" + what), {}};
    // Needed before any sound is made, as samples are copied and decoded in this folder. The
    // Python path can stay empty because none of these three sounds uses Piper.
    fs::create_directories(m.folder);
    const fs::path made = m.write(what, said::atLevel(said::noVoice(m, what, 6), -20));
    // Moved out first, since the parts folder is deleted next.
    fs::rename(made, file);
    fs::remove_all(m.folder);
    return file;
  }
  throw KorvessanError("test_media_missing", "No recording is made for " + what + ".");
}

namespace {

// Each spoken word, in order, takes the first unused heard word that fits, not the nearest. "the"
// is spoken twice, and `within` is what keeps the two apart.
size_t matched(const SpokenTake& take, const std::vector<TranscriptWord>& heard, double within, bool sameText) {
  size_t found = 0;
  std::vector<bool> used(heard.size(), false);
  for (const SpokenWord& word : take.words)
    for (size_t i = 0; i < heard.size(); ++i)
      if (!used[i] && (!sameText || plain(heard[i].text) == word.text) &&
          std::fabs(heard[i].range.start.seconds() - word.start) <= within) {
        // One heard word can't count for two spoken ones.
        used[i] = true;
        ++found;
        break;
      }
  return found;
}

}  // namespace

size_t wordsFound(const SpokenTake& take, const std::vector<TranscriptWord>& heard, double within) {
  return matched(take, heard, within, true);
}

// Ignores the text, so a misheard word still counts if it starts at the right time.
size_t wordsPlaced(const SpokenTake& take, const std::vector<TranscriptWord>& heard, double within) {
  return matched(take, heard, within, false);
}

std::string wordsHeardWithoutAVoice(const std::string& what, const fs::path& folder) {
  // Outside the `try`, so a missing sound package throws to the caller and isn't returned as if it
  // were the recogniser's result.
  MediaAsset take = MediaInspector::inspect(soundWithoutAVoice(what, folder), std::nullopt);
  std::string heard;
  try {
    for (const TranscriptWord& w : LocalTranscriber::transcribe(take, take.audio[0].id, "en", folder / "Audio").words)
      heard += w.text + " ";
  } catch (const KorvessanError& e) {
    // A refusal to transcribe comes back as its error code in place of words. An empty string
    // means the transcriber returned normally with no words.
    heard = e.code();
  }
  return heard;
}

}  // namespace korvessan::testing
