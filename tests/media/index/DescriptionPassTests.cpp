/*
 * Runs describe on single takes and checks which shots reach the describer, how they are grouped
 * and what is stored. The test lays out shots, frames and prints first, because the pass works
 * from them and removes the take's frame folder at the end. Frames that differ make a shot go out
 * at once with three images, alike frames make it a still that waits for a batch, and close prints
 * let a shot copy another's look. Results are read back from the index, and the last test puts the
 * real OpenRouter describer over a fake transport.
 */
#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/made/Overrides.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/MediaFixtures.hpp"
#include "media/index/FootageIndexer.hpp"
#include "media/index/OpenRouterDescriber.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>

namespace korvessan::FootageIndexer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Three pictures made once: two unlike each other for a moving shot, one for a still.
struct Pictures {
  korvessan::testing::TestFolder folder;
  fs::path first = folder / "first.jpg", last = folder / "last.jpg", still = folder / "still.jpg";
  // Each source yields a single frame. A shot counts as moving when its frames are made of the two
  // test patterns, and as still when all three are copies of the plain colour.
  Pictures() {
    auto one = [](const std::string& source, const fs::path& to) {
      korvessan::testing::ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", to.string()});
    };
    one("testsrc2=size=320x180", first);
    one("rgbtestsrc=size=320x180", last);
    one("color=c=0x336699:size=320x180", still);
  }
};
const Pictures& pictures() {
  // Made on first use and kept until the program ends, so ffmpeg runs three times in all and not
  // once per shot.
  static const Pictures made;
  return made;
}

// A stand-in describer: `answer` decides each shot by its number; every
// request and batch is kept.
class ScriptedPass : public ShotDescriber {
public:
  // How many requests may be out at once, and how many stills make a full batch. Set both before
  // the pass starts.
  int64_t width = 1, batch = 1;
  std::function<DescribeResult(int64_t shot, const DescribeRequest&)> answer = [](int64_t shot,
                                                                                  const DescribeRequest&) {
    return DescribeResult{ShotLook{"Wide on shot " + std::to_string(shot) + ".", {}, {}, {}, {}, {}}, std::nullopt};
  };
  // Guards the two lists below, since describe is called from several threads when width is above
  // 1.
  std::mutex lock;
  std::vector<std::pair<int64_t, DescribeRequest>> requests;
  std::vector<size_t> batches;

  std::string engine() const override { return "Scripted \u00B7 test"; }
  int64_t concurrency() const override { return width; }
  int64_t batchSize() const override { return batch; }
  DescribeResult describe(const DescribeRequest& request) override {
    // The shot's number is taken from its first frame's name: for "12-2.jpg" the conversion reads
    // 12 and stops at the dash.
    const int64_t shot = std::stoll(request.images.at(0).filename().string());
    {
      std::lock_guard<std::mutex> held(lock);
      requests.emplace_back(shot, request);
    }
    // Called after the lock is released, so answers can wait for one another. Under the lock, four
    // requests could never be out together.
    return answer(shot, request);
  }
  std::vector<std::optional<DescribeResult>> describeBatch(const std::vector<DescribeRequest>& all) override {
    {
      std::lock_guard<std::mutex> held(lock);
      batches.push_back(all.size());
    }
    // The base class puts each request through describe, so a shot sent in a batch appears in both
    // lists.
    return ShotDescriber::describeBatch(all);
  }
};

class Take {
public:
  korvessan::testing::TestFolder folder;
  std::unique_ptr<ProjectStore> store = ProjectStore::create(folder / "Film.korvessan", "Film");
  MediaAsset take;
  Options options{folder / "cache"};

