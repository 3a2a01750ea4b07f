/*
 * Checks the search for cuts that jump and for sound cut off inside a word, from its parts up to
 * the whole run. The judgement is fed plain numbers and face boxes, and the choice of the largest
 * face gets a detector that answers from a list. The remaining tests put clips into the film held
 * by Cut, call its check() and read the counts and problems in the result. Picture cuts need real
 * footage there, while the mid-word tests work from transcript words alone.
 */
#include "media/checks/CutCheck.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/vision/PictureFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvessan::CutCheck {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

vision::Box box(double x, double y, double w, double h) {
  return vision::Box{x, y, w, h};
}

TEST(CutCheckJudge, EveryCaseOfTheJudgement) {
  const auto same = box(0.4, 0.4, 0.2, 0.2);
  const struct {
    std::string name;
    double d;
    std::optional<vision::Box> before, after;
    double punch;
    std::optional<std::string> words;
    double amount;
  } cases[] = {
      {"same box, small change", 0.05, same, same, 1.3, std::nullopt, 0},
      {"moved 3%", 0.05, same, box(0.43, 0.4, 0.2, 0.2), 1.3,
       "the two shots are framed alike and the face moves 3% of the frame", 0.75},
      {"10% bigger", 0.05, box(0.4, 0.4, 0.2, 0.2), box(0.39, 0.39, 0.22, 0.22), 1.3,
       "the two shots are framed alike and the face gets 10% bigger", 1.0},
      {"moved 2% and 9% smaller", 0.05, box(0.39, 0.39, 0.22, 0.22), box(0.42, 0.40, 0.2, 0.2), 1.3,
       "the two shots are framed alike and the face moves 2% of the frame and gets 9% smaller", 1.0},
      {"picture changes around the face", 0.2, same, same, 1.3,
       "the two shots are framed alike but the picture changes around the face", (0.2 - 0.12) / 0.3},
      {"ratio 1.25 over the limit of 1.3", 0.1, box(0.4, 0.4, 0.2, 0.2), box(0.3, 0.3, 0.25, 0.25), 1.3, std::nullopt,
       0},
      {"ratio 1.25 under the limit of 1.5", 0.1, box(0.4, 0.4, 0.2, 0.2), box(0.375, 0.375, 0.25, 0.25), 1.5,
       "the two shots are framed alike and the face gets 25% bigger", 1.0},
      {"too different with faces", 0.6, same, box(0.45, 0.4, 0.2, 0.2), 1.3, std::nullopt, 0},
      {"different lengths", std::numeric_limits<double>::infinity(), same, same, 1.3, std::nullopt, 0},
      {"different lengths, no faces", std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt, 1.3,
       std::nullopt, 0},
      {"no faces, 0.11", 0.11, std::nullopt, std::nullopt, 1.3, std::nullopt, 0},
      {"no faces, 0.12", 0.12, std::nullopt, same, 1.3, "the two shots are framed alike but the picture changes", 0},
      {"no faces, 0.3", 0.3, same, std::nullopt, 1.3, "the two shots are framed alike but the picture changes", 0.6},
      {"no faces, 0.45", 0.45, std::nullopt, std::nullopt, 1.3, std::nullopt, 0},
      // A punch below 1.04 counts as 1.04: the limit is 1.024 both ways.
      {"punch 1.0, ratio 1.02", 0.2, box(0.4, 0.4, 0.2, 0.2), box(0.4, 0.4, 0.2, 0.204), 1.0,
       "the two shots are framed alike but the picture changes around the face", (0.2 - 0.12) / 0.3},
      {"punch 1.04, ratio 1.02", 0.2, box(0.4, 0.4, 0.2, 0.2), box(0.4, 0.4, 0.2, 0.204), 1.04,
       "the two shots are framed alike but the picture changes around the face", (0.2 - 0.12) / 0.3},
      {"punch 1.0, ratio 1.025", 0.2, box(0.4, 0.4, 0.2, 0.2), box(0.4, 0.4, 0.2, 0.205), 1.0, std::nullopt, 0},
      {"punch 1.04, ratio 1.025", 0.2, box(0.4, 0.4, 0.2, 0.2), box(0.4, 0.4, 0.2, 0.205), 1.04, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Judgement> j = judge(c.d, c.before, c.after, c.punch);
    // Stops the test on a mismatch, so that neither optional is read while empty below.
    ASSERT_EQ(j.has_value(), c.words.has_value());
    if (!j) continue;
    EXPECT_EQ(j->words, *c.words);
    EXPECT_NEAR(j->amount, c.amount, 1e-6);
  }
}

// Picture answers its tallest face of 6 % and more, first on ties.
class ListedFaces : public vision::FaceDetector {
public:
  // Answered in the order given, which the test of ties relies on.
  std::vector<vision::Face> faces;
  // Makes rectangles() throw, whatever faces are listed.
  bool fail = false;
  std::vector<vision::Face> rectangles(const vision::Picture&) override {
    if (fail) throw vision::analysisFailed("no reason");
    return faces;
  }
  // Hands the faces back unchanged, so the boxes stay those the test listed.
  std::vector<vision::Face> landmarks(const vision::Picture&, const std::vector<vision::Face>& given) override {
    return given;
  }
};

// A height of 0.05 is too small to count. Of the two faces 0.3 high, the one listed first, at x =
// 0.2, is taken. A detector that throws counts as no face found, even though the list still holds
// good ones.
TEST(CutCheckLargestFace, TallestFirstOnTiesAndSmallOnesIgnored) {
  ListedFaces detector;
  const vision::Picture picture{4, 4, std::vector<unsigned char>(64, 0)};
  auto face = [](double x, double h) { return vision::Face{box(x, 0.1, h, h), {}, {}, {}}; };
  detector.faces = {face(0.1, 0.05)};
  EXPECT_FALSE(largestFace(picture, detector));
  detector.faces = {face(0.1, 0.05), face(0.2, 0.3), face(0.6, 0.3), face(0.7, 0.06)};
  ASSERT_TRUE(largestFace(picture, detector));
  EXPECT_DOUBLE_EQ(largestFace(picture, detector)->x, 0.2);
  detector.fail = true;
  EXPECT_FALSE(largestFace(picture, detector));
}

// A film over real footage: clips of grey.mov (and a pattern take) in a 24 fps cut.
struct Cut {
  // Declared ahead of the rest so that the folder exists while the constructor writes footage into
  // it.
  TestFolder folder;
  Project film;
  MediaAsset grey, pattern;
  Dailies dailies;
  std::vector<SourceTranscript> transcripts;
  Cut() {
    useBuiltWorker();
    grey = assetOf(renderFixture("grey.mov"));
    grey.name = "grey";
    const fs::path patternFile = folder / "pattern.mov";
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=24:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
            patternFile.string()});
    pattern = assetOf(patternFile);
    pattern.name = "pattern";
    // The order matters: a case further down replaces the pattern take as assets[1].
    film = filmWith({grey, pattern});
  }
  // A reference into the film, so changes to the clips are what check() sees.
  Sequence& cut() { return film.sequences.at(0); }
  // `n` clips of `frames` frames each, back to back, each from a piece of
  // the take not continuing the last.
  void pieces(int n, int frames, const std::vector<const MediaAsset*>& takes) {
    // Source pieces start in turn at frame 3 and frame 33, so with 2 frames a clip the take is
    // read at 3–4, 33–34, 3–4 and so on. A length of 30 would break this, as the first piece would
    // end exactly where the second starts. The takes are used in rotation and the list of them
    // must not be empty. Clips are added to those already there.
    for (int i = 0; i < n; ++i) {
      const MediaAsset& take = *takes[i % takes.size()];
      cut().clips.push_back(clipOf("c" + std::to_string(i), take, MediaTime(i * frames, 24),
                                   MediaRange(MediaTime((i % 2) * 30 + 3, 24), MediaTime(frames, 24))));
    }
  }
  // Without an argument the token can never ask for a stop. The test's own folder is handed over
  // as the place to work in, which is where checksFolderLeft() looks.
  Result check(std::stop_token stop = {}) {
    return run(
        film, cut(), dailies, transcripts, std::nullopt, 1.3, folder.path(), [](const Clip& c) { return c.name; },
        stop);
  }
  // Looks at the names directly inside the folder. It is also called from a second thread while a
  // check is running.
  bool checksFolderLeft() const {
    for (const auto& entry : fs::directory_iterator(folder.path()))
      if (entry.path().filename().string().rfind("Checks-", 0) == 0) return true;
    return false;
  }
};

