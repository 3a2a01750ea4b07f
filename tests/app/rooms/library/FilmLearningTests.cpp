// Learning a technique on a real film in a temp folder: an ffmpeg-made video
// with espeak-ng speech, read into its own learn folder, and the requests
// that fail leaving nothing of theirs or of anyone else's behind.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/library/FilmLearning.hpp"
#include "app/rooms/library/LearnTechnique.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <set>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// A folder that can't be opened gives an empty list instead of throwing, thanks to the error code.
// Sorting is needed because directory order is unspecified.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The assertion returns from this helper only: a program that fails marks the test as failed, but
// the caller carries on with its next step.
void run(const std::string& program, std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = program;
  how.arguments = std::move(arguments);
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << program << ": " << made.errors;
}

// Three seconds of test picture with a spoken sentence under it.
void makeTalkingVideo(const fs::path& to) {
  fs::create_directories(to.parent_path());
  const fs::path speech = to.parent_path() / "speech.wav";
  run("espeak-ng", {"-w", speech.string(), "Cut on the flash, then let the squares flip."});
  // With -shortest the file ends with whichever stream runs out first, so a sentence under three
  // seconds also shortens the picture.
  run("ffmpeg",
      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=160x90:r=25:d=3", "-i", speech.string(), "-shortest",
       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", to.string()});
}

// Gives each test a film in a folder on disk and a home inside the temp folder, and records the
// status lines a request goes through. Tests start a request, wait with settled(), then look at
// the recorded lines, the error and the learn folder.
class FilmLearningTest : public FilmFixture {
protected:
  // Declared before home, whose initializer reads places.root; members are initialized in
  // declaration order.
  AppPlaces places;
  ScopedEnv home{"HOME", (places.root / "home").string()};
  std::unique_ptr<FilmModel> film;
  // The value of learning() at each change signal: the first entry is the opening status, and an
  // empty one means the request has ended.
  std::vector<std::optional<std::string>> lines;

  void SetUp() override {
    FilmFixture::SetUp();
    film = std::make_unique<FilmModel>(fs::path(folder()));
    // Connected before a test can start a request, otherwise the opening status would be missed.
    QObject::connect(&film->layers(), &FilmLayers::learningChanged,
                     [this] { lines.push_back(film->layers().learning()); });
  }
  void TearDown() override {
    // Waits for a request that is still running, so its work doesn't reach into the next test.
    spinUntil([&] { return !film->layers().learning(); });
  }
  fs::path learn() const { return fs::absolute(fs::path(folder())) / "Editor" / "Learn"; }
  // Call it only after a request has started. It relies on learning() being set before
  // learnTechnique returns; with nothing running it would be true at once.
  bool settled() {
    return spinUntil([&] { return !film->layers().learning(); });
  }
};

TEST_F(FilmLearningTest, AChosenFileIsLinkedReadAndLeftForTheDirectorsSession) {
  const fs::path video = places.root / "Tutorials" / "Grid flash tutorial.mp4";
  makeTalkingVideo(video);
  // Both a link and a file are given, and the file wins: the first status is reading, not
  // downloading.
  FilmLearning::learnTechnique(*film, "https://ignored.example/watch", video, "The grid flash it opens with.");
  EXPECT_EQ(film->layers().toast()->title, "Getting the video ready");
  EXPECT_EQ(film->layers().toast()->detail, "Reading its words and frames. The editor starts when it’s ready.");
  ASSERT_TRUE(settled());
  EXPECT_EQ(lines.front(), "Reading the video");
  EXPECT_EQ(lines.back(), std::nullopt);
  const std::vector<std::string> made = namesIn(learn());
  ASSERT_EQ(made.size(), 1u);
  // The folder is named after a UTC time with hyphens in place of colons, as in T03-04-05Z.
  EXPECT_TRUE(made[0].ends_with("Z")) << made[0];
  EXPECT_EQ(made[0].find(':'), std::string::npos);
  const fs::path folder = learn() / made[0];
  EXPECT_TRUE(fs::is_symlink(folder / "video.mp4"));
  // The video is linked by its original path, not copied into the learn folder.
  EXPECT_EQ(fs::read_symlink(folder / "video.mp4"), video);
  EXPECT_TRUE(fs::exists(folder / "transcript.txt"));
  EXPECT_TRUE(fs::exists(folder / "sheet-1.jpg"));
  // Even a successful read ends with a message in error(), which names the folder for the
  // director's own session. The assertion guards the dereference below.
  ASSERT_TRUE(film->error());
  EXPECT_EQ(*film->error(), "Korvessan doesn’t start the editor here. Ask your own session to learn the technique in " +
                                folder.string() + " (the learn-technique skill).");
}

TEST_F(FilmLearningTest, AFailedRequestRemovesItsOwnFolderAndNoOneElses) {
  // Requests of the seconds to come took their folders already.
  std::set<std::string> taken;
  const std::time_t now = std::time(nullptr);
  // Takes the names for now, now + 1 and now + 2, so a request that begins a second or two later
  // still meets a folder that isn't its own.
  for (int i = 0; i < 3; ++i) {
    const std::time_t t = now + i;
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char stamp[32];
    // Has to be the same pattern the request uses for its folder; with any other there would be no
    // clash and the test would prove nothing.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%SZ", &utc);
    taken.insert(stamp);
    fs::create_directories(learn() / stamp);
    std::ofstream(learn() / stamp / "video.mp4") << "another request's";
  }
  // With neither link nor file the request still takes the download path, and fails there without
  // needing the network.
  FilmLearning::learnTechnique(*film, "", std::nullopt, "Anything.");
  EXPECT_EQ(film->layers().toast()->detail, "Downloading it and reading its words. The editor starts when it’s ready.");
  ASSERT_TRUE(settled());
  EXPECT_EQ(lines.front(), "Downloading the video");
  EXPECT_EQ(film->error(), "That isn’t a link to a video.");
  const std::vector<std::string> left = namesIn(learn());
  // Equal sets mean that the failed request left no folder of its own and removed none of the
  // others; the loop below checks that their contents survived as well.
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), taken);
  for (const std::string& stamp : taken) EXPECT_TRUE(fs::exists(learn() / stamp / "video.mp4")) << stamp;
}