  // The video stream is written by hand and no film stands behind it, so a pass finds its pictures
  // only as long as the frames are on disk.
  explicit Take(const std::string& id = "asset-a") {
    take.id = id;
    take.name = "T";
    take.video = {VideoStream(1, 320, 180, 25)};
  }
  fs::path frames() const { return options.cacheDirectory / "IndexFrames" / take.id; }
  // `count` shots of two seconds each, their describer frames on disk.
  std::vector<Shot> shots(int64_t count, bool still, const std::map<int64_t, std::vector<float>>& prints = {},
                          const std::string& assetID = "") {
    // Naming another asset plants shots for a second take in the same store and cache.
    const std::string id = assetID.empty() ? take.id : assetID;
    std::vector<Shot> out;
    std::map<std::string, std::vector<float>> byID;
    for (int64_t n = 1; n <= count; ++n) {
      // Shots lie end to end, two seconds each: shot 3 runs from 4 to 6.
      Shot shot{"shot-" + id + "-" + std::to_string(n), id, n, double(n - 1) * 2, double(n) * 2, {}, {}, {}};
      shot.keyframes = {"k" + std::to_string(n)};
      // A shot without an entry in prints is stored with no print, and so has nothing to be
      // compared by.
      if (auto p = prints.find(n); p != prints.end()) byID[shot.id] = p->second;
      out.push_back(shot);
      const fs::path into = options.cacheDirectory / "IndexFrames" / id;
      fs::create_directories(into);
      const Pictures& p = pictures();
      // For a moving shot the first two frames are the same and the third differs; for a still all
      // three are the same. They are named by shot and place, such as "3-1.jpg".
      for (int place = 1; place <= 3; ++place)
        fs::copy_file(still ? p.still : (place == 3 ? p.last : p.first),
                      into / (std::to_string(n) + "-" + std::to_string(place) + ".jpg"),
                      fs::copy_options::overwrite_existing);
    }
    store->index().replaceShots(id, out, byID);
    return out;
  }
  TakeIndex record() { return *store->index().takeIndex(take.id); }
  std::vector<Shot> stored() { return store->index().shots(take.id); }
  // Reads the database file through the sqlite3 program, so it sees what has really been written.
  // The output keeps its final line break, which the expected texts include.
  std::string sql(const std::string& query) {
    return korvessan::testing::runProgram({"sqlite3", (store->url() / "project.sqlite").string(), query}).out;
  }
};