// 46 clips back to back have 45 cuts between them. Comparing stops at 40, and the other 5 are
// reported as not compared, not silently left out.
TEST(CutCheckRun, FortyCutsOfOneTakeAreComparedAndTheRestCounted) {
  Cut c;
  c.pieces(46, 2, {&c.grey});
  const Result r = c.check();
  EXPECT_EQ(r.cuts, 45);
  EXPECT_EQ(r.compared, 40);
  EXPECT_EQ(r.notCompared, 5);
  EXPECT_FALSE(c.checksFolderLeft());
}

// Neighbouring clips come from different takes here, so a look has to decide whether they show the
// same shot. The looks have a limit of 40 too: the 40 cuts found to be different shots count
// neither as compared nor as missed, and the 5 beyond the limit count as not compared.
TEST(CutCheckRun, FortyLooksAtDifferentShotsQueueNothing) {
  Cut c;
  c.pieces(46, 2, {&c.grey, &c.pattern});
  const Result r = c.check();
  EXPECT_EQ(r.cuts, 45);
  EXPECT_EQ(r.compared, 0);
  EXPECT_EQ(r.notCompared, 5);
}

TEST(CutCheckRun, WhichCutsArePassedOver) {
  const struct {
    std::string name;
    std::function<void(Cut&)> arrange;
    int64_t cuts, compared, notCompared;
  } cases[] = {
      {"gap of exactly half a frame: no cut",
       [](Cut& c) {
         // The first clip ends at 10/24 = 20/48 s and the second starts at 21/48 s. The gap of
         // 1/48 s is half a frame at 24 fps.
         c.cut().clips = {clipOf("a", c.grey, MediaTime(0, 48), MediaRange(MediaTime(0, 24), MediaTime(10, 24))),
                          clipOf("b", c.grey, MediaTime(21, 48), MediaRange(MediaTime(40, 24), MediaTime(10, 24)))};
       },
       0, 0, 0},
      {"gap just under half a frame: a cut",
       [](Cut& c) {
         // In 480ths the first clip ends at 200 and the second starts at 209. The gap of 9 is just
         // below the 10 that make half a frame.
         c.cut().clips = {clipOf("a", c.grey, MediaTime(0, 480), MediaRange(MediaTime(0, 24), MediaTime(10, 24))),
                          clipOf("b", c.grey, MediaTime(209, 480), MediaRange(MediaTime(40, 24), MediaTime(10, 24)))};
       },
       1, 1, 0},
      {"a transition",
       [](Cut& c) {
         // The transition sits on the clip coming in. The cut is still counted, but neither
         // compared nor reported as missed.
         c.pieces(2, 10, {&c.grey});
         c.cut().clips[1].transition = ClipTransition{};
         c.cut().clips[1].transition->type = "dissolve";
       },
       1, 0, 0},
      {"covered from two frames before to two after",
       [](Cut& c) {
         // The cut is at frame 10 and the clip on top runs from frame 8 to frame 12, so the viewer
         // never sees it.
         c.pieces(2, 10, {&c.grey});
         c.cut().clips.push_back(
             clipOf("over", c.pattern, MediaTime(8, 24), MediaRange(MediaTime(0, 24), MediaTime(4, 24)), 1));
       },
       1, 0, 0},
      {"covered from half a frame before only",
       [](Cut& c) {
         // Here the clip on top starts at 19/48 s, which is frame 9.5. That is too late to hide
         // the cut, so it is compared as usual.
         c.pieces(2, 10, {&c.grey});
         c.cut().clips.push_back(
             clipOf("over", c.pattern, MediaTime(19, 48), MediaRange(MediaTime(0, 24), MediaTime(4, 24)), 1));
       },
       1, 1, 0},
      {"a split clip continues",
       [](Cut& c) {
         // The second clip goes on at source frame 10, where the first one stopped, so nothing
         // jumps.
         c.cut().clips = {clipOf("a", c.grey, MediaTime(0, 24), MediaRange(MediaTime(0, 24), MediaTime(10, 24))),
                          clipOf("b", c.grey, MediaTime(10, 24), MediaRange(MediaTime(10, 24), MediaTime(10, 24)))};
       },
       1, 0, 0},
      {"two cameras of one synced moment",
       [](Cut& c) {
         c.pieces(2, 10, {&c.grey, &c.pattern});
         SyncGroup group;
         group.id = "sync-1";
         group.takes = {SyncedTake{c.grey.id, 0, 1}, SyncedTake{c.pattern.id, 0, 1}};
         c.dailies.syncGroups = std::vector<SyncGroup>{group};
       },
       1, 0, 0},
      {"two takes of one setup are compared without a look",
       [](Cut& c) {
         // Both takes carry the same scene and setup. That alone gets the cut compared, although
         // their pictures are nothing alike and a look would have turned them down, as in the test
         // of forty looks.
         c.pieces(2, 10, {&c.grey, &c.pattern});
         TakeInfo a(std::string("s1"), std::string("1A"), std::string("T1")), b = a;
         a.assetID = c.grey.id;
         b.assetID = c.pattern.id;
         c.dailies.takes = {{c.grey.id, a}, {c.pattern.id, b}};
       },
       1, 1, 0},
      {"a missing asset of a look",
       [](Cut& c) {
         // The recorded size no longer fits the file on disk. The cut ends up as not compared, and
         // the check as a whole still answers.
         c.pieces(2, 10, {&c.grey, &c.pattern});
         MediaAsset gone = c.pattern;
         gone.fileSize += 1;  // changed since import: unreadable
         c.film.assets[1] = gone;
       },
       1, 0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Cut c;
    c.cut().clips.clear();
    k.arrange(c);
    const Result r = c.check();
    EXPECT_EQ(r.cuts, k.cuts);
    EXPECT_EQ(r.compared, k.compared);
    EXPECT_EQ(r.notCompared, k.notCompared);
  }
}

// Takes the end of the word, while the range wants a length, hence the subtraction.
TranscriptWord word(const std::string& text, double start, double end) {
  return TranscriptWord{"word-" + text, text,
                        MediaRange(MediaTime::fromSeconds(start), MediaTime::fromSeconds(end - start))};
}

// A sound take that needs no file: the mid-word test reads only its words.
MediaAsset voice(const std::string& id) {
  // The stream's id of 1 is what the transcripts' audioTrackID and the clips' audio overrides
  // refer to. The length of 100 s leaves room for the longest list of words used below, which ends
  // at 61 s.
  MediaAsset a;
  a.id = id;
  a.name = id;
  a.path = "/nowhere/" + id + ".wav";
  a.duration = MediaTime::fromSeconds(100);
  a.audio = {AudioStream(1, 0, "Mono", 1, 48000, std::nullopt, AudioSettings())};
  return a;
}

Clip sound(const std::string& id, const std::string& asset, double start, double from, double length,
           double speed = 1) {
  // The id serves as the clip's name as well, so the sentences expected below can speak of "v".
  return Clip(id, asset, id, ClipKind::audio, 0, MediaTime::fromSeconds(start),
              MediaRange(MediaTime::fromSeconds(from), MediaTime::fromSeconds(length)), speed);
}

TEST(CutCheckRun, SoundCutInsideAWord) {
  Cut c;
  c.cut().clips.clear();
  c.film.assets.push_back(voice("talk"));
  SourceTranscript t;
  t.assetID = "talk";
  t.audioTrackID = 1;
  t.words = {word("so,", 1.0, 1.5), word("then", 2.0, 2.5), word("we", 6.8, 7.4), word("go.", 9.0, 9.1)};
  c.transcripts = {t};
  const struct {
    std::string name;
    std::function<void(Clip&)> shape;
    std::vector<std::string> says;
  } cases[] = {
      {"tail inside “so,”",
       [](Clip& k) { k.sourceRange = MediaRange(secs(0), secs(1.2)); },
       {"At 0:01 the sound of v stops partway through \u201Cso\u201D."}},
      {"head inside “then”",
       [](Clip& k) { k.sourceRange = MediaRange(secs(2.2), secs(1)); },
       {"At 0:00 the sound of v starts partway through \u201Cthen\u201D."}},
      {"within 0.06 s of the edges", [](Clip& k) { k.sourceRange = MediaRange(secs(1.05), secs(0.4)); }, {}},
      {"a tail of 0.5 s at speed 2 is tested 1 s further",
       [](Clip& k) {
         // The source range ends at 6 s. A tail of 0.5 s in the film uses 0.5 × 2 = 1 s of source,
         // so the sound really stops at 7 s, inside "we" (6.8 to 7.4 s). In the film that is 1 / 2
         // + 0.5 = 1 s, the time named in the sentence.
         k.sourceRange = MediaRange(secs(5), secs(1));
         k.speed = 2;
         k.soundTail = 0.5;
       },
       {"At 0:01 the sound of v stops partway through \u201Cwe\u201D."}},
      {"a word of 0.12 s or less never matches", [](Clip& k) { k.sourceRange = MediaRange(secs(8), secs(1.05)); }, {}},
      {"muted by its override",
       [](Clip& k) {
         // The same range as in the first case, which does report a problem, so silence here is
         // due to the mute. The key is the stream's id written as text.
         k.sourceRange = MediaRange(secs(0), secs(1.2));
         k.audioOverrides["1"] = AudioSettings(true, 0);
       },
       {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Clip clip = sound("v", "talk", 0, 0, 1);
    k.shape(clip);
    c.cut().clips = {clip};
    const Result r = c.check();
    ASSERT_EQ(r.problems.size(), k.says.size());
    for (size_t i = 0; i < k.says.size(); ++i) {
      EXPECT_EQ(r.problems[i].kind, "midWord");
      EXPECT_EQ(r.problems[i].says, k.says[i]);
      EXPECT_EQ(r.problems[i].clipIDs, std::vector<std::string>{"v"});
      EXPECT_FALSE(r.problems[i].amount);
      EXPECT_EQ(r.problems[i].fix.size(), 67u);
      JSONValue json;
      // A problem without an amount leaves the field out of its JSON altogether.
      toJSON(json, r.problems[i]);
      EXPECT_FALSE(json.contains("amount"));
    }
  }
  // Muted by the stream itself.
  c.film.assets.back().audio[0].settings.muted = true;
  c.cut().clips = {sound("v", "talk", 0, 0, 1.2)};
  EXPECT_TRUE(c.check().problems.empty());
}

TEST(CutCheckRun, ThirtyProblemsAtMostAndTheRestCounted) {
  for (int n : {30, 31}) {
    SCOPED_TRACE(n);
    Cut c;
    c.cut().clips.clear();
    c.film.assets.push_back(voice("talk"));
    SourceTranscript t;
    t.assetID = "talk";
    t.audioTrackID = 1;
    // Word i lasts from 2i to 2i + 1 s, and its clip plays the source from 2i for half a second.
    // It starts cleanly on the word and stops in the middle of it, which makes exactly one problem
    // a clip.
    for (int i = 0; i < n; ++i) t.words.push_back(word("w" + std::to_string(i), i * 2.0, i * 2.0 + 1));
    c.transcripts = {t};
    // Each clip stops inside a word of its own, later clips first in the list.
    for (int i = n - 1; i >= 0; --i) c.cut().clips.push_back(sound("s" + std::to_string(i), "talk", i, i * 2.0, 0.5));
    const Result r = c.check();
    ASSERT_EQ(r.problems.size(), 30u);
    EXPECT_EQ(r.more, n - 30);
    // The clips are listed last first, so this order can't come from the list: the problems have
    // to be sorted by their time in the film.
    for (size_t i = 1; i < r.problems.size(); ++i) EXPECT_LE(r.problems[i - 1].at, r.problems[i].at);
    JSONValue json;
    toJSON(json, r);
    Result back;
    fromJSON(JsonIn(json), back);
    // Writing the result as JSON and reading it back must lose nothing, the count of problems left
    // out included.
    EXPECT_EQ(back, r);
  }
}

TEST(CutCheckRun, AJumpCutInAMovingTakeNamesTheMove) {
  Cut c;
  // The portrait drifting right by 20 px a second over a still grey frame of 640 × 360.
  const fs::path take = c.folder / "portrait.mov";
  // The face drifts by 19.2 px a second, which is 19.2 / 640 = 3% of the frame's width.
  ffmpeg({"-f", "lavfi", "-i", "color=c=0x607080:size=640x360:rate=24:duration=4", "-loop", "1", "-i",
          astronautFile().string(), "-filter_complex",
          "[1]scale=220:220[f];[0][f]overlay=x='150+19.2*t':y=60:shortest=1", "-c:v", "libx264", "-crf", "12",
          "-pix_fmt", "yuv420p", take.string()});
  MediaAsset portrait = assetOf(take);
  portrait.name = "interview";
  c.film = filmWith({portrait}, 640, 360);
  // The source second from 1 to 2 is skipped, so the face has moved on by about 3% at the cut,
  // while everything around it stands still.
  c.cut().clips = {clipOf("a", portrait, secs(0), MediaRange(secs(0), secs(1))),
                   clipOf("b", portrait, secs(1), MediaRange(secs(2), secs(1)))};
  const Result r = c.check();
  EXPECT_EQ(r.cuts, 1);
  EXPECT_EQ(r.compared, 1);
  ASSERT_EQ(r.problems.size(), 1u);
  const Problem& p = r.problems[0];
  EXPECT_EQ(p.kind, "jumpCut");
  EXPECT_DOUBLE_EQ(p.at, 1.0);
  EXPECT_EQ(p.clipIDs, (std::vector<std::string>{"a", "b"}));
  // A search that may match at position 0 alone, so this tests how the sentence begins and leaves
  // its ending open.
  EXPECT_EQ(p.says.rfind("At 0:01 the cut from a to later in it jumps: the two shots are framed alike and the face "
                         "moves 3% of the frame",
                         0),
            0u)
      << p.says;
  ASSERT_TRUE(p.amount);
  // A lower bound in place of an exact value, since the faces are found in real, compressed
  // pictures.
  EXPECT_GT(*p.amount, 0.5);
  EXPECT_EQ(p.fix,
            "Cover it with a cutaway (cutaway with cover \"a|b\"), change the framing on one side (punchIn over the "
            "cut), or roll the cut to where the two frames match.");
  EXPECT_FALSE(c.checksFolderLeft());
}

TEST(CutCheckRun, ACancelDuringTheComparisonLeavesNoFolder) {
  Cut c;
  c.pieces(41, 2, {&c.grey});
  std::stop_source stop;
  // The check runs on the test's own thread, so the cancel has to come from another. The wait ends
  // after 6000 × 5 ms = 30 s at the latest and then cancels anyway, so the thread can't hang if no
  // folder turns up.
  std::thread watcher([&] {
    // Cancel once the comparison has made its folder.
    for (int i = 0; i < 6000 && !c.checksFolderLeft(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
  });
  try {
    c.check(stop.get_token());
    ADD_FAILURE() << "a cancelled check answered";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  // The thread uses c and stop by reference and has to end before they do. Destroying a
  // std::thread that was not joined would also end the whole program.
  watcher.join();
  EXPECT_FALSE(c.checksFolderLeft());
}

}  // namespace
}  // namespace korvessan::CutCheck
