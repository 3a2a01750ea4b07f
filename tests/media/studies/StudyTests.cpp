/*
 * Runs whole video studies on clips made for the run and checks both the returned value and the
 * files left in the study folder. Each test makes or picks a clip in its own temporary folder and
 * calls study. What comes back is then compared with study.json as read again, with study.md and
 * with the transcript and sheet beside them. A recorder passed in as the progress callback
 * collects the fractions, which are judged once the study has returned. The last test covers the
 * inputs that end a study early or leave parts of it empty.
 */
#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/studies/StudyFixtures.hpp"
#include "media/studies/VideoStudying.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;
namespace VS = VideoStudying;

// A file that can't be opened gives an empty string rather than an error, so a missing file shows
// up as a failed comparison.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records progress for one study. The callback holds a pointer to this object, so the object must
// outlive the study. Reports are added under the lock, but expectPoints reads them without it and
// must be called only after study has returned.
struct Told {
  std::mutex lock;
  std::vector<std::pair<std::string, double>> reports;
  VS::Progress progress() {
    return [this](const std::string& step, double f) {
      std::lock_guard guard(lock);
      reports.push_back({step, f});
    };
  }
  // Every expected fraction told, in order, and the fractions never falling.
  void expectPoints(const std::vector<double>& points) {
    // Walks the reports once and moves to the next point only when the current one is met. Reports
    // between two points are allowed, but a point met out of order counts as missing.
    size_t next = 0;
    double last = 0;
    for (const auto& [step, f] : reports) {
      // The tiny slack lets rounding in the sums pass without hiding a real step back.
      EXPECT_GE(f, last - 1e-12) << step;
      last = f;
      if (next < points.size() && std::abs(f - points[next]) <= 0.0001) ++next;
    }
    // On failure this names the first point that was not met; the ones after it were never looked
    // for.
    EXPECT_EQ(next, points.size()) << "missing the fraction " << (next < points.size() ? points[next] : 0);
    // front and back on an empty vector are undefined, so an empty record must stop the checks
    // here.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().first, "Listening");
    EXPECT_EQ(reports.back().first, "Looking at the picture");
    EXPECT_EQ(reports.back().second, 1);
  }
};

TEST(Study, TheReferenceWithItsWordsGiven) {
  TestFolder folder;
  const fs::path video = madeReference(folder.path());
  const fs::path into = folder / "Editor" / "References" / "ref-1";
  Told told;
  const VideoStudy study = VS::study(video, into, folder / "Cache", std::nullopt, "A channel", "https://example.com/v",
                                     std::vector<std::string>{}, referenceWords(), told.progress());
  // The fractions differ from those of the transcribing test below, because giving the words
  // changes how the work is shared out. Changing that share means changing both lists.
  told.expectPoints({0, 0.0533, 0.0889, 0.3667, 0.7444, 0.8111, 0.9622, 1});

  std::optional<VideoStudy> stored = VideoStudy::read(into);
  ASSERT_TRUE(stored);
  // Compares the whole study, so a field that is lost or rounded when written fails here even if
  // no line below names it.
  EXPECT_EQ(*stored, study);
  EXPECT_EQ(stored->title, "Reference clip");
  EXPECT_EQ(stored->by, "A channel");
  EXPECT_EQ(stored->link, "https://example.com/v");
  EXPECT_FALSE(stored->musicCredits);
  EXPECT_NEAR(stored->seconds, 12, 0.05);
  EXPECT_EQ(stored->width, 1280);
  EXPECT_EQ(stored->height, 720);
  ASSERT_EQ(stored->shots.size(), 2u);
  ASSERT_TRUE(stored->pace.firstCut);
  EXPECT_NEAR(*stored->pace.firstCut, 6.0, 0.1);
  // The clip's 12 seconds lie within one minute and hold one cut, hence a single entry of 1.
  EXPECT_EQ(stored->pace.cutsByMinute, (std::vector<int64_t>{1}));
  EXPECT_EQ(stored->shots[0].start, 0);
  // The cut and the second shot must be the very same number, not merely close, as both describe
  // one boundary.
  EXPECT_EQ(stored->shots[1].start, *stored->pace.firstCut);
  ASSERT_TRUE(stored->onScreen);
  EXPECT_GE(stored->onScreen->captions, 0.5);
  ASSERT_TRUE(stored->onScreen->captionHeight);
  EXPECT_GT(*stored->onScreen->captionHeight, 0.7);
  ASSERT_TRUE(stored->words);
  EXPECT_EQ(stored->words->count, int64_t(referenceWords().size()));
  ASSERT_TRUE(stored->sound);  // the speech was heard and measured
  EXPECT_TRUE(stored->sound->loudness);
  EXPECT_EQ(stored->picture.noFace, 1);
  EXPECT_EQ(contents(into / "study.md"), stored->markdown());

  // The editor's material beside it: the transcript of the given words and one sheet.
  EXPECT_NE(contents(into / "transcript.txt").find("hello there friends"), std::string::npos);
  JSONValue sheet = ffprobe(into / "sheet-1.jpg");
  // Six frames, one for every two seconds of the 12, stand in one row: 6 × 320 = 1920 wide, and
  // 320 × 720 / 1280 = 180 high.
  EXPECT_EQ(sheet["streams"][0]["width"].get<int64_t>(), 1920);
  EXPECT_EQ(sheet["streams"][0]["height"].get<int64_t>(), 180);
  EXPECT_TRUE(fs::exists(folder / "Cache" / "Thumbnails"));

  // A second study of the same folder replaces both files.
  const VideoStudy again = VS::study(video, into, folder / "Cache", "Second look", std::nullopt, std::nullopt,
                                     std::vector<std::string>{"“Song” by Band"}, std::vector<TranscriptWord>{});
  EXPECT_EQ(VideoStudy::read(into)->title, "Second look");
  EXPECT_EQ(VideoStudy::read(into)->musicCredits, (std::vector<std::string>{"“Song” by Band"}));
  // An empty list still counts as words given, so nothing is transcribed, and the study then has
  // no word measures.
  EXPECT_FALSE(again.words);
  EXPECT_EQ(contents(into / "study.md"), again.markdown());
  // Without words, the captions are told by how they give way to each other.
  ASSERT_TRUE(again.onScreen);
  EXPECT_GE(again.onScreen->captions, 0.5);
}