TEST(DescriptionPass, FiveShotsGoFourAtATimeAndEachIsRecordedAsItArrives) {
  Take t;
  t.shots(5, false);
  // The record already carries a cost, an error and a skip reason from earlier work. The pass must
  // add to the first and clear the other two.
  TakeIndex stored(t.take.id, IndexState::looking, "f", 0);
  stored.spend = 0.01;
  stored.error = "old";
  stored.describeSkipped = "old reason";
  stored.shotCount = 5;
  t.store->index().saveTakeIndex(stored);

  ScriptedPass describer;
  describer.width = 4;
  std::mutex lock;
  std::condition_variable changed;
  int inFlight = 0, most = 0;
  std::optional<size_t> describedBeforeFifth;
  describer.answer = [&](int64_t shot, const DescribeRequest& request) {
    std::unique_lock<std::mutex> held(lock);
    // The fifth shot has to wait for one of the four places, so when it arrives at least one
    // earlier look should already be in the store. How many more there are depends on timing.
    if (shot == 5) {
      const std::vector<Shot> now = t.stored();
      describedBeforeFifth = size_t(std::count_if(now.begin(), now.end(), [](const Shot& s) { return bool(s.look); }));
    }
    ++inFlight;
    most = std::max(most, inFlight);
    // The peak is kept as well as the current count because the first thread to leave lowers the
    // count to 3. The others would then miss the moment and wait out the minute if only a count of
    // 4 released them.
    changed.notify_all();
    // The first four wait until all four are out.
    changed.wait_for(held, 60s, [&] { return shot == 5 || inFlight == 4 || most == 4; });
    --inFlight;
    EXPECT_EQ(request.images.size(), 3u);
    // Two of the five shots report a cost. With the 0.01 already on the record the total is 0.01 +
    // 0.002 + 0.003 = 0.015; shots without a cost add nothing.
    const std::optional<double> spend = shot == 1   ? std::optional(0.002)
                                        : shot == 2 ? std::optional(0.003)
                                                    : std::nullopt;
    return DescribeResult{ShotLook{"Wide on shot " + std::to_string(shot) + ".", "wide", {}, {}, {}, {}}, spend};
  };
  const int64_t before = t.store->eventCursor();
  EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 5);
  EXPECT_EQ(most, 4);
  ASSERT_TRUE(describedBeforeFifth);
  EXPECT_GE(*describedBeforeFifth, 1u);

  const TakeIndex record = t.record();
  EXPECT_EQ(record.state, IndexState::done);
  EXPECT_FALSE(record.step);
  EXPECT_EQ(record.described, 5);
  EXPECT_EQ(record.engine, "Scripted \u00B7 test");
  EXPECT_EQ(record.triedEngine, "Scripted \u00B7 test");
  EXPECT_FALSE(record.error);
  EXPECT_FALSE(record.describeSkipped);
  ASSERT_TRUE(record.spend);
  EXPECT_DOUBLE_EQ(*record.spend, 0.015);
  for (const Shot& shot : t.stored()) {
    SCOPED_TRACE(shot.number);
    ASSERT_TRUE(shot.look);
    EXPECT_EQ(shot.look->description, "Wide on shot " + std::to_string(shot.number) + ".");
    EXPECT_EQ(shot.engine, "Scripted \u00B7 test");
  }
  // The frames are needed only while describing, so a finished pass leaves no folder behind.
  EXPECT_FALSE(fs::exists(t.frames()));
  EXPECT_EQ(t.sql("SELECT count(*) FROM index_fts WHERE kind = 'picture'"), "5\n");
  // Only events after the cursor are read, so those made while setting up don't count.
  std::string events = t.sql("SELECT summary FROM events WHERE kind = 'index.updated' AND id > " +
                             std::to_string(before) + " ORDER BY id");
  std::string expected = "Looking at T\n";
  // Each shot leaves a pair of events of its own, which shows that it was recorded singly and not
  // with the others at the end.
  for (int i = 0; i < 5; ++i) expected += "Described a shot\nLooked at a take\n";
  EXPECT_EQ(events, expected + "Made a take searchable\nLooked at T\n");
}

TEST(DescriptionPass, ARejectedShotStaysBareAndAFailureStopsThePassKeepingWhatWasRecorded) {
  {
    SCOPED_TRACE("rejected twice");
    Take t;
    t.shots(3, false);
    ScriptedPass describer;
    describer.answer = [](int64_t shot, const DescribeRequest&) {
      // This code rejects one shot only: the pass goes on to shot 3 and the take still ends as
      // done.
      if (shot == 2) throw KorvessanError("description_invalid", "The reply didn't fit the description's shape twice.");
      return DescribeResult{ShotLook{"Close on a door.", {}, {}, {}, {}, {}}, std::nullopt};
    };
    EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 2);
    const TakeIndex record = t.record();
    EXPECT_EQ(record.state, IndexState::done);
    EXPECT_EQ(record.described, 2);
    EXPECT_FALSE(record.spend);
    EXPECT_FALSE(t.stored()[1].look);
    EXPECT_TRUE(t.stored()[2].look);
    // The take counts as tried by this engine although shot 2 is bare, so the same engine isn't
    // offered it again.
    EXPECT_FALSE(record.needsDescriptions(describer.engine()));
  }
  {
    SCOPED_TRACE("fails on the third");
    Take t;
    t.shots(4, false);
    ScriptedPass describer;
    describer.answer = [](int64_t shot, const DescribeRequest&) {
      // Any code that isn't about the shape of a single reply is meant to end the pass; here shot
      // 3 stops it and the error reaches the caller.
      if (shot == 3) throw KorvessanError("openrouter_error", "OpenRouter said: overloaded (503)");
      return DescribeResult{ShotLook{"Close on a door.", {}, {}, {}, {}, {}}, 0.5};
    };
    try {
      describe(t.take, *t.store, describer, t.options);
      FAIL();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "openrouter_error");
    }
    // With one request out at a time, shot 4 is never asked for.
    EXPECT_EQ(describer.requests.size(), 3u);
    const TakeIndex record = t.record();
    // The record stays in the describing step, with the two shots that were stored before the
    // error still counted.
    EXPECT_EQ(record.state, IndexState::looking);
    EXPECT_EQ(record.step, "describing");
    EXPECT_EQ(record.described, 2);
    // The total is not on the record after a failure, although shots 1 and 2 each reported 0.5.
    EXPECT_FALSE(record.spend);
    EXPECT_TRUE(t.stored()[1].look);
    EXPECT_FALSE(t.stored()[2].look);
    EXPECT_FALSE(fs::exists(t.frames()));
  }
  {
    SCOPED_TRACE("no picture");
    Take t;
    t.shots(2, false);
    // The shots and their frames are still there, so it is the missing video stream that keeps the
    // describer from being asked. The take is closed all the same, with the engine noted as tried.
    t.take.video.clear();
    ScriptedPass describer;
    EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 0);
    EXPECT_TRUE(describer.requests.empty());
    EXPECT_EQ(t.record().state, IndexState::done);
    EXPECT_EQ(t.record().triedEngine, describer.engine());
    EXPECT_EQ(t.record().described, 0);
  }
}

