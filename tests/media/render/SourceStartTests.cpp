/*
 * Checks the start time read from a source file, in seconds, and follows it into an exported
 * timeline. Wave files are assembled byte by byte, so that chunk order, sizes and padding can be
 * varied, while movies are made by ffmpeg. A file without a usable start gives no value, which
 * differs from a start of zero. The tests run ffmpeg, ffprobe and xmllint, so these must be
 * installed.
 */
#include "core/interchange/Fcpxml.hpp"
#include "media/MediaFixtures.hpp"
#include "media/render/InterchangeExport.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// A little-endian RIFF WAVE file of the given chunks (id, body), pad bytes added.
fs::path waveFile(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& chunks) {
  // Lowest byte first, whatever the machine's own order: 48000 is 0xBB80 and becomes 80 BB 00 00.
  auto le32 = [](uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  // The RIFF size counts everything after itself, so the WAVE tag belongs to the body.
  std::string body = "WAVE";
  for (const auto& [id, data] : chunks) {
    // The size written is that of the data without its pad byte: a 7-byte chunk says 7 but takes
    // up 8. A reader that doesn't round up loses its place at the next id.
    body += id + le32(static_cast<uint32_t>(data.size())) + data;
    if (data.size() % 2) body.push_back('\0');
  }
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path, std::ios::binary) << "RIFF" << le32(static_cast<uint32_t>(body.size())) << body;
  return path;
}

// Sets the format tag, the channel count and the sample rate at byte 4; the other fields stay
// zero.
std::string format(uint32_t rate) {
  std::string fmt(16, '\0');
  fmt[0] = 1, fmt[2] = 1;  // PCM, mono
  for (int i = 0; i < 4; ++i) fmt[4 + i] = static_cast<char>(rate >> (8 * i));
  return fmt;
}

// The time reference is a 64-bit count of samples, lowest byte first, at byte 338. It needs 346
// bytes; the loop's bound keeps a shorter chunk from being written past its end.
std::string extension(uint64_t reference, size_t size = 602) {
  std::string bext(size, '\0');
  for (int i = 0; i < 8 && 338 + i < static_cast<int>(size); ++i)
    bext[338 + i] = static_cast<char>(reference >> (8 * i));
  return bext;
}

