// korvessan_import over real files made by ffmpeg: plain footage linked where
// it lies, HDR footage as an SDR copy kept in the film, and the copy removed
// again when the film refuses the asset.

#include "../../cli/Subprocess.hpp"
#include "FilmFixture.hpp"
#include "core/json/Json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Footage is made on demand in a media folder beside the film, so a linked source lies outside the
// film and a converted copy inside it.
class ImportToolTest : public FilmFixture {
protected:
  JSONValue call(JSONValue arguments) { return runtime->invoke("korvessan_import", arguments).value; }

  // Makes one second of a 128x72 test picture at 24 frames a second with a 440 Hz tone. The
  // encoding options go after both inputs and before the output path because ffmpeg applies
  // options to the file that follows them.
  fs::path make(const std::string& name, std::vector<std::string> encoding) {
    fs::path out = media / name;
    fs::create_directories(media);
    std::vector<std::string> argv = {"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "testsrc=size=128x72:rate=24:duration=1",
                                     "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=48000:duration=1"};
    argv.insert(argv.end(), encoding.begin(), encoding.end());
    argv.push_back(out.string());
    auto run = subprocess::runProgram(argv, "");
    // EXPECT and not ASSERT, which can't be used in a function that returns a value. The path is
    // returned even when ffmpeg failed, and the test carries on.
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }
  fs::path plain() {
    return make("plain.mov", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
  }
  // The same test picture as plain(), but in ten-bit HEVC and tagged with BT.2020 primaries and
  // the HLG curve, which ffmpeg calls arib-std-b67.
  fs::path hlg() {
    return make("hlg.mov", {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-pix_fmt",
                            "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace",
                            "bt2020nc", "-tag:v", "hvc1", "-c:a", "aac"});
  }
  std::set<std::string> copies() {
    std::set<std::string> names;
    // With an error code passed, a missing Footage folder gives an empty range and no exception,
    // so a film without copies answers an empty set.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(film / "Footage", error))
      names.insert(entry.path().filename().string());
    return names;
  }

  // folder belongs to the base class, so it is already built when this is set.
  fs::path media = folder / "media";
};

TEST_F(ImportToolTest, PlainFootageIsLinkedWhereItLiesAndSetsTheCut) {
  fs::path clip = plain();
  int64_t before = store->revision();
  JSONValue answer = call(JSONValue{{"path", clip.string()}, {"append", true}, {"frameRate", 29.97}});
  ASSERT_EQ(answer.size(), 2u);
  // The asset, its clip and the cut's new size and rate all land in a single revision.
  EXPECT_EQ(answer["editRevision"], before + 1);
  JSONValue asset = answer["asset"];
  EXPECT_EQ(asset["path"], clip.string());
  EXPECT_FALSE(asset.contains("sdrCopyOf"));
  EXPECT_FALSE(asset.contains("seekableCopyOf"));
  EXPECT_EQ(asset["video"][0]["width"], 128);
  EXPECT_EQ(asset["audio"].size(), 1u);
  EXPECT_TRUE(copies().empty());
  ASSERT_TRUE(asset.contains("thumbnailPath"));
  EXPECT_EQ(fs::path(asset["thumbnailPath"].get<std::string>()).parent_path(),
            runtime->cacheDirectory() / "Thumbnails");

  // The film's first footage sets its cuts' size, and the asked-for rate its pace.
  Project project = store->read();
  const Sequence& cut = project.sequences.front();
  // The rate asked for as the decimal 29.97 is kept as the exact fraction 30000/1001, which is
  // about 29.97003.
  EXPECT_EQ(cut.frameRate, FrameRate(30000, 1001));
  EXPECT_EQ(cut.width, 128);
  EXPECT_FALSE(cut.clips.empty());
  EXPECT_EQ(cut.clips.front().assetID, asset["id"]);

  std::string message;
  EXPECT_EQ(failureOf([&] { call(JSONValue{{"path", clip.string()}}); }, &message), "already_imported");
  EXPECT_EQ(message, "This file is already in the project.");
  // Through a link to it: the same file.
  fs::create_symlink(clip, folder / "link.mov");
  EXPECT_EQ(failureOf([&] { call(JSONValue{{"path", (folder / "link.mov").string()}}); }), "already_imported");
  // Neither refusal above moved the film on.
  EXPECT_EQ(store->revision(), before + 1);
}

TEST_F(ImportToolTest, HdrFootageComesInOnceAsAnSdrCopy) {
  fs::path source = hlg();
  // A film that has moved on since the caller looked refuses the asset: the copy goes again.
  EXPECT_EQ(failureOf([&] {
              // The new film is not at revision 7, so the import is refused as a conflict.
              call(JSONValue{{"path", source.string()}, {"baseEditRevision", 7}});
            }),
            "revision_conflict");
  EXPECT_TRUE(copies().empty());

  JSONValue answer = call(JSONValue{{"path", source.string()}, {"idempotencyKey", "hdr-once"}});
  JSONValue asset = answer["asset"];
  EXPECT_EQ(asset["sdrCopyOf"], source.string());
  // One file only, under the source's own name, with nothing left over from the refused try.
  EXPECT_EQ(copies(), std::set<std::string>{"hlg.mov"});
  EXPECT_EQ(asset["path"], (film / "Footage" / "hlg.mov").string());
  // The source was tagged HLG, so bt709 here shows that the picture was converted and not merely
  // copied.
  EXPECT_EQ(asset["video"][0]["transferFunction"], "bt709");

  std::string message;
  // Sent without the key, so this is a new request and not a replay. The asset's path is now that
  // of the copy, yet the source must still be recognized.
  EXPECT_EQ(failureOf([&] { call(JSONValue{{"path", source.string()}}); }, &message), "already_imported");
  EXPECT_EQ(message, "This file is already in the project, as Korvessan’s copy of it.");
  EXPECT_EQ(copies(), std::set<std::string>{"hlg.mov"});
}

TEST_F(ImportToolTest, ThumbnailsStayOnlyForAssetsTheFilmTook) {
  fs::path clip = plain();
  fs::path thumbnails = runtime->cacheDirectory() / "Thumbnails";
  auto pictures = [&] {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(thumbnails, error)) names.insert(entry.path().filename().string());
    return names;
  };
  JSONValue first = call(JSONValue{{"path", clip.string()}, {"idempotencyKey", "once"}})["asset"];
  // A thumbnail is named after its asset's id, so one left behind by a refused import would show
  // up as an extra name.
  std::set<std::string> kept{first["id"].get<std::string>() + ".png"};
  EXPECT_EQ(pictures(), kept);