TEST(DescriptionPass, TwentyStillsGoInBatchesOfEightEightAndFour) {
  Take t;
  t.shots(20, true);
  ScriptedPass describer;
  // Stills are gathered until eight are waiting, and the rest go out when the shots run out: 8 + 8
  // + 4.
  describer.batch = 8;
  EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 20);
  EXPECT_EQ(describer.batches, (std::vector<size_t>{8, 8, 4}));
  ASSERT_EQ(describer.requests.size(), 20u);
  for (const auto& [shot, request] : describer.requests) {
    SCOPED_TRACE(shot);
    // A still needs one picture, and the middle frame is the one that is sent.
    ASSERT_EQ(request.images.size(), 1u);
    EXPECT_EQ(request.images[0].filename(), std::to_string(shot) + "-2.jpg");
  }
  EXPECT_EQ(t.record().described, 20);
}

// Answers each batch with fewer entries than asked, the second empty.
class Short : public ScriptedPass {
public:
  std::vector<std::optional<DescribeResult>> describeBatch(const std::vector<DescribeRequest>& all) override {
    batches.push_back(all.size());
    // Two entries come back whatever the batch size. Nothing goes through describe, so only the
    // batch list is filled here.
    return {DescribeResult{ShotLook{"Wide on one.", {}, {}, {}, {}, {}}, 0.25}, std::nullopt};
  }
};

