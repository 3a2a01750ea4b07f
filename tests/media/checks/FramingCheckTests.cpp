/*
 * Tests the framing check in two layers. The pure steps, choosing the moments to look at, telling
 * tall cuts and thinning repeated problems, run on made-up projects and compare plain numbers. The
 * whole check then runs on footage built with ffmpeg, compiled and read by the real engines, and
 * the tests compare the kind, time and wording of what it reports. The runs also look for the
 * working folder, which must be gone after a finished check and after a cancelled one.
 */
#include "media/checks/FramingCheck.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/vision/PictureFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvessan::FramingCheck {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The path leads to no file, so these assets suit the tests that work from times and sizes and
// can't be rendered. The 1000 seconds leave room for the longest shot used, 398.
MediaAsset footage(const std::string& id) {
  MediaAsset a;
  a.id = id;
  a.name = id;
  a.path = "/nowhere/" + id + ".mov";
  a.duration = MediaTime::fromSeconds(1000);
  a.video = {VideoStream(1, 64, 36, 24)};
  return a;
}

// The source range starts at zero whatever the place on the timeline, and clips without a layer
// argument go on layer 0.
Clip shot(const std::string& id, const std::string& asset, double start, double length, int64_t layer = 0) {
  return Clip(id, asset, id, ClipKind::video, layer, MediaTime::fromSeconds(start),
              MediaRange(MediaTime::zero, MediaTime::fromSeconds(length)), 1);
}