TEST(Study, TheReferenceTranscribedWhenNoWordsAreGiven) {
  TestFolder folder;
  const fs::path video = madeReference(folder.path());
  Told told;
  const VideoStudy study = VS::study(video, folder / "study", folder / "Cache", std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, told.progress());
  // With no words passed the study has to listen first, so the early fractions lie higher than in
  // the test above, for example 0.1607 against 0.0533.
  told.expectPoints({0, 0.1607, 0.2679, 0.4911, 0.7946, 0.8482, 0.9696, 1});
  EXPECT_EQ(study.shots.size(), 2u);
  EXPECT_TRUE(fs::exists(folder / "study" / "transcript.txt"));
  EXPECT_EQ(VideoStudy::read(folder / "study"), study);
}

TEST(Study, WhatEndsAStudyAndWhatDoesnt) {
  TestFolder folder;
  // Not a video: the inspection's failure, with the folder made.
  const fs::path text = folder / "notes.mp4";
  // The unnamed stream closes at the end of the statement, so the text is on disk before the study
  // opens it.
  std::ofstream(text) << "not a video at all";
  try {
    VS::study(text, folder / "bad", folder / "Cache");
    FAIL() << "a file that isn't a video can't be studied";
  } catch (const KorvessanError& e) {
    EXPECT_FALSE(e.code().empty());
  }
  EXPECT_TRUE(fs::is_directory(folder / "bad"));
  EXPECT_FALSE(fs::exists(folder / "bad" / "study.json"));

  // A silent picture: no words, no sound measures, one shot and no cut.
  const fs::path silent = folder / "silent.mp4";
  // Only a picture source is given to ffmpeg, so the movie has no sound track at all, which is not
  // the same as a silent one.
  ffmpeg({"-f", "lavfi", "-i", "color=c=teal:s=320x180:r=25:d=3", "-pix_fmt", "yuv420p", silent.string()});
  const VideoStudy quiet = VS::study(silent, folder / "quiet", folder / "Cache");
  EXPECT_FALSE(quiet.words);
  EXPECT_FALSE(quiet.sound);
  EXPECT_EQ(quiet.shots.size(), 1u);
  EXPECT_FALSE(quiet.pace.firstCut);
  // No title was passed, so the file's name without its extension serves.
  EXPECT_EQ(quiet.title, "silent");
  // The preparation always gets a list of words: here an empty transcript.
  EXPECT_EQ(contents(folder / "quiet" / "transcript.txt"), "\n");

  // Sound only: no size, no on-screen text.
  const VideoStudy heard = VS::study(fixture("sound.wav"), folder / "heard", folder / "Cache", std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, std::vector<TranscriptWord>{});
  // The three are joined with or, so a single one being set is enough to fail.
  EXPECT_FALSE(heard.width || heard.height || heard.onScreen);
  ASSERT_TRUE(heard.sound);

  std::stop_source stop;
  // Stopping before the call makes the outcome certain, with no race against the speed of the
  // work.
  stop.request_stop();
  try {
    VS::study(silent, folder / "stopped", folder / "Cache", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
              std::vector<TranscriptWord>{}, {}, stop.get_token());
    FAIL() << "a stopped study ends";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  EXPECT_FALSE(fs::exists(folder / "stopped" / "study.json"));
}

}  // namespace
}  // namespace korvessan