TEST(DescriptionPass, AShortOrEmptyBatchAnswerLeavesThoseShotsAndTheirFollowersBareAndAStopEndsTheWalk) {
  {
    Take t;
    // Shot 4 follows shot 2, shot 5 follows shot 3.
    t.shots(5, true, {{1, {0, 0}}, {2, {5, 0}}, {3, {9, 0}}, {4, {5.1f, 0}}, {5, {9.1f, 0}}});
    Short describer;
    describer.batch = 8;
    EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 1);
    // Shots 4 and 5 lie 0.1 from shots 2 and 3 and are held back, so three go out. The answer
    // covers shot 1, is empty for shot 2 and missing for shot 3, which leaves 4 and 5 with nothing
    // to copy.
    EXPECT_EQ(describer.batches, std::vector<size_t>{3});
    const std::vector<Shot> after = t.stored();
    EXPECT_TRUE(after[0].look);
    for (size_t i = 1; i < 5; ++i) EXPECT_FALSE(after[i].look) << i;
    // Bare shots are no failure: the take ends as done and carries the cost of the one answer that
    // came.
    EXPECT_EQ(t.record().state, IndexState::done);
    EXPECT_DOUBLE_EQ(t.record().spend.value_or(0), 0.25);
  }
  {
    Take t;
    t.shots(6, true);
    // Shot 5 moves: it is described at once, and the stop comes during it.
    fs::copy_file(pictures().first, t.frames() / "5-1.jpg", fs::copy_options::overwrite_existing);
    // Only the outer frames are replaced, which is enough for shot 5 to count as moving.
    fs::copy_file(pictures().last, t.frames() / "5-3.jpg", fs::copy_options::overwrite_existing);
    std::stop_source stop;
    ScriptedPass describer;
    // Larger than the four stills before shot 5, so they are still waiting for company when the
    // moving shot goes out.
    describer.batch = 8;
    describer.answer = [&](int64_t shot, const DescribeRequest&) {
      // The stop comes while an answer is in hand. That answer is still stored, but the waiting
      // stills are never sent and the pass ends as cancelled.
      stop.request_stop();
      return DescribeResult{ShotLook{"Wide on " + std::to_string(shot) + ".", {}, {}, {}, {}, {}}, std::nullopt};
    };
    try {
      describe(t.take, *t.store, describer, t.options, stop.get_token());
      FAIL();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "cancelled");
    }
    ASSERT_EQ(describer.requests.size(), 1u);
    EXPECT_EQ(describer.requests[0].first, 5);
    EXPECT_TRUE(describer.batches.empty());
    const std::vector<Shot> after = t.stored();
    // Index 4 is shot 5, the only one with a look.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(bool(after[i].look), i == 4) << i;
    EXPECT_EQ(t.record().state, IndexState::looking);
    EXPECT_EQ(t.record().described, 1);
    EXPECT_FALSE(fs::exists(t.frames()));
  }
}

TEST(DescriptionPass, StillsWithTheSamePictureFollowTheFirstAndAMovingShotGoesAtOnce) {
  Take t;
  t.shots(3, true, {{1, {0, 0}}, {2, {0.1f, 0}}, {3, {0.2f, 0}}});
  // A fourth shot, one that moves and has no print.
  std::vector<Shot> shots = t.stored();
  // Carries on from the three two-second shots, from 6 to 8, and stays without a print.
  shots.push_back(Shot{"shot-4", t.take.id, 4, 6, 8, {}, {}, {}});
  for (int place = 1; place <= 3; ++place)
    fs::copy_file(place == 3 ? pictures().last : pictures().first,
                  t.frames() / ("4-" + std::to_string(place) + ".jpg"));
  // The whole set is stored again to add the fourth shot, so the prints of the first three have to
  // be given again too.
  t.store->index().replaceShots(t.take.id, shots,
                                {{shots[0].id, {0, 0}}, {shots[1].id, {0.1f, 0}}, {shots[2].id, {0.2f, 0}}});
  ScriptedPass describer;
  describer.batch = 8;
  EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 4);
  // Shots 2 and 3 lie 0.1 and 0.2 from shot 1 and wait for its answer, so the batch holds shot 1
  // alone.
  EXPECT_EQ(describer.batches, std::vector<size_t>{1});
  ASSERT_EQ(describer.requests.size(), 2u);
  EXPECT_EQ(describer.requests[0].first, 4);  // at once, before the waiting still
  EXPECT_EQ(describer.requests[0].second.images.size(), 3u);
  const std::vector<Shot> after = t.stored();
  EXPECT_EQ(after[0].engine, "Scripted \u00B7 test");
  EXPECT_EQ(after[1].engine, "Scripted \u00B7 test \u00B7 same picture as shot 1");
  EXPECT_EQ(after[2].engine, "Scripted \u00B7 test \u00B7 same picture as shot 1");
  EXPECT_EQ(after[2].look, after[0].look);
  // Only the look is taken over. The follower keeps its own keyframes and times, such as shot 3's
  // start at 4 seconds.
  EXPECT_EQ(after[2].keyframes, std::vector<std::string>{"k3"});
  EXPECT_EQ(after[2].start, 4);
}

