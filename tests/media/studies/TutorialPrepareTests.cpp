// A tutorial video turned into what an agent reads: contact sheets of frames
// two seconds apart with their times, a timed transcript, and single frames,
// all from movies ffmpeg makes here and read back from the written JPEGs.

#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/image/Vips.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/studies/TutorialStudy.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;
namespace TS = TutorialStudy;

std::string readPrepareFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TranscriptWord word(const std::string& text, double start) {
  return {"word-" + text, text, MediaRange::fromSeconds(start, 0.3)};
}

// Red then blue, each `half` seconds, at `size`, with no sound.
fs::path twoColours(const fs::path& file, double half, const std::string& size, int rate = 25) {
  // Six decimals come out, for example 1.025000, so the fractions of a second the tests rely on
  // reach ffmpeg whole.
  const std::string d = std::to_string(half);
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=" + size + ":r=" + std::to_string(rate) + ":d=" + d, "-f", "lavfi", "-i",
          "color=c=blue:s=" + size + ":r=" + std::to_string(rate) + ":d=" + d, "-filter_complex",
          "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  return file;
}

// Asks for the picture at its own size, which gives the decoded bytes without resampling, so
// coordinates in the tests are those of the JPEG.
vips::Pixels pixels(const fs::path& jpeg) {
  const vips::Image image = vips::Image::open(jpeg);
  return image.scaled(image.width(), image.height());
}

struct PixelRGB {
  int r, g, b;
};
// Four bytes a pixel, rows one after another: in a picture 160 wide, (80, 45) begins at byte (45 ×
// 160 + 80) × 4 = 29120. Nothing checks the bounds, so callers assert the size first or stay
// inside it.
PixelRGB at(const vips::Pixels& p, int x, int y) {
  const uint8_t* v = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
  return {v[0], v[1], v[2]};
}
// True for yellowish pixels, strong in red and green and weak in blue. Pure red fails on green and
// pure blue fails on red, so the cells' own colours are not taken for ink.
bool labelInk(const PixelRGB& c) {
  return c.r > 170 && c.g > 130 && c.b < 110 && c.r - c.b > 90;
}

KorvessanError prepareErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return KorvessanError("none", "");
}