  // A replayed request answers the earlier asset; a second import is refused.
  EXPECT_EQ(call(JSONValue{{"path", clip.string()}, {"idempotencyKey", "once"}})["asset"]["id"], first["id"]);
  EXPECT_EQ(pictures(), kept);
  EXPECT_EQ(failureOf([&] { call(JSONValue{{"path", clip.string()}}); }), "already_imported");
  EXPECT_EQ(pictures(), kept);
  // A film that moved on refuses a new file.
  fs::path other = make("other.mov", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  EXPECT_EQ(failureOf([&] {
              // The first import moved the film on, so a base of 0 is out of date.
              call(JSONValue{{"path", other.string()}, {"baseEditRevision", 0}});
            }),
            "revision_conflict");
  EXPECT_EQ(pictures(), kept);
}

TEST_F(ImportToolTest, RefusalsLeaveTheFilmAsItWas) {
  fs::create_directories(media);
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the tool looks at it.
  std::ofstream(media / "notes.txt") << "not a film\n";
  // An empty path is invalid_arguments, a path that leads to no file is file_error, and something
  // that exists but isn't media, here a text file and a folder, is invalid_media. The relative
  // media/notes.txt gives file_error although the file was written, because it is looked up from
  // the current folder and not from the test's.
  struct Case {
    JSONValue arguments;
    std::string code;
  } cases[] = {
      {JSONValue{{"path", ""}}, "invalid_arguments"},
      {JSONValue{{"path", "media/notes.txt"}}, "file_error"},
      {JSONValue{{"path", (media / "missing.mov").string()}}, "file_error"},
      {JSONValue{{"path", (media / "notes.txt").string()}}, "invalid_media"},
      {JSONValue{{"path", media.string()}}, "invalid_media"},
  };
  int64_t revision = store->revision();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    EXPECT_EQ(failureOf([&] { call(c.arguments); }), c.code);
  }
  EXPECT_EQ(store->revision(), revision);
  EXPECT_TRUE(store->read().assets.empty());
}