TEST(SourceStartTest, ReadsBroadcastWaveTimeReferences) {
  TestFolder folder;
  const std::string data(10, '\0');
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> chunks;
    std::optional<double> start;
  };
  // The start is the reference divided by the sample rate: 172,800,000 / 48,000 = 3600 and 96,000
  // / 48,000 = 2. The 345-byte chunk is one byte short of a whole reference. A bext chunk may come
  // before fmt, but one after the data isn't used.
  const Case cases[] = {
      {"an hour in at 48 kHz", {{"fmt ", format(48000)}, {"bext", extension(172'800'000)}, {"data", data}}, 3600.0},
      {"reference 0", {{"fmt ", format(48000)}, {"bext", extension(0)}, {"data", data}}, std::nullopt},
      {"bext of 345 bytes",
       {{"fmt ", format(48000)}, {"bext", extension(172'800'000, 345)}, {"data", data}},
       std::nullopt},
      {"bext before fmt", {{"bext", extension(96'000)}, {"fmt ", format(48000)}, {"data", data}}, 2.0},
      {"bext after data", {{"fmt ", format(48000)}, {"data", data}, {"bext", extension(96'000)}}, std::nullopt},
      {"an odd chunk keeps the walk aligned",
       {{"fmt ", format(48000)}, {"LIST", std::string(7, 'x')}, {"bext", extension(96'000)}, {"data", data}},
       2.0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The upper-case extension has to be taken for a wave file as well.
    fs::path file = waveFile(folder / ("case" + std::to_string(++n) + ".WAV"), c.chunks);
    EXPECT_EQ(InterchangeExport::timecodeStart(file), c.start);
  }
  {
    SCOPED_TRACE("a fmt chunk claiming 4 GB is read only as far as its sample rate");
    fs::path file = waveFile(folder / "huge.wav", {{"fmt ", format(48000)}, {"bext", extension(96'000)}});
    // Opening for both reading and writing keeps the existing bytes; writing alone would empty the
    // file.
    std::fstream patch(file, std::ios::in | std::ios::out | std::ios::binary);
    // The fmt chunk's size field follows the 12-byte RIFF header and the 4-byte id. The new size,
    // 4,294,967,280, puts the next chunk far past the end, so the bext is never reached. In 32
    // bits that position would wrap: 20 plus the size comes to 4.
    patch.seekp(16);
    patch.write("\xF0\xFF\xFF\xFF", 4);
    patch.close();
    EXPECT_EQ(InterchangeExport::timecodeStart(file), std::nullopt);
  }
  // The same bytes named .wave are read as a movie: no timecode there.
  fs::path wave = waveFile(folder / "named.wave", cases[0].chunks);
  EXPECT_EQ(InterchangeExport::timecodeStart(wave), std::nullopt);
  EXPECT_EQ(InterchangeExport::timecodeStart(folder / "missing.wav"), std::nullopt);
}

TEST(SourceStartTest, ReadsAMoviesTimecodeTrackAsFFprobeDoes) {
  TestFolder folder;
  for (const char* rate : {"24", "25"}) {
    SCOPED_TRACE(rate);
    fs::path movie = folder / (std::string("tc") + rate + ".mov");
    ffmpeg({"-f", "lavfi", "-i", std::string("testsrc=size=64x36:rate=") + rate + ":duration=1", "-c:v", "libx264",
            "-preset", "ultrafast", "-timecode", "01:00:00:00", movie.string()});
    // Confirms that the movie really carries the timecode, so a failure below points to the
    // reader.
    JSONValue probe = ffprobe(movie);
    EXPECT_EQ(probe["streams"][0]["tags"]["timecode"], "01:00:00:00");
    std::optional<double> start = InterchangeExport::timecodeStart(movie);
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(*start, 3600.0);
  }
  EXPECT_EQ(InterchangeExport::timecodeStart(fixture("patterns.mov")), std::nullopt);
}

// The start a source file carries reaches its asset in the timeline file.
TEST(SourceStartTest, TimelineAssetsStartWhereTheirFilesDo) {
  TestFolder folder;
  fs::path movie = folder / "take one.mov";
  ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x36:rate=24:duration=1", "-c:v", "libx264", "-preset", "ultrafast",
          "-timecode", "01:00:00:00", movie.string()});
  const std::string data(96'000, '\0');
  fs::path sound =
      waveFile(folder / "sound.wav", {{"fmt ", format(48000)}, {"bext", extension(172'800'000)}, {"data", data}});

  Project project;
  project.name = "Film";
  MediaAsset picture("take", "take one", movie.string(), MediaTime::fromSeconds(1), {VideoStream(0, 64, 36, 24)}, {}, 0,
                     0);
  MediaAsset wave("sound", "sound", sound.string(), MediaTime::fromSeconds(1), {},
                  {AudioStream(0, 0, "Main", 1, 48000, std::nullopt, AudioSettings())}, 0, 0);
  project.assets = {picture, wave};
  Sequence cut("sequence-1", "Main edit", 64, 36, FrameRate(24, 1),
               {Clip("c1", std::string("take"), "take", ClipKind::video, 0, MediaTime::zero,
                     MediaRange(MediaTime::zero, MediaTime::fromSeconds(1)), 1),
                Clip("c2", std::string("sound"), "sound", ClipKind::audio, 1, MediaTime::zero,
                     MediaRange(MediaTime::zero, MediaTime::fromSeconds(1)), 1)});
  project.sequences = {cut};
  // Keyed by asset id. An asset without a start gets no entry, so the count below shows that both
  // files were read before the timeline is written.
  std::map<std::string, Interchange::SourceFacts> sources;
  for (const MediaAsset& asset : project.assets)
    if (auto start = InterchangeExport::timecodeStart(asset.path)) sources[asset.id] = Interchange::SourceFacts{*start};
  ASSERT_EQ(sources.size(), 2u);
  Dailies dailies;
  std::vector<ReviewComment> notes;
  Interchange::Plan plan = Interchange::plan(project, cut, std::nullopt, dailies);
  std::string text = Interchange::fcpxml({project, cut, "Film", "Cut 1", dailies, notes, plan, {}, sources});
  fs::path timeline = folder / "timeline.fcpxml";
  // Closed at the end of the statement, so xmllint finds the whole text.
  std::ofstream(timeline) << text;
  for (const char* name : {"take one", "sound"}) {
    SCOPED_TRACE(name);
    ProgramResult start = runProgram(
        {"xmllint", "--xpath", std::string("string(//asset[@name='") + name + "']/@start)", timeline.string()});
    EXPECT_EQ(start.status, 0) << start.err;
    // The output has to be compared as well as the status, because string() of a missing attribute
    // is empty and no error. The newline is xmllint's own.
    EXPECT_EQ(start.out, "3600s\n");
  }
}

}  // namespace
}  // namespace korvessan