TEST(TutorialStudyText, ClockLabelsAreMinutesAndSecondsToATenth) {
  // Rounding to a tenth comes before the split into minutes, which is why 59.96 reads 1:00.0.
  // Minutes run on past an hour: 3725.4 is 62 × 60 + 5.4, so 62:05.4. Negative and non-finite
  // times read as zero.
  struct Case {
    double seconds;
    std::string label;
  } cases[] = {
      {0, "0:00.0"},     {3.5, "0:03.5"},  {59.9, "0:59.9"},     {60, "1:00.0"},
      {125.2, "2:05.2"}, {600, "10:00.0"}, {3725.4, "62:05.4"},  {59.96, "1:00.0"},  // never 0:60.0
      {-3, "0:00.0"},    {NAN, "0:00.0"},  {INFINITY, "0:00.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TS::clock(c.seconds), c.label);
  }
}

TEST(TutorialStudyText, LinesEndAtTenWordsOrAFullStopOrAQuestion) {
  std::vector<TranscriptWord> eleven;
  // Words start half a second apart, so the eleventh starts at 5.0, and that is the time its new
  // line must carry.
  for (int i = 0; i < 11; ++i) eleven.push_back(word("w" + std::to_string(i), 0.5 * i));
  struct Case {
    std::string name;
    std::vector<TranscriptWord> words;
    std::string text;
  } cases[] = {
      {"no words", {}, "\n"},
      {"eleven words", eleven, "[0:00.0] w0 w1 w2 w3 w4 w5 w6 w7 w8 w9\n[0:05.0] w10\n"},
      {"a full stop ends the line at once",
       {word("Cut", 1.2), word("here.", 1.6), word("Then", 62.2), word("fade?", 63)},
       "[0:01.2] Cut here.\n[1:02.2] Then fade?\n"},
      {"a space after the stop doesn't",
       {word("Cut", 0), word("here. ", 1), word("now", 2)},
       "[0:00.0] Cut here. now\n"},
      {"spaces and tabs are trimmed, line breaks kept",
       {word(" \tsay", 0), word("it\t ", 1), word("\nagain", 2)},
       "[0:00.0] say it \nagain\n"},
      {"a start that isn't a number", {{"w", "odd", MediaRange(MediaTime(1, 0), MediaTime(1, 600))}}, "[0:00.0] odd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line carries the start of its first word. The stop is looked for in the text before
    // trimming, so "here. " doesn't end a line though it prints the same as "here.". The row with
    // a time scale of zero has no usable start and gets clock's zero.
    EXPECT_EQ(TS::lines(c.words), c.text);
  }
}

class TutorialFrames : public ::testing::Test {
protected:
  TestFolder folder;
};

TEST_F(TutorialFrames, ReadableTimesBecomeNamedJPEGsInTheirOrder) {
  // Two halves of 65 seconds put the change of colour at 65 and the end at 130, so 125.25 is
  // readable and needs four digits' room in the name. Five frames a second keep so long a movie
  // quick to make.
  const fs::path video = twoColours(folder / "long.mp4", 65, "160x90", 5);
  const fs::path out = folder / "deep" / "frames";
  // The times -1, 500 and NAN lie outside the movie and are dropped without an error. 3.5 is asked
  // for twice and listed twice, though both entries name one file. The order is that of the
  // request, not of time.
  const std::vector<fs::path> written = TS::frames(video, {3.5, -1, 500, 125.25, 3.5, NAN}, out);
  EXPECT_EQ(written,
            (std::vector<fs::path>{out / "frame-0003.50.jpg", out / "frame-0125.25.jpg", out / "frame-0003.50.jpg"}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame-0003.50.jpg", "frame-0125.25.jpg"}));
  // Never enlarged; red before the middle, blue after.
  const vips::Pixels early = pixels(out / "frame-0003.50.jpg"), late = pixels(out / "frame-0125.25.jpg");
  EXPECT_EQ(early.width, 160);
  EXPECT_EQ(early.height, 90);
  // Video and JPEG coding both shift the colours a little, so the test asks for a strong channel
  // and not for 255.
  EXPECT_GT(at(early, 80, 45).r, 200);
  EXPECT_GT(at(late, 80, 45).b, 200);
}

TEST_F(TutorialFrames, PicturesComeUprightAtMost1280AndAFileThatIsNoVideoGivesNone) {
  const fs::path video = twoColours(folder / "big.mp4", 0.5, "1920x1080", 10);
  const std::vector<fs::path> written = TS::frames(video, {0.2}, folder / "frames");
  // Must hold before the first element is read below.
  ASSERT_EQ(written.size(), 1u);
  const vips::Image image = vips::Image::open(written[0]);
  // 1920 × 1080 is brought down by two thirds to 1280 × 720, keeping its shape.
  EXPECT_EQ(image.width(), 1280);
  EXPECT_EQ(image.height(), 720);

  // A quarter-turned movie comes out upright.
  const std::vector<fs::path> turned = TS::frames(fixture("rotated.mov"), {0.5}, folder / "turned");
  ASSERT_EQ(turned.size(), 1u);
  // Taller than wide shows that the turn stored in the movie was applied to the pixels.
  EXPECT_EQ(vips::Image::open(turned[0]).width(), 72);
  EXPECT_EQ(vips::Image::open(turned[0]).height(), 128);

  std::ofstream(folder / "notes.mp4") << "not a movie";
  // Unlike prepare, which throws for such a file, frames answers with an empty list. The output
  // folder is made all the same.
  EXPECT_TRUE(TS::frames(folder / "notes.mp4", {0, 1}, folder / "none").empty());
  EXPECT_TRUE(fs::is_directory(folder / "none"));
}

TEST_F(TutorialFrames, AFrameThatCanNotBeWrittenEndsTheCallNamingIt) {
  const fs::path video = twoColours(folder / "short.mp4", 1, "160x90", 10);
  // A directory with something in it stands where the second frame belongs, so neither writing nor
  // renaming a file can take the name.
  fs::create_directories(folder / "frames" / "frame-0001.00.jpg" / "in the way");
  // Frames are written in turn: 0 lands, 1 fails, and 1.5 is not reached, which the two file
  // checks below confirm.
  const KorvessanError e = prepareErrorOf([&] { TS::frames(video, {0, 1, 1.5}, folder / "frames"); });
  EXPECT_EQ(e.code(), "write_failed");
  EXPECT_EQ(e.message(), "Can't write frame-0001.00.jpg.");
  EXPECT_TRUE(fs::is_regular_file(folder / "frames" / "frame-0000.00.jpg"));
  EXPECT_FALSE(fs::exists(folder / "frames" / "frame-0001.50.jpg"));

  // A plain file can't be a parent folder, so making the output folder fails before a frame is
  // read, and with a different code.
  std::ofstream(folder / "file") << "x";
  EXPECT_EQ(prepareErrorOf([&] { TS::frames(video, {0}, folder / "file" / "frames"); }).code(), "file_error");
}

// The members are built in the order they are declared, so folder must stay above cache and out,
// which are paths inside it.
class TutorialPrepare : public ::testing::Test {
protected:
  TestFolder folder;
  fs::path cache = folder / "cache";
  fs::path out = folder / "Editor" / "Learn" / "run-1";
};

TEST_F(TutorialPrepare, TwelveSecondsMakeOneRowOfSixLabelledCells) {
  // Frames come at 0, 2, 4, 6, 8 and 10 seconds, six in all, which fill one row of six cells, each
  // 320 × 180.
  const fs::path video = twoColours(folder / "reference.mp4", 6, "1280x720");
  const std::vector<TranscriptWord> words = {word("Watch", 0.4), word("this.", 0.9), word("Now", 7.5)};
  // The names come back in the order written, the transcript before the sheets.
  EXPECT_EQ(TS::prepare(video, out, cache, words), (std::vector<std::string>{"transcript.txt", "sheet-1.jpg"}));
  EXPECT_EQ(readPrepareFile(out / "transcript.txt"), "[0:00.4] Watch this.\n[0:07.5] Now\n");
  EXPECT_TRUE(fs::is_directory(cache / "Thumbnails"));

  const vips::Pixels sheet = pixels(out / "sheet-1.jpg");
  // The size has to be right before the loop, since at reads by offset and would run past the
  // pixels of a smaller sheet.
  ASSERT_EQ(sheet.width, 1920);
  ASSERT_EQ(sheet.height, 180);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("cell " + std::to_string(k));
    const int x0 = k * 320;
    // The frames at 0, 2, 4 are red, those at 6, 8, 10 blue.
    const PixelRGB middle = at(sheet, x0 + 160, 90);
    EXPECT_GT(k < 3 ? middle.r : middle.b, 200);
    // The other colour must be weak too, so a blend of the two halves doesn't pass.
    EXPECT_LT(k < 3 ? middle.b : middle.r, 60);
    // The label's box darkens the top-left 52 × 18 and no more.
    EXPECT_LT(std::max({at(sheet, x0 + 50, 16).r, at(sheet, x0 + 50, 16).b}), 110);
    EXPECT_GT(std::max({at(sheet, x0 + 56, 10).r, at(sheet, x0 + 56, 10).b}), 200);
    EXPECT_GT(std::max({at(sheet, x0 + 20, 22).r, at(sheet, x0 + 20, 22).b}), 200);
    // The time's ink sits in the box, 4 in from the left, on a baseline 14 down.
    int left = 320, right = -1, top = 180, bottom = -1;
    // Scans the whole cell for the bounds of the ink. The starting values lie at the opposite
    // edges, so a cell without ink leaves right at -1, which the next assertion catches.
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320; ++x)
        if (labelInk(at(sheet, x0 + x, y))) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no label ink";
    EXPECT_GE(left, 3);
    EXPECT_LE(left, 6);
    // The ink must end inside the box, which is 52 wide.
    EXPECT_LT(right, 52);
    EXPECT_GE(top, 1);
    EXPECT_GE(bottom, 12);
    EXPECT_LE(bottom, 14);
  }
}

TEST_F(TutorialPrepare, SixtySecondsFillOneSheetAndStartASecond) {
  // Sixty seconds give 30 frames, from 0 to 58. Four rows of six take the first 24, up to 46
  // seconds, and the last six start the second sheet at 48.
  const fs::path video = twoColours(folder / "minute.mp4", 30, "640x360", 5);
  // Passing no list means the words are to be heard, and a movie without sound then gets no
  // transcript. An empty list means the words are known to be none, and a transcript is written.
  EXPECT_EQ(TS::prepare(video, out, cache, std::nullopt), (std::vector<std::string>{"sheet-1.jpg", "sheet-2.jpg"}));
  EXPECT_FALSE(fs::exists(out / "transcript.txt"));  // no sound, no words
  const vips::Pixels first = pixels(out / "sheet-1.jpg"), second = pixels(out / "sheet-2.jpg");
  EXPECT_EQ(first.width, 1920);
  EXPECT_EQ(first.height, 720);
  EXPECT_EQ(second.width, 1920);
  EXPECT_EQ(second.height, 180);
  // Sheet 1 holds 0 to 46 s: two rows and a half of red (0–28 s), the rest blue.
  EXPECT_GT(at(first, 160, 90).r, 200);
  // Third row, sixth cell: frame 2 × 6 + 5 = 17, taken at 34 seconds, after the change at 30.
  EXPECT_GT(at(first, 5 * 320 + 160, 2 * 180 + 90).b, 200);
  EXPECT_GT(at(first, 2 * 320 + 160, 2 * 180 + 90).r, 200);  // 28 s
  EXPECT_GT(at(first, 5 * 320 + 160, 3 * 180 + 90).b, 200);  // 46 s
  EXPECT_GT(at(second, 5 * 320 + 160, 90).b, 200);           // 58 s

  // Given an empty list, the same video gets a transcript of one line feed.
  EXPECT_EQ(TS::prepare(video, out, cache, std::vector<TranscriptWord>{}),
            (std::vector<std::string>{"transcript.txt", "sheet-1.jpg", "sheet-2.jpg"}));
  EXPECT_EQ(readPrepareFile(out / "transcript.txt"), "\n");
}

TEST_F(TutorialPrepare, AFrameEveryTwoSecondsStrictlyBeforeTheLastTenth) {
  // The last frame must come before the length less a tenth. For 2.05 seconds the limit is 1.95,
  // so the frame at 2 is left out; for 2.15 it is 2.05, so the frame is taken.
  struct Case {
    std::string name;
    double half;
    bool second;
  } cases[] = {{"2.05 s", 1.025, false}, {"2.15 s", 1.075, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At 40 frames a second one frame lasts 0.025 seconds, so halves of 1.025 and 1.075 are
    // exactly 41 and 43 frames and the movies get the lengths the cases need.
    const fs::path video = twoColours(folder / (c.name + ".mp4"), c.half, "320x180", 40);
    const fs::path to = folder / c.name;
    ASSERT_EQ(TS::prepare(video, to, cache, std::nullopt), std::vector<std::string>{"sheet-1.jpg"});
    const vips::Pixels sheet = pixels(to / "sheet-1.jpg");
    EXPECT_EQ(sheet.width, 1920);
    EXPECT_EQ(sheet.height, 180);
    const PixelRGB next = at(sheet, 320 + 160, 90);  // the cell of 2 s: blue, or left black
    if (c.second) {
      EXPECT_GT(next.b, 200);
    } else {
      EXPECT_LT(std::max({next.r, next.g, next.b}), 20);
    }
  }
}

TEST_F(TutorialPrepare, FailuresKeepWhatWasWritten) {
  std::ofstream(folder / "notes.mp4") << "not a movie";
  // The output folder is made before the movie is inspected, so it is there even though the call
  // throws.
  EXPECT_THROW(TS::prepare(folder / "notes.mp4", out, cache, {}), KorvessanError);
  EXPECT_TRUE(fs::is_directory(out));

  const fs::path video = twoColours(folder / "short.mp4", 1, "160x90", 10);
  std::stop_source stop;
  stop.request_stop();
  // The transcript is written before the stop is noticed, so a cancelled run leaves the words but
  // no sheet.
  const KorvessanError cancelled =
      prepareErrorOf([&] { TS::prepare(video, out, cache, {word("hi", 0)}, stop.get_token()); });
  EXPECT_EQ(cancelled.code(), "cancelled");
  EXPECT_EQ(readPrepareFile(out / "transcript.txt"), "[0:00.0] hi\n");
  EXPECT_FALSE(fs::exists(out / "sheet-1.jpg"));

  // The cancelled run above left nothing at this name, so the directory can be put there to block
  // the sheet.
  fs::create_directories(out / "sheet-1.jpg" / "in the way");
  const KorvessanError blocked = prepareErrorOf([&] { TS::prepare(video, out, cache, {}); });
  EXPECT_EQ(blocked.code(), "write_failed");
  EXPECT_EQ(blocked.message(), "Can't write sheet-1.jpg.");
}

// A home whose ~/.local/bin holds a fake mlx_whisper: one that answers two
// words, or one that fails so the on-device engine hears the speech instead.
struct HomeWithWhisper {
  TestFolder folder;
  fs::path args = folder / "args.txt";
  // HOME leads to the fake program, and the short PATH below keeps out a copy installed elsewhere
  // on the machine. These use folder, so it has to be declared first.
  ScopedEnv home{"HOME", (folder / "home").string()};
  ScopedEnv path{"PATH", "/usr/bin:/bin"};
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};

  explicit HomeWithWhisper(bool answers) {
    const fs::path program = folder / "home" / ".local" / "bin" / "mlx_whisper";
    fs::create_directories(program.parent_path());
    // The script writes its arguments one to a line, so a test can look for an option with its
    // value on the next line. The path goes in unquoted, so it must not contain spaces.
    std::string body = "#!/usr/bin/env sh\nprintf '%s\\n' \"$@\" > " + args.string() + "\n";
    // The fifteenth argument is used as the folder for words.json, so changing the order or number
    // of arguments passed to the program breaks this script. The braces are needed, as $15 would
    // mean the first argument followed by a 5.
    body += answers ? "printf '%s' '{\"segments\":[{\"words\":[{\"word\":\" Cut\",\"start\":0.3,\"end\":0.8},"
                      "{\"word\":\"here.\",\"start\":0.9,\"end\":1.4}]}]}' > \"${15}/words.json\"\n"
                    : "exit 3\n";
    // The stream has closed by the end of this statement, which matters because a file still open
    // for writing can't be run.
    std::ofstream(program) << body;
    ::chmod(program.c_str(), 0755);
  }
};

// Makes a four-second red movie in which a synthetic voice says the text, and returns it
// inspected. The files have fixed names, so a second call with the same folder would meet the
// first one's files.
MediaAsset spoken(const fs::path& folder, const std::string& text) {
  const fs::path speech = folder / "speech.wav";
  const ProgramResult said = runProgram({"espeak-ng", "-v", "en-us", "-s", "150", "-w", speech.string(), text});
  EXPECT_EQ(said.status, 0) << said.err;
  const fs::path take = folder / "spoken.mp4";
  // The speech is pushed back 500 ms, so the movie begins with silence that the tests can hold
  // word starts against.
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x90:r=10:d=4", "-i", speech.string(), "-af", "adelay=500:all=1",
          "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-t", "4", take.string()});
  return MediaInspector::inspect(take, std::nullopt);
}