// A relative path is the file of that name in the server's current folder,
// as an agent started in the film's neighbourhood names it.
TEST_F(ImportToolTest, ARelativePathIsReadFromTheCurrentFolder) {
  fs::path clip = plain();
  // The current folder belongs to the whole process, so the destructor puts it back on every way
  // out of the test. The member before is set ahead of the constructor's body, and so holds the
  // old folder.
  struct Here {
    fs::path before = fs::current_path();
    explicit Here(const fs::path& to) { fs::current_path(to); }
    ~Here() { fs::current_path(before); }
  } here(folder.path());
  // The detour through .. shows that the path is resolved before it is kept: the asset must carry
  // the canonical absolute path.
  JSONValue answer = call(JSONValue{{"path", "media/../media/plain.mov"}});
  EXPECT_EQ(answer["asset"]["path"], fs::canonical(clip).string());
  std::ofstream(media / "notes.txt") << "not a film\n";
  // The same relative path gave file_error in the test above. From this folder the file is found,
  // and is refused for what it holds.
  EXPECT_EQ(failureOf([&] { call(JSONValue{{"path", "media/notes.txt"}}); }), "invalid_media");
}

// What ffprobe reads of a file's first picture stream: its frames counted,
// each packet's duration in order of time, its length and its rates.
struct PictureReading {
  int64_t frames = 0;
  std::vector<double> durations;
  double seconds = 0;
  // Kept as ffprobe's own text, such as 24000/1001, so two rates are compared without rounding.
  std::string averageRate;
};

// Reads packets and takes each one as a frame, which needs no decoding of the picture.
PictureReading readPicture(const fs::path& file) {
  auto run = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
       "packet=pts_time,duration_time:stream=duration,avg_frame_rate", "-of", "json", file.string()},
      "");
  EXPECT_EQ(run.status, 0) << run.err;
  JSONValue read = json::parse(run.out);
  PictureReading out;
  std::vector<std::pair<double, double>> packets;
  // ffprobe's JSON gives times as strings, hence stod. A packet without a duration counts as 0,
  // which the test below reports for a source because it wants each of those durations above 0.
  for (const JSONValue& p : read["packets"])
    packets.emplace_back(std::stod(p["pts_time"].get<std::string>()),
                         p.contains("duration_time") ? std::stod(p["duration_time"].get<std::string>()) : 0.0);
  // Packets come in decoding order, which differs from showing order where there are B-frames.
  // Pairs sort by their first member, the time, so frame i of the source lines up with frame i of
  // the copy.
  std::sort(packets.begin(), packets.end());
  for (const auto& p : packets) out.durations.push_back(p.second);
  out.frames = int64_t(packets.size());
  const JSONValue& stream = read["streams"][0];
  out.seconds = std::stod(stream["duration"].get<std::string>());
  out.averageRate = stream["avg_frame_rate"].get<std::string>();
  return out;
}