TEST(FramingCheckMoments, MiddlesEveryFourSecondsCaptionsAndTheCap) {
  MediaAsset take = footage("take");
  MediaAsset captions = footage("captions");
  // The graphic's name is what sets this asset apart from the other; its clips are then sampled as
  // captions.
  captions.graphic = "captions-en";
  // A shot is looked at in its middle, and one longer than 8 seconds also at 2, 6, 10 and so on
  // before its end. Captions start 0.5 in and step by 5 over 30 seconds but by 3 over 12. Times go
  // to the nearest quarter: the middles 0.55 and 0.55 both become 0.5 and are kept once. In the
  // last case 0.4 + 0.5 = 0.9 becomes 1, past the end at 0.99, and is dropped.
  const struct {
    std::string name;
    std::vector<Clip> clips;
    std::vector<double> expected;
  } cases[] = {
      {"a 10-s shot", {shot("a", "take", 0, 10)}, {2, 5, 6}},
      {"an 8-s shot", {shot("a", "take", 0, 8)}, {4}},
      {"captions over 30 s", {shot("c", "captions", 10, 30, 1)}, {10.5, 15.5, 20.5, 25.5, 30.5, 35.5}},
      {"captions over 12 s", {shot("c", "captions", 0, 12, 1)}, {0.5, 3.5, 6.5, 9.5}},
      {"quarter seconds, once", {shot("a", "take", 0, 1.1), shot("b", "take", 0.4, 0.3)}, {0.5}},
      {"a time rounded to the cut's end is dropped",
       {shot("a", "take", 0, 0.99), shot("c", "captions", 0.4, 0.59, 1)},
       {0.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project film = filmWith({take, captions});
    film.sequences[0].clips = c.clips;
    // Quarter seconds are exact as doubles, so plain equality is enough.
    EXPECT_EQ(moments(film, film.sequences[0]), c.expected);
  }
  // 100 candidates (a middle and 99 four-second steps) give 72, the first kept.
  Project film = filmWith({take});
  // The steps run from 2 to 394, since 398 is the cut's end, and the middle is at 199.
  film.sequences[0].clips = {shot("a", "take", 0, 398)};
  const std::vector<double> m = moments(film, film.sequences[0]);
  ASSERT_EQ(m.size(), 72u);
  EXPECT_EQ(m.front(), 2);
  EXPECT_TRUE(std::is_sorted(m.begin(), m.end()));
}

// The limit lies between 1130 / 1080 = 1.046, not tall, and 1135 / 1080 = 1.051, tall. A nearly
// square cut therefore doesn't count as tall.
TEST(FramingCheckMoments, TallCuts) {
  const struct {
    int64_t w, h;
    bool tall;
  } cases[] = {{1080, 1920, true}, {1080, 1080, false}, {1080, 1130, false}, {1080, 1135, true}, {1920, 1080, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Sequence s;
    s.width = c.w;
    s.height = c.h;
    EXPECT_EQ(isTall(s), c.tall);
  }
}

TEST(FramingCheckThinning, RepeatsOfAKindGo) {
  auto text = [](double at) { return Problem{"wordsOverFace", at, "", std::nullopt}; };
  auto cut = [](double at, const std::string& clip) { return Problem{"faceCut", at, "", clip}; };
  auto ats = [](const std::vector<Problem>& ps) {
    std::vector<double> out;
    for (const Problem& p : ps) out.push_back(p.at);
    return out;
  };
  // 18 is 8 seconds after the kept 10 but 4 after the dropped 14. Each problem is measured against
  // the one before it, dropped or not, so a steady run is told once.
  EXPECT_EQ(ats(thinned({text(10), text(14), text(18)})), (std::vector<double>{10}));
  // A gap of exactly 5 seconds is enough to be told again.
  EXPECT_EQ(ats(thinned({text(10), text(15)})), (std::vector<double>{10, 15}));
  EXPECT_EQ(ats(thinned({cut(3, "A"), cut(30, "A")})), (std::vector<double>{3}));
  // For the same clip the gap doesn't matter, but a cut face in B in between makes the later one
  // in A news again.
  EXPECT_EQ(ats(thinned({cut(3, "A"), cut(20, "B"), cut(30, "A")})), (std::vector<double>{3, 20, 30}));
  // Kinds are thinned apart.
  EXPECT_EQ(ats(thinned({text(10), cut(11, "A"), text(12)})), (std::vector<double>{10, 11}));
  std::vector<Problem> many;
  // Five seconds apart, all 25 survive the spacing, so the cap of 20 alone is at work: the first
  // 20 stay and the last of them is at 19 × 5 = 95.
  for (int i = 0; i < 25; ++i) many.push_back(text(i * 5.0));
  const std::vector<Problem> kept = thinned(many);
  ASSERT_EQ(kept.size(), 20u);
  EXPECT_EQ(kept.back().at, 95);
}

// Real footage, compiled and rendered, read by the real engines.
struct Framed {
  // Holds the footage, the compile cache and the check's own working folder, which is why
  // checksFolderLeft looks here.
  TestFolder folder;
  Project film;
  MediaAsset take;
  Framed(int64_t width, int64_t height) {
    useBuiltWorker();
    // The portrait on the right of a still grey frame, four seconds.
    const fs::path file = folder / "portrait.mov";
    // The looped portrait has no end of its own, and shortest=1 stops the output with the
    // four-second background. The portrait covers 400 to 620 px across and 70 to 290 down.
    ffmpeg({"-f", "lavfi", "-i", "color=c=0x404850:size=640x360:rate=24:duration=4", "-loop", "1", "-i",
            astronautFile().string(), "-filter_complex", "[1]scale=220:220[f];[0][f]overlay=x=400:y=70:shortest=1",
            "-c:v", "libx264", "-crf", "14", "-pix_fmt", "yuv420p", file.string()});
    take = assetOf(file);
    take.name = "portrait";
    film = filmWith({take}, width, height);
    film.sequences[0].clips = {shot("a", take.id, 0, 4)};
    // The clip and its asset are named differently, so a message shows which of the two names it
    // quotes.
    film.sequences[0].clips[0].name = "interview";
  }
  Sequence& cut() { return film.sequences[0]; }
  // Compiles the film anew on each call, so edits made through cut() since the last check are
  // seen.
  Result check(std::stop_token stop = {}) {
    CompileOptions options;
    options.cacheDirectory = folder.path();
    auto compiled = SequenceRenderer::compile(film, options);
    return run(
        film, cut(), compiled, std::nullopt, folder.path(), [](const Clip& c) { return c.name; }, stop);
  }
  // True as soon as an entry's name starts with "Checks-". The cancel test also calls it from a
  // second thread while a check is running.
  bool checksFolderLeft() const {
    for (const auto& entry : fs::directory_iterator(folder.path()))
      if (entry.path().filename().string().rfind("Checks-", 0) == 0) return true;
    return false;
  }
};

TEST(FramingCheckRun, ACropAimedAwayFromTheFaceLosesIt) {
  Framed f(640, 360);
  // As shot: the face is in the frame, and a shot not reframed gets no face tests.
  Result plain = f.check();
  // A four-second shot has one moment, its middle at 2.
  EXPECT_EQ(plain.frames, 1);
  EXPECT_TRUE(plain.problems.empty());
  // Three times as large with its left edge at the frame's: the face is off to the right.
  ClipEffect transform;
  transform.id = "fx-1";
  transform.name = "transform";
  // At scale 3 the room is (3 - 1) / 2 = 1, so x = 1 lines up the left edges. The frame then shows
  // the first 213 px of 640, and the portrait starts at 400.
  transform.params = {{"scale", 3.0}, {"x", 1.0}};
  f.cut().clips[0].effects = std::vector<ClipEffect>{transform};
  const Result r = f.check();
  EXPECT_EQ(r.frames, 1);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].kind, "faceLost");
  EXPECT_EQ(r.problems[0].at, 2);
  EXPECT_EQ(r.problems[0].clipID, std::optional<std::string>("a"));
  EXPECT_EQ(r.problems[0].says, "At 0:02 the frame loses the face in interview: the crop leaves it out.");
  EXPECT_FALSE(f.checksFolderLeft());
  // The result must survive being written as JSON and read back, the optional clip id included.
  JSONValue json;
  toJSON(json, r);
  Result back;
  fromJSON(JsonIn(json), back);
  EXPECT_EQ(back, r);
}

TEST(FramingCheckRun, ATitleInTheBottomFifthOfATallCutIsQuoted) {
  Framed f(1080, 1920);
  // Lines run down from 32 % up the frame; the last reach into the bottom fifth.
  Clip title("t", std::nullopt, "Title", ClipKind::title, 1, MediaTime::zero, MediaRange(MediaTime::zero, secs(4)), 1);
  // Six lines are needed so that the block, which starts well above the bottom fifth, reaches into
  // it.
  title.title = "FIRST LINE\nSECOND LINE\nTHIRD LINE\nFOURTH LINE\nFIFTH LINE\nSIXTH LINE";
  f.cut().clips.push_back(title);
  const Result r = f.check();
  EXPECT_EQ(r.frames, 1);
  ASSERT_EQ(r.problems.size(), 1u);
  const Problem& p = r.problems[0];
  EXPECT_EQ(p.kind, "wordsCovered");
  // Covered words are reported without a clip.
  EXPECT_FALSE(p.clipID);
  const std::string prefix = "At 0:02 \u201C";
  // Starts after the line's first word, because which line gets quoted is left open.
  const std::string suffix =
      " LINE\u201D sits where the phone apps put their buttons and captions (the bottom fifth and right eighth of a "
      "tall frame).";
  // Stops the test on a mismatch, since the quoted text below is cut out by the prefix's length.
  ASSERT_EQ(p.says.rfind(prefix, 0), 0u) << p.says;
  EXPECT_NE(p.says.find(suffix), std::string::npos) << p.says;
  // Positions and sizes are both in bytes, so the curly quotes, several bytes each in UTF-8, don't
  // shift the cut.
  const std::string quoted = p.says.substr(prefix.size(), p.says.find("\u201D") - prefix.size());
  EXPECT_TRUE(quoted == "FIFTH LINE" || quoted == "SIXTH LINE" || quoted == "FOURTH LINE") << quoted;
  EXPECT_FALSE(f.checksFolderLeft());
}

TEST(FramingCheckRun, ATitleOverAFaceIsFoundInThePictureWithoutIt) {
  // A wide cut: its title's lines are tall against the frame.
  Framed f(1280, 360);
  // The portrait's face alone, low in the frame where the title's first line runs.
  const fs::path file = f.folder / "low.mov";
  // The crop is doubled to 180x210 and laid at 236, 176, so its lower edge at 386 runs off the
  // 360-px picture.
  ffmpeg({"-f", "lavfi", "-i", "color=c=0x404850:size=640x360:rate=24:duration=4", "-loop", "1", "-i",
          astronautFile().string(), "-filter_complex",
          "[1]crop=90:105:70:15,scale=180:210[f];[0][f]overlay=x=236:y=176:shortest=1", "-c:v", "libx264", "-crf", "14",
          "-pix_fmt", "yuv420p", file.string()});
  MediaAsset low = assetOf(file);
  // Replaces the portrait film built by the constructor, so the low face is the one face in the
  // cut.
  f.film.assets = {low};
  f.cut().clips = {shot("a", low.id, 0, 4)};
  Clip title("t", std::nullopt, "Title", ClipKind::title, 1, MediaTime::zero, MediaRange(MediaTime::zero, secs(4)), 1);
  title.title = "A CONVERSATION ABOUT FLYING";
  f.cut().clips.push_back(title);
  const Result r = f.check();
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].kind, "wordsOverFace");
  // White letters over the face itself read poorly; the words either side of it are quoted.
  const std::string& says = r.problems[0].says;
  EXPECT_EQ(says.rfind("At 0:02 \u201CA ", 0), 0u) << says;
  const std::string end = "FLYING\u201D covers a face.";
  // Compares the ending. The smaller of the two sizes keeps the subtraction from wrapping round
  // when the message is shorter than the ending.
  EXPECT_EQ(says.substr(says.size() - std::min(says.size(), end.size())), end) << says;
  EXPECT_FALSE(f.checksFolderLeft());
}

TEST(FramingCheckRun, ACancelLeavesNoFolder) {
  Framed f(640, 360);
  // Ten shots in a row make a 40-second cut with many moments, giving the watcher time to step in
  // during the check.
  for (int i = 1; i < 10; ++i) f.cut().clips.push_back(shot("s" + std::to_string(i), f.take.id, i * 4, 4));
  std::stop_source stop;
  // Waits until the working folder appears, so the cancel lands in the middle of a run and there
  // is something to clear away. After 6000 waits of 5 ms, about 30 seconds, it requests the stop
  // anyway.
  std::thread watcher([&] {
    for (int i = 0; i < 6000 && !f.checksFolderLeft(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
  });
  try {
    f.check(stop.get_token());
    ADD_FAILURE() << "a cancelled check answered";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  // The thread uses the film and the stop source by reference, so it has to end before they do.
  // The folder is looked for after that.
  watcher.join();
  EXPECT_FALSE(f.checksFolderLeft());
}

}  // namespace
}  // namespace korvessan::FramingCheck
