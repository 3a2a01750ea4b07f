// The film model studying its brief's reference videos and making a style
// from videos: real films in temp folders, ffmpeg-made videos, and a
// stand-in yt-dlp as the program's own copy.
#include "app/AppTestSupport.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/ReferenceVideo.hpp"
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/styles/VideoStudy.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/studies/VideoDownloader.hpp"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <sys/stat.h>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that can't be opened gives an empty string and no error.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names are sorted because a directory iterator promises no order. A folder that doesn't exist
// gives an empty list, so a check for "empty" also passes when the folder itself is gone.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Two seconds of moving test picture, no sound.
void makeVideo(const fs::path& to) {
  // The fatal check at the end leaves only this function. A test whose video couldn't be made is
  // marked as failed but runs on.
  fs::create_directories(to.parent_path());
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=160x90:r=25:d=2",
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", to.string()};
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

// Each test gets a real film, with the home, tools and styles folders all inside the temp places.
// The release setting points at the loopback address, so looking for a downloader release doesn't
// leave this machine. The environment is set by members, which exist before SetUp makes the film
// model that reads it.
class FilmStylesTest : public FilmFixture {
protected:
  AppPlaces places;
  ScopedEnv home{"HOME", (places.root / "home").string()};
  ScopedEnv tools{"KORVESSAN_TOOLS_DIR", (places.root / "tools").string()};
  ScopedEnv release{"KORVESSAN_YTDLP_RELEASE", "https://127.0.0.1:1/"};
  ScopedEnv styles{"KORVESSAN_STYLES_PATH", (places.root / "Styles").string()};
  std::unique_ptr<FilmModel> film;
  std::vector<std::optional<std::string>> lines;  // every change of the learning line

  void SetUp() override {
    FilmFixture::SetUp();
    // Never the real downloader: a study that shouldn't start finds this one.
    standInDownloader(false);
    store->brief().saveBrief(Brief{}, places.root / "Styles");
    film = std::make_unique<FilmModel>(fs::path(folder()));
    // Connected before any test starts work, so the list also holds the first line. The signal
    // carries no value here; each one is read back from the layers, and the empty value at the end
    // of a run is recorded as well.
    QObject::connect(&film->layers(), &FilmLayers::learningChanged,
                     [this] { lines.push_back(film->layers().learning()); });
  }
  // Studies run in the background and report to the film model. Waiting until no reference is
  // being studied and the learning line is empty keeps that work from outliving the model and the
  // folders.
  void TearDown() override {
    spinUntil([&] { return film->layers().studyingReferences().empty() && !film->layers().learning(); });
  }

  // The stand-in yt-dlp copies "source.mp4" beside itself (failing while there is none) to the template's
  // file, noting each link; a link holding "fail" fails as yt-dlp does.
  fs::path standInDownloader(bool withVideo = true) {
    // The path lies in the tools folder set above, so the script is found as the program's own
    // copy.
    const fs::path tool = VideoDownloader::tool();
    fs::create_directories(tool.parent_path());
    // The script takes the argument after "-o" as the output template and the last argument as the
    // link. It writes the link down before it looks for "fail", so "links" also lists the fetches
    // that failed. The "%(ext)s" in the template becomes "mp4", which gives the file its final
    // name.
    std::ofstream(tool) << R"sh(#!/bin/sh
here=$(dirname "$0")
out=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then out="$argument"; fi
  previous="$argument"
  last="$argument"
done
printf '%s\n' "$last" >> "$here/links"
case "$last" in
  *fail*) echo "ERROR: [vimeo] 2: Video unavailable" >&2; exit 1 ;;
esac
cp "$here/source.mp4" "$(printf '%s' "$out" | sed -e 's/%(ext)s/mp4/')"
)sh";
    ::chmod(tool.c_str(), 0755);
    VideoDownloader::touch();
    if (withVideo) makeVideo(tool.parent_path() / "source.mp4");
    // The folder of the tool, where the tests find the "links" file.
    return tool.parent_path();
  }
  fs::path learn() const { return fs::absolute(fs::path(folder())) / "Editor" / "Learn"; }
  // True once the learning line is empty, which is how a run ends whether it succeeded or failed.
  bool settled() {
    return spinUntil([&] { return !film->layers().learning(); });
  }
};