TEST_F(FilmLearningTest, APreviewFilmLearnsNothing) {
  FilmModel preview;
  // A film made without a folder is a preview. The link and request would otherwise be acceptable,
  // so the film alone is what stops it.
  FilmLearning::learnTechnique(preview, "https://vimeo.com/1", std::nullopt, "Anything.");
  EXPECT_FALSE(preview.layers().learning());
  EXPECT_FALSE(preview.layers().toast());
}

TEST(LearnTechniqueSheet, ReadyWithAWebLinkOrAFileAndARequest) {
  struct Case {
    const char* what;
    QString link;
    bool file;
    QString ask;
    bool ready;
  };
  const std::vector<Case> cases = {
      {"nothing yet", "", false, "", false},
      {"a link in capitals", "HTTPS://vimeo.com/1", false, "The flash.", true},
      {"a leading space", " https://vimeo.com/1", false, "The flash.", false},
      {"a blank request", "https://vimeo.com/1", false, "  \n\t ", false},
      {"a file and no link", "", true, "The flash.", true},
      {"not a web link", "ftp://host/a.mp4", false, "The flash.", false},
  };
  // The link's scheme is matched whatever its case, but a leading space is not forgiven, while a
  // request of nothing but white space counts as empty. A chosen file makes the link unnecessary.
  for (const Case& c : cases) EXPECT_EQ(LearnTechnique::ready(c.link, c.file, c.ask), c.ready) << c.what;
}

TEST_F(FilmLearningTest, TheSheetStartsWithTheTrimmedRequestAndCloses) {
  film->state().setSheet(ActiveSheet::learnTechnique);
  LearnTechnique sheet;
  sheet.setFilm(film.get());
  sheet.setProperty("link", "not a link");
  // The request has words once trimmed, so only the link keeps the sheet from being ready.
  sheet.setProperty("ask", "\n  The flash.  \n");
  sheet.learn();  // not ready: nothing starts, the sheet stays
  EXPECT_EQ(film->sheet(), ActiveSheet::learnTechnique);
  EXPECT_FALSE(film->layers().learning());
  // Begins with http, which is enough for the sheet to accept it, yet it is no real link. The
  // request therefore starts, closes the sheet and fails later with an error.
  sheet.setProperty("link", "http, then nothing");
  sheet.learn();
  EXPECT_FALSE(film->sheet());
  // Read before any waiting, so the status must already be set when learn() returns.
  EXPECT_EQ(film->layers().learning(), "Downloading the video");
  ASSERT_TRUE(settled());
  EXPECT_EQ(film->error(), "That isn’t a link to a video.");
}

}  // namespace
}  // namespace korvessan