TEST(DescriptionPass, ASamePictureIsReusedWithinTheTakeAtAWiderDistanceThanFromAnother) {
  Take t;
  // Already described: shot 1 of this take and shot 1 of another.
  std::vector<Shot> other = t.shots(1, false, {{1, {10, 0}}}, "asset-b");
  // A look already stored for another take, which later shots may copy if their prints are near
  // enough.
  other[0].look = ShotLook{"Wide on a harbour.", "wide", {}, {}, {}, {}};
  other[0].engine = "Elsewhere";
  t.store->index().updateShot(other[0]);
  // Two shots at the same distance from a described one: shot 2 is 0.32 from shot 1 of its own
  // take, shot 3 is 0.32 from the other take's shot at 10. Only the first counts as the same
  // picture.
  t.shots(3, false, {{1, {0, 0}}, {2, {0.32f, 0}}, {3, {10.32f, 0}}});
  Shot first = t.stored()[0];
  first.look = ShotLook{"Close on a bell.", "close", {}, {}, {}, {}};
  first.engine = "Before";
  t.store->index().updateShot(first);

  ScriptedPass describer;
  // Counts the copied shot 2 as well as the shot that was asked for; shot 1 had its look before
  // the pass and isn't in the number, though the record's total of 3 includes it.
  EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 2);
  ASSERT_EQ(describer.requests.size(), 1u);
  EXPECT_EQ(describer.requests[0].first, 3);  // 0.32 from another take's shot is no match
  const std::vector<Shot> after = t.stored();
  EXPECT_EQ(after[1].look, first.look);
  EXPECT_EQ(after[1].engine, "Before \u00B7 same picture as shot 1");
  EXPECT_EQ(after[1].keyframes, std::vector<std::string>{"k2"});
  EXPECT_EQ(after[2].engine, "Scripted \u00B7 test");
  EXPECT_EQ(t.record().described, 3);

  // From another take, 0.29 is near enough.
  Take near("asset-c");
  // Takes over the store and cache of the first take, so the looks stored so far can be found from
  // here. From now on t has no store and must not be used for one.
  near.store = std::move(t.store);
  near.options = t.options;
  // At 9.71 the print is 0.29 from the other take's 10, inside the narrower limit that 0.32
  // missed.
  near.shots(1, false, {{1, {9.71f, 0}}});
  EXPECT_EQ(describe(near.take, *near.store, describer, near.options), 1);
  EXPECT_EQ(near.stored()[0].engine, "Elsewhere \u00B7 same picture as shot 1 of another take");
  EXPECT_EQ(near.stored()[0].look, other[0].look);
}

