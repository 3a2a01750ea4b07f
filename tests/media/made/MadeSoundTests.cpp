/*
 * Checks how sound bytes are recognised, wrapped and joined, and how finished files reach the
 * disk. The first tests work on WAV bytes built by hand, so that sizes and chunks can be wrong on
 * purpose. The MadeJoin tests make constant tones with ffmpeg, join or write them, then read the
 * result back with ffprobe and ffmpeg rather than with the code under test. Constant levels make
 * each expected sample a short sum. The last part makes writes fail or end midway and looks at
 * what is left in the folder.
 */
#include "core/db/TempFolder.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/PartialFile.hpp"
#include "media/MediaFixtures.hpp"
#include "media/made/MadeMedia.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace korvessan::MadeMedia {
namespace {

using korvessan::testing::ffmpeg;
using korvessan::testing::ffprobe;
using korvessan::testing::runProgram;
using korvessan::testing::TempFolder;

// Builds bytes from numbers, so zeros can stand in the middle where a plain string literal would
// be cut at the first one. Values up to 255 are narrowed to one char each.
std::string bytesOf(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Lowest byte first, as RIFF files store numbers: 1036 is 0x040C and becomes 0C 04 00 00.
std::string le32(uint32_t v) {
  return bytesOf({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

std::string le16(uint16_t v) {
  return bytesOf({v & 0xFF, v >> 8});
}

// A WAV file written by hand: its format chunk (or none) and one data chunk
// that says `declared` bytes (the real count when not given).
std::string wavFile(const std::string& pcm, uint32_t rate, uint16_t channels, uint16_t bits = 16,
                    std::optional<uint32_t> declared = std::nullopt, bool withFormat = true) {
  std::string body = "WAVE";
  if (withFormat)
    body += "fmt " + le32(16) + le16(1) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
            le16(static_cast<uint16_t>(channels * bits / 8)) + le16(bits);
  // The chunk declares 3 bytes but takes 4 with its pad. A reader that steps by the declared size
  // alone lands one byte early and misses the data chunk after it.
  body += "LIST" + le32(3) + "abc" + std::string(1, '\0');  // an odd chunk, padded
  body += "data" + le32(declared.value_or(static_cast<uint32_t>(pcm.size()))) + pcm;
  // The outer size is the true one even when `declared` makes the data chunk's size false, so a
  // test bends one number at a time.
  return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a tool opens it.
void writeSoundFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readSoundFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Samples as ffmpeg decodes them, 32-bit float interleaved.
std::vector<float> decoded(const std::filesystem::path& file) {
  auto r = runProgram({"ffmpeg", "-v", "error", "-i", file.string(), "-f", "f32le", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Four bytes make one sample, and a stereo file gives left and right in turn: frame n is at 2n
  // and 2n + 1. The bytes are copied rather than cast, since a string's storage needn't be aligned
  // for floats.
  std::vector<float> out(r.out.size() / 4);
  std::memcpy(out.data(), r.out.data(), out.size() * 4);
  return out;
}

JSONValue stream(const std::filesystem::path& file) {
  return ffprobe(file)["streams"][0];
}

// ffprobe writes some numbers as text.
int64_t number(const JSONValue& v) {
  return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<int64_t>();
}

// In a WAV file ffprobe counts duration in ticks of one sample period, so this is the number of
// frames; a stereo pair counts once.
int64_t framesIn(const std::filesystem::path& file) {
  return number(stream(file)["duration_ts"]);
}

// Constant sound made by ffmpeg: `value` on every channel.
std::filesystem::path constant(const std::filesystem::path& folder, const std::string& name, double value,
                               double seconds, int rate = 48000, int channels = 1) {
  std::string expression = std::to_string(value);
  // aevalsrc takes one expression per channel, parted by "|"; two channels at 0.5 give
  // "0.500000|0.500000".
  for (int c = 1; c < channels; ++c) expression += "|" + std::to_string(value);
  std::filesystem::path out = folder / name;
  ffmpeg({"-f", "lavfi", "-i",
          "aevalsrc=" + expression + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds), "-c:a",
          "pcm_s16le", out.string()});
  return out;
}

TEST(MadeSound, SniffingTakesTheFirstRuleThatHolds) {
  // The bytes come before the content type: a WAV sent as audio/mpeg is still "wav". The type
  // decides when no signature fits, and with neither the data counts as bare samples, "pcm". A
  // frame sync is 0xFF and then a byte with its top three bits set, which 0xE0 has and 0xD0
  // hasn't.
  struct Case {
    std::string data;
    const char* contentType;
    const char* ext;
  } cases[] = {
      {"RIFF" + le32(4) + "WAVE", "audio/mpeg", "wav"},
      {"RIFF" + le32(4) + "AVI ", "", "pcm"},
      {"ID3" + std::string(9, '\0'), "", "mp3"},
      {bytesOf({0xFF, 0xFB, 0x90, 0x00}), "", "mp3"},
      {bytesOf({0xFF, 0xE0}), "", "mp3"},
      {bytesOf({0xFF}), "", "pcm"},  // a frame sync needs two bytes
      {bytesOf({0xFF, 0xD0, 0, 0}), "", "pcm"},
      {bytesOf({0xFF, 0xD0, 0, 0}), "audio/mpeg", "mp3"},
      {"fLaC" + std::string(8, '\0'), "", "flac"},
      {"OggS" + std::string(8, '\0'), "audio/mpeg", "ogg"},
      {std::string(4, '\0') + "ftypM4A ", "", "m4a"},
      {std::string(4, '\0') + "ftyp", "", "m4a"},
      {std::string(4, '\0') + "fty", "audio/MPEG", "pcm"},  // too short, and the type is case-sensitive
      {"", "", "pcm"},
      // Only the first twelve bytes are looked at.
      {std::string(12, '\0') + "RIFF", "", "pcm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ext << " from " << c.data.size() << " bytes, '" << c.contentType << "'");
    EXPECT_EQ(audioExtension(c.data, c.contentType), c.ext);
  }
}

TEST(MadeSound, HeaderlessSamplesBecomeAWavFileTheToolsRead) {
  TempFolder temp;
  const std::string zeros(1000, '\0');
  // Bare samples are taken as 16-bit mono at 24 kHz. The 1000 bytes get a 44-byte header, whose
  // RIFF size is 36 + 1000 = 1036 and whose byte rate is 24000 × 2 = 48000; they play as 500
  // frames.
  Assembled wrapped = assemble(zeros, "audio/L16");
  EXPECT_EQ(wrapped.ext, "wav");
  ASSERT_EQ(wrapped.data.size(), 1044u);
  EXPECT_EQ(wrapped.data.substr(0, 44), "RIFF" + le32(1036) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(24000) +
                                            le32(48000) + le16(2) + le16(16) + "data" + le32(1000));
  EXPECT_EQ(wrapped.data.substr(44), zeros);
  writeSoundFile(temp / "wrapped.wav", wrapped.data);
  JSONValue s = stream(temp / "wrapped.wav");
  EXPECT_EQ(s["codec_name"], "pcm_s16le");
  EXPECT_EQ(number(s["sample_rate"]), 24000);
  EXPECT_EQ(number(s["channels"]), 1);
  EXPECT_EQ(framesIn(temp / "wrapped.wav"), 500);

  // The same zeros under a type that names MP3 are passed on as they came, with no header put
  // before them.
  EXPECT_EQ(assemble(zeros, "audio/mpeg"), (Assembled{zeros, "mp3"}));
  const std::string ogg = "OggS" + std::string(40, 'x');
  EXPECT_EQ(assemble(ogg, ""), (Assembled{ogg, "ogg"}));
  // Stereo at 44.1 kHz: the byte rate and block size follow.
  EXPECT_EQ(wav("", 44100, 2).substr(22, 14), le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16));
}

TEST(MadeSound, WavFilesEndToEndBecomeOne) {
  TempFolder temp;
  const std::string a = bytesOf({1, 0, 2, 0, 3, 0}), b = bytesOf({4, 0, 5, 0});
  const std::string one = wavFile(a, 48000, 1);
  // A lone WAV comes back byte for byte, its LIST chunk included. Two or more are rebuilt as one
  // header and the samples in order, so the extra chunks go, and the 3 and 2 frames below make 5.
  EXPECT_EQ(assemble(one, ""), (Assembled{one, "wav"}));

  Assembled joined = assemble(one + wavFile(b, 48000, 1), "");
  EXPECT_EQ(joined.ext, "wav");
  EXPECT_EQ(joined.data, wav(a + b, 48000, 1));
  writeSoundFile(temp / "joined.wav", joined.data);
  EXPECT_EQ(number(stream(temp / "joined.wav")["sample_rate"]), 48000);
  EXPECT_EQ(framesIn(temp / "joined.wav"), 5);

  // The first part's format is the whole file's.
  EXPECT_EQ(assemble(wavFile(a, 22050, 2) + wavFile(b, 48000, 1), "").data, wav(a + b, 22050, 2));
}

// A part runs from one RIFF mark to the next, and its data never reaches past that, whatever size
// it declares; a declared size of zero also means the rest of the part. Without a format chunk the
// samples count as 24 kHz mono. A chunk header takes 8 bytes, so a part with 4 left after WAVE
// holds no samples.
TEST(MadeSound, WavPartsFollowTheChunks) {
  const std::string a = bytesOf({1, 0, 2, 0}), b = bytesOf({9, 0});
  struct Case {
    const char* name;
    std::string body;
    std::vector<WavPart> parts;
  } cases[] = {
      {"24-bit parts are dropped", wavFile(a, 48000, 1, 24) + wavFile(b, 48000, 1), {{b, 48000, 1}}},
      // A streamed WAV says 0xFFFFFFFF: its samples run to the next part.
      {"streamed size", wavFile(a, 24000, 1, 16, 0xFFFFFFFFu) + wavFile(b, 24000, 1), {{a, 24000, 1}, {b, 24000, 1}}},
      {"size zero", wavFile(a, 24000, 2, 16, 0), {{a, 24000, 2}}},
      {"size past the part", wavFile(a, 24000, 1, 16, 1000) + wavFile(b, 24000, 1), {{a, 24000, 1}, {b, 24000, 1}}},
      {"no format chunk", wavFile(a, 48000, 2, 16, std::nullopt, false), {{a, 24000, 1}}},
      {"too short for a chunk", "RIFF" + le32(4) + "WAVE" + "data", {}},
      {"nothing", "", {}},
      {"leading bytes", "xyz" + wavFile(a, 16000, 1), {{a, 16000, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wavParts(c.body), c.parts);
  }
}

// GoogleTest builds a new fixture for each test, so each starts with a folder of its own, which
// the file counts below depend on. The class name is also spelled out in a filter string further
// down; the two must change together.
class MadeJoin : public ::testing::Test {
protected:
  TempFolder temp;
};

TEST_F(MadeJoin, TwoTenSecondPiecesCrossfadeIntoNineteenAndAHalf) {
  auto a = constant(temp.path(), "a.wav", 0.5, 10);
  auto b = constant(temp.path(), "b.wav", -0.25, 10);
  // The pieces share the half second of overlap: 10 + 10 - 0.5 = 19.5 seconds, or 936000 frames at
  // 48 kHz. No length is given, so the closing fade of 0.5 isn't applied and the last sample keeps
  // its full level.
  join({a, b}, 0.5, std::nullopt, 0.5, temp / "joined.wav");
  JSONValue s = stream(temp / "joined.wav");
  EXPECT_EQ(s["codec_name"], "pcm_s16le");
  EXPECT_EQ(number(s["sample_rate"]), 48000);
  EXPECT_EQ(framesIn(temp / "joined.wav"), 936000);

  std::vector<float> samples = decoded(temp / "joined.wav");
  ASSERT_EQ(samples.size(), 936000u);
  const size_t start = 480000 - 24000;  // where the second piece comes in
  // Two steps of a 16-bit sample, room for rounding on the way to the file. It still tells the
  // curves apart: a straight crossfade would give 0.125 at the middle, equal power gives 0.177.
  const float tolerance = 2.0f / 32768;
  EXPECT_NEAR(samples[start - 1], 0.5f, tolerance);
  EXPECT_NEAR(samples[start], 0.5f, tolerance);  // cos 0, sin 0
  // Halfway the two are at equal power: (0.5 - 0.25) × cos(π/4).
  EXPECT_NEAR(samples[start + 12000], 0.25f * 0.70710677f, tolerance);
  EXPECT_NEAR(
      samples[start + 23999],
      0.5f * std::cos(23999.0f / 24000 * 3.1415925f * 0.5f) - 0.25f * std::sin(23999.0f / 24000 * 3.1415925f * 0.5f),
      tolerance);
  // The overlap is frames 456000 to 479999, so this is the first frame of the second piece alone.
  EXPECT_NEAR(samples[480000], -0.25f, tolerance);
  EXPECT_NEAR(samples.back(), -0.25f, tolerance);
}

TEST_F(MadeJoin, LengthCutsWithALinearFadeAndNeverPads) {
  auto a = constant(temp.path(), "long.wav", 0.5, 30);
  // The cut leaves 20 × 48000 = 960000 frames, and the fade takes the last 24000 of them, inside
  // the length rather than after it. Halfway through, at k = 12000, the level is 0.25.
  join({a}, 0, 20.0, 0.5, temp / "cut.wav");
  EXPECT_EQ(framesIn(temp / "cut.wav"), 960000);
  std::vector<float> samples = decoded(temp / "cut.wav");
  ASSERT_EQ(samples.size(), 960000u);
  const float tolerance = 2.0f / 32768;
  EXPECT_NEAR(samples[960000 - 24001], 0.5f, tolerance);
  for (size_t k : {0u, 6000u, 12000u, 23999u}) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(samples[960000 - 24000 + k], 0.5f * (1 - float(k) / 24000), tolerance);
  }

  // A length beyond the 30 seconds there are changes nothing: no silence is added, and since
  // nothing was cut there is no fade either.
  join({a}, 0, 40.0, 0.5, temp / "whole.wav");
  EXPECT_EQ(framesIn(temp / "whole.wav"), 1440000);
  EXPECT_NEAR(decoded(temp / "whole.wav").back(), 0.5f, tolerance);
  // No length, or none above zero, leaves the length alone.
  join({a}, 0, 0.0, 0.5, temp / "zero.wav");
  EXPECT_EQ(framesIn(temp / "zero.wav"), 1440000);
}

TEST_F(MadeJoin, OverlapIsAtMostTheShorterPiece) {
  auto one = constant(temp.path(), "one.wav", 0.5, 1);
  auto two = constant(temp.path(), "two.wav", 0.5, 2);
  // Five seconds of overlap are cut down to the one second the shorter piece has, so 2 + 1 - 1 = 2
  // seconds, whichever piece comes first. The last join reaches the same 96000 frames by another
  // way, 1 + 1 with no overlap.
  join({two, one}, 5, std::nullopt, 0, temp / "a.wav");
  EXPECT_EQ(framesIn(temp / "a.wav"), 96000);
  join({one, two}, 5, std::nullopt, 0, temp / "b.wav");
  EXPECT_EQ(framesIn(temp / "b.wav"), 96000);
  join({one, one}, 0, std::nullopt, 0, temp / "c.wav");
  EXPECT_EQ(framesIn(temp / "c.wav"), 96000);
}

TEST_F(MadeJoin, LaterPiecesTakeTheFirstOnesFormat) {
  auto stereo = constant(temp.path(), "stereo.wav", 0.5, 1, 48000, 2);
  auto mono = constant(temp.path(), "mono.wav", 0.25, 1, 24000, 1);
  ffmpeg({"-i", mono.string(), "-c:a", "flac", temp / "mono.flac"});
  join({stereo, temp / "mono.flac"}, 0, std::nullopt, 0, temp / "mixed.wav");
  JSONValue s = stream(temp / "mixed.wav");
  EXPECT_EQ(number(s["sample_rate"]), 48000);
  EXPECT_EQ(number(s["channels"]), 2);
  // A second at 24 kHz is a second at 48 kHz, give or take the resampler's edge.
  EXPECT_NEAR(static_cast<double>(framesIn(temp / "mixed.wav")), 96000, 64);
  // Frame 72000 is 1.5 seconds in, the middle of the second piece and far from the resampler's
  // edges. The check asks for a level above 0.1 and not an exact one, since spreading mono over
  // two channels may lower it.
  std::vector<float> samples = decoded(temp / "mixed.wav");
  ASSERT_GT(samples.size(), 2 * 72000u);
  EXPECT_GT(samples[2 * 72000], 0.1f);  // the mono piece heard on both sides
  EXPECT_GT(samples[2 * 72000 + 1], 0.1f);
}

TEST_F(MadeJoin, FailuresSayWhatWentWrongAndKeepTheFileThere) {
  try {
    join({}, 0.5, std::nullopt, 0.5, temp / "none.wav");
    FAIL() << "nothing was joined";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "no_audio");
    EXPECT_EQ(e.message(), "Nothing to join.");
  }
  auto good = constant(temp.path(), "good.wav", 0.5, 1);
  writeSoundFile(temp / "notes.txt", "not sound at all");
  writeSoundFile(temp / "kept.wav", "the earlier join");
  // The first piece is good and the second isn't sound, so the join fails after it has something
  // to work with; the file at the destination must still be the old one.
  EXPECT_THROW(join({good, temp / "notes.txt"}, 0.5, std::nullopt, 0.5, temp / "kept.wav"), KorvessanError);
  EXPECT_EQ(readSoundFile(temp / "kept.wav"), "the earlier join");
  EXPECT_THROW(join({temp / "missing.wav"}, 0.5, std::nullopt, 0.5, temp / "kept.wav"), KorvessanError);
  EXPECT_EQ(readSoundFile(temp / "kept.wav"), "the earlier join");

  try {
    // No channels and, further down, a rate of zero are refused before the destination changes.
    write({}, 48000, temp / "kept.wav");
    FAIL() << "no channels were written";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_audio");
    EXPECT_EQ(e.message(), "Couldn\u2019t write the clip.");
  }
  EXPECT_THROW(write({{0.5f}}, 0, temp / "kept.wav"), KorvessanError);
  EXPECT_EQ(readSoundFile(temp / "kept.wav"), "the earlier join");
}

TEST_F(MadeJoin, AWriteThatFailsPartWayLeavesTheEarlierFileWhole) {
  writeSoundFile(temp / "kept.wav", "the earlier join");
  // Ten seconds of stereo is 1.9 MB; the process may write 64 KB to any file.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Passing the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // leaves the write to fail with an error, which is what has to be tested.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Lowering the soft limit alone lets the process raise it again afterwards; a lowered hard limit
  // could not be put back without privileges.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Channels loud(2, std::vector<float>(480000, 0.5f));
  bool failed = false;
  try {
    write(loud, 48000, temp / "kept.wav");
  } catch (const KorvessanError& e) {
    failed = true;
    EXPECT_EQ(e.code(), "audio_file_error");
  }
  // The limit holds for the whole process, so it is lifted before the checks, and before the
  // signal gets its old handling back.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(failed);
  EXPECT_EQ(readSoundFile(temp / "kept.wav"), "the earlier join");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path())) ++files;
  EXPECT_EQ(files, 1u);  // no half-written sibling left behind

  // Once it can, the write replaces the file.
  write(loud, 48000, temp / "kept.wav");
  EXPECT_EQ(framesIn(temp / "kept.wav"), 480000);
  EXPECT_EQ(number(stream(temp / "kept.wav")["channels"]), 2);
}

// In a process of its own, since the ending refuses every partial file
// after it: the ending comes while the joined sound is written beside the
// file it is to replace, and finds the sibling.
TEST_F(MadeJoin, AnEndingWhileTheSoundIsWrittenRemovesTheHalfWrittenSibling) {
  // Partial files are told by the leading dot in their names, so this list is empty when no write
  // is under way.
  auto hidden = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
      if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename());
    return names;
  };
  // This branch is the child's. The variable is what stops the child from starting a child in its
  // turn.
  if (std::getenv("KORVESSAN_ENDING_DURING_WRITE")) {
    // Five minutes of sound take a while to write.
    const Channels sound(1, std::vector<float>(48000 * 300, 0.25f));
    std::atomic<bool> done = false;
    std::vector<std::string> halfWritten, left;
    // Looks each millisecond until the sibling appears, then removes it in the middle of the write
    // and lists what is left. It also stops when the write is over, or it would wait for ever if
    // the sibling was never seen.
    std::thread watch([&] {
      while (!done && hidden().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (done) return;
      halfWritten = hidden();
      PartialFile::removeEvery();
      left = hidden();
    });
    // The file may be taken away under the write, so an error is accepted here as much as a normal
    // return; what counts is what the folder holds.
    try {
      write(sound, 48000, temp / "joined.wav");
    } catch (const KorvessanError&) {
    }
    // Set before the join so the watcher can leave its loop. The two lists are read after the
    // join, when the watcher no longer writes to them.
    done = true;
    watch.join();
    EXPECT_FALSE(halfWritten.empty()) << "the ending came when nothing was being written";
    EXPECT_EQ(left, std::vector<std::string>());
    EXPECT_EQ(hidden(), std::vector<std::string>());
    return;
  }
  ChildLaunch how;
  how.program = std::filesystem::read_symlink("/proc/self/exe").string();
  how.arguments = {"--gtest_filter=MadeJoin.AnEndingWhileTheSoundIsWrittenRemovesTheHalfWrittenSibling"};
  // The child gets a copy of this environment. Each entry is split at its first "=", so A=b=c
  // gives the name A and the value b=c. The marker is set after the loop, so no copied entry can
  // replace it.
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    if (const size_t eq = entry.find('='); eq != std::string::npos)
      how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  how.environment["KORVESSAN_ENDING_DURING_WRITE"] = "1";
  how.exactEnvironment = true;
  const ChildRun inner = ChildProcesses::run(how);
  EXPECT_EQ(inner.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << inner.output << inner.errors;
  // A filter that matches no test can also exit with 0, so the output must say that one test ran
  // and passed.
  EXPECT_NE(inner.output.find("[  PASSED  ] 1 test"), std::string::npos) << inner.output;
}

TEST_F(MadeJoin, ReadGivesOneListPerChannelInTheAskedFormat) {
  auto stereo = constant(temp.path(), "stereo.wav", 0.5, 1, 48000, 2);
  EXPECT_EQ(formatOf(stereo), (AudioFormat{48000, 2}));
  Channels same = read(stereo, {48000, 2});
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[0].size(), 48000u);
  EXPECT_EQ(same[1].size(), 48000u);
  // Asked for another rate and one channel, the two channels become one list. Its length may be
  // off by a few samples at the resampler's edges, whereas the unchanged format above must give
  // exactly 48000.
  Channels down = read(stereo, {16000, 1});
  ASSERT_EQ(down.size(), 1u);
  EXPECT_NEAR(static_cast<double>(down[0].size()), 16000, 32);
  writeSoundFile(temp / "notes.txt", "not sound");
  EXPECT_THROW(formatOf(temp / "notes.txt"), KorvessanError);
}

}  // namespace
}  // namespace korvessan::MadeMedia