// An HDR take comes in as an SDR copy of as many frames, each as long as its
// source's, so the copy reads the take's rate and an empty film takes its cut
// rate from it.
TEST_F(ImportToolTest, AnHdrTakesCopyKeepsEveryFramesTimeAndTheTakesRate) {
  // Whole and fractional rates, each under HLG or PQ (smpte2084), with lengths of 1 to 3 seconds.
  // The last column is the exact rate the cut must take: 24000/1001 may not come back as 24.
  const struct {
    const char* rate;
    double seconds;
    const char* transfer;
    FrameRate cut;
  } takes[] = {
      {"24000/1001", 1, "arib-std-b67", FrameRate(24000, 1001)},
      {"24", 3, "smpte2084", FrameRate(24, 1)},
      {"25", 1, "arib-std-b67", FrameRate(25, 1)},
      {"25", 3, "smpte2084", FrameRate(25, 1)},
      {"30000/1001", 1, "smpte2084", FrameRate(30000, 1001)},
      {"30000/1001", 3, "arib-std-b67", FrameRate(30000, 1001)},
      {"50", 1, "smpte2084", FrameRate(50, 1)},
      {"60000/1001", 1, "arib-std-b67", FrameRate(60000, 1001)},
      {"60000/1001", 2, "smpte2084", FrameRate(60000, 1001)},
  };
  int n = 0;
  for (const auto& take : takes) {
    // The number keeps the names apart, since the transfer repeats: the first and third takes are
    // both arib-std-b67 and would otherwise share a source file and a film.
    const std::string name = fmt::format("take{}-{}", ++n, take.transfer);
    SCOPED_TRACE(fmt::format("{} at {} for {} s", take.transfer, take.rate, take.seconds));
    fs::create_directories(media);
    const fs::path source = media / (name + ".mov");
    auto made = subprocess::runProgram({"ffmpeg",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        fmt::format("testsrc=size=128x72:rate={}:duration={}", take.rate, take.seconds),
                                        "-c:v",
                                        "libx265",
                                        "-preset",
                                        "ultrafast",
                                        "-x265-params",
                                        "log-level=error",
                                        "-pix_fmt",
                                        "yuv420p10le",
                                        "-color_primaries",
                                        "bt2020",
                                        "-color_trc",
                                        take.transfer,
                                        "-colorspace",
                                        "bt2020nc",
                                        "-tag:v",
                                        "hvc1",
                                        source.string()},
                                       "");
    ASSERT_EQ(made.status, 0) << made.err;

    // Into a film of its own with nothing in it yet.
    const fs::path emptyFilm = folder / (name + ".korvessan");
    std::shared_ptr<ProjectStore> filmStore = ProjectStore::create(emptyFilm, name);
    std::shared_ptr<ToolRuntime> filmRuntime = ToolRuntime::make(filmStore);
    JSONValue asset =
        filmRuntime->invoke("korvessan_import", JSONValue{{"path", source.string()}, {"append", true}}).value["asset"];
    // Lets jobs still running in this runtime end before the files are measured.
    filmRuntime->waitForJobs(std::chrono::seconds(60));
    ASSERT_EQ(asset["sdrCopyOf"], source.string());
    const fs::path copy = asset["path"].get<std::string>();

    const PictureReading was = readPicture(source), is = readPicture(copy);
    EXPECT_EQ(is.frames, was.frames);
    // ASSERT, because the loop below indexes both lists by the length of the source's.
    ASSERT_EQ(is.durations.size(), was.durations.size());
    for (size_t i = 0; i < was.durations.size(); ++i) {
      SCOPED_TRACE(fmt::format("frame {}", i));
      EXPECT_GT(was.durations[i], 0);
      // ffprobe prints times to six decimals, so a frame at 60000/1001 reads as 0.016683. The
      // tolerance allows for that last digit and no real drift.
      EXPECT_NEAR(is.durations[i], was.durations[i], 1e-6);
    }
    EXPECT_NEAR(is.seconds, was.seconds, 1e-6);
    EXPECT_EQ(is.averageRate, was.averageRate);
    // No frameRate was passed with the import, so the cut's rate has to come from the footage.
    EXPECT_EQ(filmStore->read().sequences.front().frameRate, take.cut);
    // TearDown looks after the fixture's own runtime only, so this one is stopped and waited for
    // here.
    filmRuntime->cancelAll();
    filmRuntime->waitForJobs(std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace korvessan::testing