// A file that can't be opened gives an empty string.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DescriptionPass, MissingFramesAreReadAgainAndEachShotGetsTheWordsSpokenInIt) {
  Take t;
  const fs::path file = t.folder / "take.mov";
  // Seven seconds long, so it covers the three shots, which end at 6, and still has sound after
  // them.
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=7", "-f", "lavfi", "-i",
                              "sine=f=300:d=7", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                              file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  // The inspected film takes over the id the shots and frames are filed under; with a new id the
  // pass would find neither.
  take.id = t.take.id;
  take.name = "T";
  t.take = take;
  t.store->addAsset(take, true, std::nullopt, std::nullopt, t.store->revision(), newID("key"));
  // Times are in units of 1/600 second: a start of 300 is 0.5 seconds, and each word lasts 120, or
  // 0.2 seconds.
  auto word = [](const char* text, int64_t start) {
    return TranscriptWord{newID("word"), text, MediaRange(MediaTime(start, 600), MediaTime(120, 600))};
  };
  // Lines start at 0.5, 3.9, 4.5 and 6 seconds.
  t.store->cuts().saveTranscript(
      SourceTranscript(take.id, take.audio.at(0).id, "en", "test",
                       {word("Hello.", 300), word("Again.", 2340), word("Yes.", 2700), word("Late.", 3600)}));
  t.shots(3, false);
  // Shot 1 keeps only its middle frame on disk.
  fs::remove(t.frames() / "1-1.jpg");
  // With two of its three frames gone, shot 1 can only be completed from the film itself.
  fs::remove(t.frames() / "1-3.jpg");

  ScriptedPass describer;
  std::map<int64_t, std::vector<std::string>> framesSeen;
  describer.answer = [&](int64_t shot, const DescribeRequest&) {
    // The frames are copied during the answer because the pass removes their folder before it
    // returns.
    for (int place = 1; place <= 3; ++place) {
      const fs::path f = t.frames() / (std::to_string(shot) + "-" + std::to_string(place) + ".jpg");
      framesSeen[shot].push_back(fs::exists(f) ? bytesOf(f) : "");
    }
    return DescribeResult{ShotLook{"Wide on a card.", {}, {}, {}, {}, {}}, std::nullopt};
  };
  EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 3);
  std::map<int64_t, std::string> words;
  for (const auto& [shot, request] : describer.requests) words[shot] = request.words;
  // The shots cover 0 to 2, 2 to 4 and 4 to 6. "Again." runs from 3.9 to 4.1, across a cut, and is
  // given to both sides; "Late." starts at 6, where the last shot ends, and is given to none.
  EXPECT_EQ(words, (std::map<int64_t, std::string>{{1, "Hello."}, {2, "Again."}, {3, "Again. Yes."}}));
  // All three of shot 1 were read from the take, the middle one written again.
  const std::string first = bytesOf(pictures().first);
  for (size_t place = 0; place < 3; ++place) {
    SCOPED_TRACE(place);
    EXPECT_FALSE(framesSeen[1][place].empty());
    EXPECT_NE(framesSeen[1][place], first);
    // Shot 2 had all its frames, so they are used as they were and not read from the film.
    EXPECT_EQ(framesSeen[2][place], bytesOf(place == 2 ? pictures().last : pictures().first));
  }
  EXPECT_NE(framesSeen[1][1], bytesOf(pictures().still));
}

TEST(DescriptionPass, TheModelRoutingDescriberRunsFourAtOnceThroughTheSameTransport) {
  Take t;
  t.shots(3, false);
  std::mutex lock;
  std::vector<std::string> bodies;
  // Replaces the network, the key and the spending ledger for the length of the scope. The
  // transport refers to the lock and the list above, which are declared first so that they outlive
  // it.
  OpenRouter::OverridesScope scope(
      {.transport =
           [&](const OpenRouter::HTTPRequest& request, std::stop_token) {
             // Requests can arrive from several threads at once.
             std::lock_guard<std::mutex> held(lock);
             bodies.push_back(*request.body);
             // The description travels as JSON inside a string, so the describer has to parse the
             // reply and then its content. The cost comes from the usage part.
             const JSONValue reply = {
                 {"choices",
                  JSONValue::array({{{"message", {{"content", R"({"description": "Close on a lamp."})"}}}}})},
                 {"usage", {{"cost", 0.001}}}};
             return OpenRouter::HTTPResponse{json::dump(reply), 200, {}};
           },
       .key = "sk-test",
       .ledger = t.folder / "spend.json"});
  OpenRouterDescriber describer("m/v");
  EXPECT_EQ(describe(t.take, *t.store, describer, t.options), 3);
  // Three moving shots without prints make three separate requests.
  EXPECT_EQ(bodies.size(), 3u);
  for (const Shot& shot : t.stored()) {
    SCOPED_TRACE(shot.number);
    ASSERT_TRUE(shot.look);
    EXPECT_EQ(shot.look->description, "Close on a lamp.");
    EXPECT_EQ(shot.engine, "OpenRouter \u00B7 m/v");
  }
  ASSERT_TRUE(t.record().spend);
  // Three replies at 0.001 each, compared with a tolerance because the sum is made in floating
  // point.
  EXPECT_NEAR(*t.record().spend, 0.003, 1e-12);
}

}  // namespace
}  // namespace korvessan::FootageIndexer