TEST(TutorialListen, WhisperHearsInEnglishWithTheChosenModel) {
  HomeWithWhisper whisper(true);
  const MediaAsset take = spoken(whisper.folder.path(), "cut here");
  const std::vector<TranscriptWord> words = TS::listen(take, whisper.folder / "cache");
  ASSERT_EQ(words.size(), 2u);
  // The script answers " Cut" with a leading space, so this also shows that the text is trimmed.
  EXPECT_EQ(words[0].text, "Cut");
  EXPECT_EQ(words[1].text, "here.");
  // Tightened to the sound: words never grow.
  EXPECT_GE(words[0].range.start.seconds(), 0.3 - 1e-9);
  // The script gave 0.3 to 1.4, and the ranges may only shrink inside that; the small slack is for
  // rounding.
  EXPECT_LE(words[1].range.end().seconds(), 1.4 + 1e-9);
  const std::string args = readPrepareFile(whisper.args);
  EXPECT_THAT(args, ::testing::HasSubstr("--language\nen\n"));
  EXPECT_THAT(args, ::testing::HasSubstr("--model\nmlx-community/whisper-large-v3-turbo\n"));
}

TEST(TutorialListen, AFailingWhisperFallsBackToTheOnDeviceEngineAndNoSoundGivesNothing) {
  HomeWithWhisper whisper(false);
  const MediaAsset take = spoken(whisper.folder.path(), "the quick brown fox jumps over the lazy dog");
  const std::vector<TranscriptWord> words = TS::listen(take, whisper.folder / "cache");
  EXPECT_TRUE(fs::exists(whisper.args));  // Whisper was asked first
  // Speech recognition may miss or join some of the nine words, so the count is only held to four.
  ASSERT_GE(words.size(), 4u);
  // The voice starts no sooner than 0.5 seconds, so 0.3 leaves the engine a fifth of a second of
  // error.
  for (const TranscriptWord& w : words) EXPECT_GE(w.range.start.seconds(), 0.3) << w.text;

  // Through prepare without words: the heard transcript is written.
  const fs::path out = whisper.folder / "out";
  EXPECT_EQ(TS::prepare(whisper.folder / "spoken.mp4", out, whisper.folder / "cache", std::nullopt),
            (std::vector<std::string>{"transcript.txt", "sheet-1.jpg"}));
  // Hearing the same movie through prepare must give the same words as calling listen directly,
  // down to their printed times.
  EXPECT_EQ(readPrepareFile(out / "transcript.txt"), TS::lines(words));

  const MediaAsset silent =
      MediaInspector::inspect(twoColours(whisper.folder / "silent.mp4", 1, "160x90", 10), std::nullopt);
  // A movie without a sound track is answered with an empty list and not with an error.
  EXPECT_TRUE(TS::listen(silent, whisper.folder / "cache").empty());
}

}  // namespace
}  // namespace korvessan