TEST_F(FilmStylesTest, ReferencesThatAreNotStudied) {
  const fs::path references = fs::path(folder()) / "Editor" / "References";
  fs::create_directories(references / "done");
  // A study.json in the reference's folder is enough for it to count as studied.
  std::ofstream(references / "done" / "study.json") << VideoStudy{}.encoded();
  struct Case {
    const char* name;
    BriefReference reference;
  };
  // The id becomes a folder name under References, so one that isn't a single plain name must be
  // refused: "../.." climbs out, "." is References itself and "a/b" goes a level deeper. The id
  // with a NUL is built with its length of 3, because the plain literal would end after the "a".
  // All the bad ids come with a link that would otherwise be accepted, so only the id can be the
  // reason.
  const Case cases[] = {
      {"a site outside the known ones", {"r1", "Clip", "", "https://example.com/clip.mp4"}},
      {"no path", {"r2", "Clip", "", std::nullopt}},
      {"a still", {"r3", "Still", "", "/refs/still.png"}},
      {"an id leading out of the film", {"../..", "Clip", "", "https://vimeo.com/1"}},
      {"an id that is the folder itself", {".", "Clip", "", "https://vimeo.com/1"}},
      {"an empty id", {"", "Clip", "", "https://vimeo.com/1"}},
      {"an id with a slash", {"a/b", "Clip", "", "https://vimeo.com/1"}},
      {"an id with a NUL", {std::string("a\0b", 3), "Clip", "", "https://vimeo.com/1"}},
      {"studied already", {"done", "Clip", "", "https://vimeo.com/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    film->styles().studyReference(c.reference);
    // Checked without waiting: an accepted study is listed before studyReference returns. A
    // refusal is also silent and leaves no problem behind.
    EXPECT_TRUE(film->layers().studyingReferences().empty());
    EXPECT_TRUE(film->layers().referenceProblems().empty());
  }
  // Refused references must not leave folders either; only the one made above is there.
  EXPECT_EQ(namesIn(references), std::vector<std::string>{"done"});
  EXPECT_FALSE(fs::exists(VideoDownloader::tool().parent_path() / "links")) << "nothing was downloaded";

  // A model made without a folder has no film to study for.
  FilmModel preview;
  preview.styles().studyReference({"r4", "Clip", "", "https://vimeo.com/1"});
  EXPECT_TRUE(preview.layers().studyingReferences().empty());
}

TEST_F(FilmStylesTest, AFileReferenceIsStudiedOnceAndItsLinkGoes) {
  const fs::path take = fs::path(temp / "Shoot") / "harbour wide.mp4";
  makeVideo(take);
  const BriefReference reference{"ref-1", "Harbour", "the light", take.string()};
  film->styles().studyReference(reference);
  film->styles().studyReference(reference);  // a second ask while it runs starts nothing
  // The id is listed as soon as the call returns, before the background work is done, and the
  // second ask added nothing.
  EXPECT_EQ(film->layers().studyingReferences(), std::set<std::string>{"ref-1"});
  ASSERT_TRUE(spinUntil([&] { return film->layers().studyingReferences().empty(); }));
  EXPECT_TRUE(film->layers().referenceProblems().empty());

  const fs::path studied = fs::path(folder()) / "Editor" / "References" / "ref-1";
  const JSONValue study = json::parse(readText(studied / "study.json"));
  EXPECT_EQ(study["title"], "Harbour");
  // The study keeps just the file's name, not the folder it came from.
  EXPECT_EQ(study["link"], "harbour wide.mp4");
  EXPECT_TRUE(fs::exists(studied / "study.md"));
  // While it is studied the video stands in this folder under a name starting with "video."; that
  // entry has to go, and the file it led to has to stay.
  for (const std::string& name : namesIn(studied)) EXPECT_FALSE(name.starts_with("video.")) << name;
  EXPECT_TRUE(fs::exists(take)) << "the director's file stays where it was";

  // The finished study.json now stops the third ask, so nothing is listed even right after the
  // call.
  film->styles().studyReference(reference);
  EXPECT_TRUE(film->layers().studyingReferences().empty()) << "studied once";
}

// The quit waits for the shared pool; a study of a long reference running
// there must end when the quit asks, not after minutes of frames. In a
// process of its own: the quit's stop is the whole process's, once.
TEST_F(FilmStylesTest, AStudyStillGoingEndsWhenTheQuitAsksAndWritesNothing) {
  // In this style the child process starts the test program again and runs this test from its
  // beginning, and isn't forked from a process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in the child, which reports through its exit code: 3 when the video couldn't be made, 2
  // when the study was still running after the wait, 4 when it wrote its result, and 0 when it
  // stopped and wrote nothing.
  auto quitWhileStudying = [&] {
    const fs::path take = fs::path(temp / "Shoot") / "long.mp4";
    fs::create_directories(take.parent_path());
    ChildLaunch how;
    how.program = "ffmpeg";
    // 1800 seconds at 25 frames a second is 45,000 frames, so the study can't be done in the two
    // seconds before it is told to stop.
    how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc2=s=320x180:r=25:d=1800",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
    if (ChildProcesses::run(how).termination.status != 0) std::_Exit(3);
    film->styles().studyReference({"ref-long", "Long", "", take.string()});
    // Gives the study time to get going, so that the stop meets running work and not a task still
    // waiting in the pool.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stopBackgroundWork();
    // Minutes of work left: a study that didn't stop is still running after this.
    if (!QThreadPool::globalInstance()->waitForDone(90000)) std::_Exit(2);
    const bool written = fs::exists(fs::path(folder()) / "Editor" / "References" / "ref-long" / "study.json");
    // Leaves at once without running destructors, so the fixture isn't torn down in the child and
    // the code tells only about the study.
    std::_Exit(written ? 4 : 0);
  };
  // The empty pattern matches whatever the child prints; only the exit code counts.
  EXPECT_EXIT(quitWhileStudying(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FilmStylesTest, AFailedStudyIsRecordedAndTryingAgainClearsItAtOnce) {
  // No file is ever made at this path, so the study starts and then fails in the background.
  const BriefReference reference{"ref-2", "Gone", "", temp / "gone.mov"};
  film->styles().studyReference(reference);
  ASSERT_TRUE(spinUntil([&] { return film->layers().studyingReferences().empty(); }));
  // Fatal, because the next line reads the entry with at(), which throws when there is none.
  ASSERT_EQ(film->layers().referenceProblems().count("ref-2"), 1u);
  EXPECT_FALSE(film->layers().referenceProblems().at("ref-2").empty());
  EXPECT_TRUE(namesIn(fs::path(folder()) / "Editor" / "References" / "ref-2").empty()) << "the dead link went";

  film->styles().studyReference(reference);
  // Checked before any waiting: the old problem must go when the new try starts, not when it ends.
  // The same problem is back once the second try has failed.
  EXPECT_EQ(film->layers().referenceProblems().count("ref-2"), 0u);
  ASSERT_TRUE(spinUntil([&] { return film->layers().studyingReferences().empty(); }));
  EXPECT_EQ(film->layers().referenceProblems().count("ref-2"), 1u) << "failed again";
}

TEST_F(FilmStylesTest, ThreeLinksWhoseSecondFailsEndTheRunThere) {
  // With a source video in place the first link downloads, so the failure comes from the second
  // link alone.
  const fs::path downloader = standInDownloader();
  // The first link has spaces around it, and the downloader's list below shows it without them.
  film->styles().makeStyle({StyleVideo::ofLink(" https://vimeo.com/1 "), StyleVideo::ofLink("https://vimeo.com/fail"),
                            StyleVideo::ofLink("https://vimeo.com/3")},
                           "");
  // The toast is there as soon as makeStyle returns, long before the run has ended.
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Getting the videos ready");
  EXPECT_EQ(film->layers().toast()->detail,
            "Korvessan is fetching them and studying each one on this computer. The "
            "editor starts when they’re ready.");
  EXPECT_TRUE(film->layers().toast()->editor);
  EXPECT_FALSE(film->layers().toast()->glass);
  ASSERT_TRUE(settled());
  // The second video gets a downloading line but no studying line, and the third gets neither. The
  // empty value at the end shows that a failed run clears the line too.
  EXPECT_EQ(lines, (std::vector<std::optional<std::string>>{"Getting the videos ready", "Downloading video 1 of 3",
                                                            "Studying video 1 of 3", "Downloading video 2 of 3",
                                                            std::nullopt}));
  // The failed link is listed because the script notes a link before it fails.
  EXPECT_EQ(readText(downloader / "links"), "https://vimeo.com/1\nhttps://vimeo.com/fail\n")
      << "the third never fetched";
  // The first video had already been studied; its folder goes as well, so a run that fails leaves
  // nothing half done.
  EXPECT_TRUE(namesIn(learn()).empty()) << "the run's folders are gone";
  ASSERT_TRUE(film->error());
  EXPECT_TRUE(film->error()->starts_with("The video didn’t download (")) << *film->error();
  EXPECT_TRUE(film->runs().runs().empty()) << "no job queued";
}

TEST_F(FilmStylesTest, OneFileVideoWithoutAnEditorLeavesItsStudyAndSaysWhere) {
  const fs::path video = places.root / "Videos" / "Their best one.mp4";
  makeVideo(video);
  // Runs in the seconds just gone and to come hold their folders: this run
  // takes a later one.
  std::set<std::string> taken;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // If the clock reads 12:00:00, the folders for :00, :01 and :02 are taken and a run starting
  // then must use :03 or later. Covering three seconds allows for the time between this loop and
  // the start of the run.
  for (int i = 0; i < 3; ++i) {
    std::time_t t = now + i;
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char stamp[32];
    // The same form as the run's own folder names: UTC, with hyphens between hours, minutes and
    // seconds. If the two forms drifted apart, the folders made here would block nothing.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%SZ", &utc);
    taken.insert(std::string(stamp) + "-1");
    fs::create_directories(learn() / (std::string(stamp) + "-1"));
  }
  // A single video has its own wording, without "1 of 1", in both the toast and the lines.
  film->styles().makeStyle({StyleVideo::ofFile(video)}, "");
  EXPECT_EQ(film->layers().toast()->detail,
            "Korvessan is fetching it and studying it on this computer. The editor starts when it’s ready.");
  ASSERT_TRUE(settled());
  EXPECT_EQ(lines,
            (std::vector<std::optional<std::string>>{"Getting the video ready", "Studying the video", std::nullopt}));
  // Leaves out the folders made above, so just the run's own folder remains.
  std::vector<std::string> made;
  for (const std::string& name : namesIn(learn()))
    if (!taken.count(name)) made.push_back(name);
  ASSERT_EQ(made.size(), 1u);
  const fs::path run = learn() / made[0];
  // The number is added even when there is only one video.
  EXPECT_TRUE(made[0].ends_with("Z-1")) << made[0];
  EXPECT_EQ(made[0].find(':'), std::string::npos);
  const JSONValue study = json::parse(readText(run / "study.json"));
  // The title is the file's name without its extension, while the link keeps it.
  EXPECT_EQ(study["title"], "Their best one");
  EXPECT_EQ(study["link"], "Their best one.mp4");
  // The video is linked and not copied. Unlike a reference's link, this one stays after the study.
  EXPECT_TRUE(fs::is_symlink(run / "video.mp4")) << "the video stays for the editor";
  // The run did its part, and the error line is used to say where the study lies, since no editor
  // is started here.
  EXPECT_EQ(film->error(),
            "Korvessan doesn’t start the editor here. Ask your own session to make a style from the "
            "studies in " +
                run.string() + " (the make-style skill).");
}

TEST_F(FilmStylesTest, TwoVideosWithoutAnEditorNameBothFolders) {
  const fs::path one = places.root / "Videos" / "one.mov";
  const fs::path two = places.root / "Videos" / "two.mp4";
  makeVideo(one);
  makeVideo(two);
  // Two local files need no download, so the lines go straight from getting ready to studying.
  film->styles().makeStyle({StyleVideo::ofFile(one), StyleVideo::ofFile(two)}, "  ");
  ASSERT_TRUE(settled());
  EXPECT_EQ(lines, (std::vector<std::optional<std::string>>{"Getting the videos ready", "Studying video 1 of 2",
                                                            "Studying video 2 of 2", std::nullopt}));
  const std::vector<std::string> made = namesIn(learn());
  ASSERT_EQ(made.size(), 2u);
  // The list is sorted, so with one stamp for both folders the numbers at the end decide the
  // order.
  EXPECT_TRUE(made[0].ends_with("-1"));
  EXPECT_TRUE(made[1].ends_with("-2"));
  // Cutting the last two characters, "-1" and "-2", leaves the stamps to compare. Had each video
  // taken its own time, the folders of one run couldn't be told from those of the next.
  EXPECT_EQ(made[0].substr(0, made[0].size() - 2), made[1].substr(0, made[1].size() - 2)) << "one stamp a run";
  EXPECT_EQ(film->error(),
            "Korvessan doesn’t start the editor here. Ask your own session to make a style from the "
            "studies in " +
                (learn() / made[0]).string() + ", " + (learn() / made[1]).string() + " (the make-style skill).");
}

TEST_F(FilmStylesTest, SavingTheBriefClearsTheStudiesOfReferencesItNoLongerHolds) {
  const fs::path references = fs::path(folder()) / "Editor" / "References";
  // Both references have a finished study, so the only difference between them is whether the
  // saved brief still names them.
  for (const char* id : {"kept", "dropped"}) {
    fs::create_directories(references / id);
    std::ofstream(references / id / "study.json") << VideoStudy{}.encoded();
  }
  Brief brief = film->brief();
  brief.logline = "A ferry leaves at dawn.";
  brief.references = {BriefReference{"kept", "Kept", "", "https://vimeo.com/1"}};
  film->director().saveBrief(brief, false);
  // The whole folder of the dropped reference goes, not just its study.json, and the kept one
  // isn't touched.
  EXPECT_EQ(namesIn(references), std::vector<std::string>{"kept"});
  // Read from the database to show that the saved brief holds the kept reference. The cast gives
  // json_extract the payload as text, and the line break in the expected value is the shell's own.
  EXPECT_EQ(sqliteShell(databasePath(),
                        "SELECT json_extract(CAST(payload AS TEXT), '$.references[0].id') FROM directing WHERE key = "
                        "'brief';"),
            "kept\n");
}

TEST_F(FilmStylesTest, NothingForNoVideosOrAPreview) {
  film->styles().makeStyle({}, "");
  // Checked right away, because a run that starts sets its line and its toast before makeStyle
  // returns.
  EXPECT_FALSE(film->layers().learning());
  EXPECT_FALSE(film->layers().toast());
  FilmModel preview;
  preview.styles().makeStyle({StyleVideo::ofLink("https://vimeo.com/1")}, "");
  EXPECT_FALSE(preview.layers().learning());
  EXPECT_FALSE(preview.layers().toast());
  // Neither call may leave an empty Learn folder in the film.
  EXPECT_FALSE(fs::exists(learn()));
}

}  // namespace
}  // namespace korvessan
