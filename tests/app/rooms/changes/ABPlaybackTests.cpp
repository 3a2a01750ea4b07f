/*
 * Checks the two-sided comparison player, first by its rules and then with real pictures. The rule
 * tests put fake players under ABPlayback and hold each compile on another thread until its
 * revision is released, so a test decides which side becomes ready and when. The pair tests encode
 * a take whose grey tells the frame number, cut it at two offsets and read the numbers back from
 * the surfaces. One of them drives a StageView, which publishes its pair on the film's changes
 * model. The last test feeds PairOutput by hand and reads the mix.
 */
#include "app/AppTestSupport.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/ABPlayback.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/player/PairOutput.hpp"
#include "app/rooms/changes/StageView.hpp"
#include "core/KorvessanError.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QPointer>
#include <QThreadPool>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// ---- A pair of fake players: the comparison's rules without pictures ----

struct FakeSource : play::FrameSource {
  double duration() const override { return 10; }
  double frameRate() const override { return 24; }
  // The frame carries nothing but the time it was asked for, so these tests can't depend on
  // pictures.
  play::VideoFrame frame(double seconds) override {
    play::VideoFrame f;
    f.time = seconds;
    return f;
  }
  std::vector<float> sound(double, double) override { return {}; }
  bool hasSound() const override { return false; }
};

// Stands in for one side's player and writes down the commands it gets in order. Nothing moves by
// itself: the time changes on a seek or a scheduled start, and a test moves the playhead by
// calling tick with a time of its choice.
struct FakePlayer : ABSidePlayer {
  bool item = false;
  // Turned off by a test to get an item that is in place but can't start yet; itemReady needs both
  // flags.
  bool itemReadyToStart = true;
  double rateNow = 0;
  double time = 0;
  std::vector<std::string> calls;
  std::function<void(double)> tick;

  bool hasItem() const override { return item; }
  bool itemReady() const override { return item && itemReadyToStart; }
  // A null source empties the player and is noted as "clear", apart from a real one, noted as
  // "item".
  void replaceItem(std::shared_ptr<play::FrameSource> source) override {
    item = source != nullptr;
    calls.push_back(item ? "item" : "clear");
  }
  // The seek ends at once, with done run before this returns. The time is written by
  // std::to_string with six decimals, so 1.5 gives "seek 1.500000" and expected entries have to be
  // built the same way.
  void seek(double seconds, std::function<void()> done) override {
    time = seconds;
    calls.push_back("seek " + std::to_string(seconds));
    if (done) done();
  }
  void play() override {
    rateNow = 1;
    calls.push_back("play");
  }
  void pause() override {
    rateNow = 0;
    calls.push_back("pause");
  }
  // The rate counts as running from the call on, not from the instant it was scheduled for.
  void startAt(double seconds, Instant at, double rate) override {
    rateNow = rate;
    time = seconds;
    // Measured after the caller worked out the instant, so a lead of 0.1 s has already shrunk a
    // little here. The lower bound of 0.05 s leaves room for a slow machine, and an instant that
    // is now or past gets the other label.
    const auto ahead = std::chrono::duration<double>(at - std::chrono::steady_clock::now()).count();
    // Scheduled a tenth of a second ahead of the call.
    calls.push_back(ahead > 0.05 && ahead <= 0.1 ? "startAt" : "startAt (not ahead)");
  }
  double rate() const override { return rateNow; }
  double currentTime() const override { return time; }
  // One callback is kept, and a second call replaces it. An empty tick therefore means that nobody
  // observes this player.
  void observe(std::function<void(double)> f) override { tick = std::move(f); }
  void stopObserving() override { tick = {}; }
  bool called(const std::string& what) const { return std::find(calls.begin(), calls.end(), what) != calls.end(); }
};

// Compiles wait until the test opens their revision; a failing revision throws.
struct Compiler {
  // Guards the sets and lists below while compiles run on other threads. The failing set is the
  // exception on the test's side: it is filled without the lock and so has to be complete before
  // the load.
  std::mutex lock;
  std::condition_variable changed;
  std::set<int64_t> open;
  std::set<int64_t> failing;
  // Revisions in the order their compiles began, with lookHashes filled in step: entry i of both
  // belongs to the same compile.
  std::vector<int64_t> asked;
  std::vector<uint64_t> lookHashes;  // 0: compiled without looks

  // A revision stays open once released, so a compile that asks for it later passes without
  // waiting.
  void release(int64_t revision) {
    {
      std::lock_guard guard(lock);
      open.insert(revision);
    }
    changed.notify_all();
  }
  // The function keeps a pointer to this compiler, which must outlive each compile started with
  // it.
  ABPlayback::Compile function() {
    return [this](const Project& project, const std::optional<std::string>&, const fs::path&,
                  const std::optional<LookContext>& looks, std::stop_token stop) {
      std::unique_lock guard(lock);
      // Noted before the wait, so a compile that is still held already counts as asked for.
      asked.push_back(project.editRevision);
      lookHashes.push_back(looks ? looks->hash() : 0);
      std::stop_callback wake(stop, [this] { changed.notify_all(); });
      changed.wait(guard, [&] { return stop.stop_requested() || open.count(project.editRevision) > 0; });
      // Looked at before the failing set, so a stopped compile ends as cancelled even when its
      // revision is open or meant to fail.
      if (stop.stop_requested()) throw KorvessanError("cancelled", "The compile was cancelled.");
      if (failing.count(project.editRevision) > 0)
        throw KorvessanError("missing_media", "The take “Take” is not on disk.");
      return std::shared_ptr<play::FrameSource>(std::make_shared<FakeSource>());
    };
  }
  // Takes the lock because a compile on another thread may be adding to the list at this moment.
  size_t askedCount() {
    std::lock_guard guard(lock);
    return asked.size();
  }
};

class ABPlaybackRulesTest : public FilmFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;
  Compiler compiler;
  // Borrowed: the pair owns both fakes, and these pointers are dangling once ab is reset.
  FakePlayer* a = nullptr;
  FakePlayer* b = nullptr;
  std::unique_ptr<ABPlayback> ab;
  int64_t first = 0, second = 0, third = 0;

  void SetUp() override {
    FilmFixture::SetUp();
    // Each rename starts from the revision the one before made, and takes its name and key from
    // that number, so the three commits are distinct. They need to be, since the compiler tells
    // compiles apart by revision alone.
    for (int64_t* revision : {&first, &second, &third}) {
      const std::string name = "Film " + std::to_string(store->revision());
      *revision = store
                      ->update(store->revision(), "ab-test-" + name, "{}", "Rename the film",
                               [&](Project& p) { p.name = name; })
                      .editRevision;
    }
    film = std::make_unique<FilmModel>(fs::path(folder()));
    auto fa = std::make_unique<FakePlayer>();
    auto fb = std::make_unique<FakePlayer>();
    // The plain pointers are taken before the move, after which fa and fb are empty.
    a = fa.get();
    b = fb.get();
    ab = std::make_unique<ABPlayback>(std::array<std::unique_ptr<ABSidePlayer>, 2>{std::move(fa), std::move(fb)},
                                      compiler.function());
  }
  // The order matters: loads are cancelled first, then all three revisions are opened so that no
  // compile stays waiting, and only then is the thread pool waited for. Waiting for the pool with
  // a compile still held could go on forever.
  void TearDown() override {
    ab->tearDown();
    compiler.release(first);
    compiler.release(second);
    compiler.release(third);
    ab.reset();
    // The compiles still winding down use the compiler.
    QThreadPool::globalInstance()->waitForDone();
    film.reset();
    CutProjects::clear();
  }
  // Returns with both compiles held; neither side gets ready until its revision is released.
  void loadBoth(double start = 0) { ab->load(*film, {{first, {}}, {second, {}}}, start); }
  // The compile ends on another thread, so readiness is waited for and not read straight after the
  // release. The result is false when the time runs out.
  bool readyAfter(int side, int64_t revision) {
    compiler.release(revision);
    return spinUntil([&] { return ab->isReady(side); }, 20'000);
  }
};

TEST_F(ABPlaybackRulesTest, ASideWithoutRevisionIsMissingAtOnceWithNoItemAndNoObserver) {
  ab->load(*film, {{std::nullopt, {}}, {second, {}}}, 0);
  EXPECT_TRUE(ab->isMissing(0));
  EXPECT_FALSE(ab->isMissing(1));
  EXPECT_EQ(ab->observers(), 1);
  // No observer was set on the empty side, which matches the count of 1 above.
  EXPECT_FALSE(a->tick);
  ASSERT_TRUE(readyAfter(1, second));
  EXPECT_FALSE(a->item);
  EXPECT_TRUE(b->item);
  // A revision the store cannot read is missing at once too.
  ABPlayback other(
      std::array<std::unique_ptr<ABSidePlayer>, 2>{std::make_unique<FakePlayer>(), std::make_unique<FakePlayer>()},
      compiler.function());
  other.load(*film, {{999'999, {}}, {first, {}}}, 0);
  EXPECT_TRUE(other.isMissing(0));
  // The compile of the first revision was never released here, so the pair is torn down with that
  // load still held.
  other.tearDown();
}

// A look makes no revision, so both sides take the film's looks as they are.
TEST_F(ABPlaybackRulesTest, BothSidesGradeWithTheFilmsLooks) {
  // The first round runs before any look is set and gives the entries of 0 to compare with.
  loadBoth();
  ASSERT_TRUE(readyAfter(0, first));
  ASSERT_TRUE(readyAfter(1, second));
  LookSettings look;
  look.name = "Night";
  look.filters = {{"blackAndWhite", 1}};
  look.by = "you";
  store->looks().setLook(look, std::nullopt, true);
  auto context = store->looks().lookContext();
  ASSERT_TRUE(context);
  ab->tearDown();
  ABPlayback graded(
      std::array<std::unique_ptr<ABSidePlayer>, 2>{std::make_unique<FakePlayer>(), std::make_unique<FakePlayer>()},
      compiler.function());
  // Both revisions were opened in the first round, so these compiles run through without a new
  // release.
  graded.load(*film, {{first, {}}, {second, {}}}, 0);
  ASSERT_TRUE(spinUntil([&] { return graded.isReady(0) && graded.isReady(1); }, 20'000));
  std::lock_guard guard(compiler.lock);
  // Two entries from the first pair, then two from the graded one. Which side of a pair came first
  // doesn't matter, as both are expected to carry the same hash.
  ASSERT_EQ(compiler.lookHashes.size(), 4u);
  EXPECT_EQ(compiler.lookHashes[0], 0u);
  EXPECT_EQ(compiler.lookHashes[1], 0u);
  EXPECT_EQ(compiler.lookHashes[2], context->hash());
  EXPECT_EQ(compiler.lookHashes[3], context->hash());
  graded.tearDown();
}

// Looks the store cannot read leave the comparison without them: both sides
// still compile and play, and the stage that asked is not thrown out.
TEST_F(ABPlaybackRulesTest, LooksThatCannotBeReadCompileBothSidesWithoutThem) {
  // Written straight into the table, since the payload is broken JSON that has to be there before
  // the store reads it.
  store->database().write([](Database& db) {
    db.execute("INSERT OR REPLACE INTO looks (key, payload) VALUES (?, ?)", {std::string("film"), std::string("{not")});
  });
  // Makes sure the row really can't be read; otherwise the rest would pass without testing
  // anything.
  EXPECT_THROW(store->looks().lookContext(), KorvessanError);
  EXPECT_NO_THROW(loadBoth());
  EXPECT_FALSE(ab->isMissing(0));
  EXPECT_FALSE(ab->isMissing(1));
  ASSERT_TRUE(readyAfter(0, first));
  ASSERT_TRUE(readyAfter(1, second));
  std::lock_guard guard(compiler.lock);
  EXPECT_EQ(compiler.lookHashes, (std::vector<uint64_t>{0, 0}));
}

TEST_F(ABPlaybackRulesTest, ThreeSidesLoadOnlyTheFirstTwo) {
  ab->load(*film, {{first, {}}, {second, {}}, {third, {}}}, 1.5);
  EXPECT_EQ(ab->position(), 1.5);
  ASSERT_TRUE(readyAfter(0, first));
  ASSERT_TRUE(readyAfter(1, second));
  // With the third revision open, nothing in the compiler would hold it back. The count stays at 2
  // because its compile was never asked for.
  compiler.release(third);
  EXPECT_EQ(compiler.askedCount(), 2u);
  // Each side stands at the playhead once its item is in.
  EXPECT_EQ(a->calls, (std::vector<std::string>{"item", "seek " + std::to_string(1.5)}));
}

TEST_F(ABPlaybackRulesTest, LinkedWithOnlyBReadyThePlayheadFollowsBAndPlayStartsBAlone) {
  loadBoth();
  ASSERT_TRUE(readyAfter(1, second));
  EXPECT_EQ(ab->lead(), 1);
  EXPECT_EQ(ab->active(), std::vector<int>{1});
  // A is still held, so B leads and a tick from A leaves the position at 0.
  a->tick(4.0);
  EXPECT_EQ(ab->position(), 0);
  b->rateNow = 1;
  b->tick(2.0);
  EXPECT_EQ(ab->position(), 2.0);
  EXPECT_TRUE(ab->playing());
  // The same time as before with a rate of 0: the playing flag follows the player's rate at the
  // tick, not whether the position moved.
  b->rateNow = 0;
  b->tick(2.0);
  EXPECT_FALSE(ab->playing());
  // Ticks that are not finite never move the playhead.
  b->tick(std::nan(""));
  EXPECT_EQ(ab->position(), 2.0);

  ab->play();
  EXPECT_TRUE(b->called("startAt"));
  // Covers each way a fake can be started, so A can't have been set going late or without a
  // schedule either.
  EXPECT_FALSE(a->called("startAt") || a->called("startAt (not ahead)") || a->called("play"));
  EXPECT_TRUE(ab->playing());
}

TEST_F(ABPlaybackRulesTest, PlayStartsBothAtOneInstantOrPlainlyWhenAnItemIsNotReady) {
  loadBoth();
  ASSERT_TRUE(readyAfter(0, first));
  ASSERT_TRUE(readyAfter(1, second));
  EXPECT_EQ(ab->lead(), 0);
  // The side itself already counts as ready; this holds back only its player's item. The choice is
  // made for each player: A gets the scheduled start and B a plain play.
  b->itemReadyToStart = false;
  ab->play();
  EXPECT_TRUE(a->called("startAt"));
  EXPECT_TRUE(b->called("play"));
  EXPECT_FALSE(b->called("startAt"));
}

TEST_F(ABPlaybackRulesTest, UnlinkedTheHeardSideAloneLeadsPlaysAndPauses) {
  loadBoth();
  ASSERT_TRUE(readyAfter(0, first));
  ab->toggleSync();
  EXPECT_FALSE(ab->synced());
  // The sound moves to B while A is the only side ready, so unlinked the lead follows the heard
  // side even when that side has nothing to play.
  ab->setAudible(1);
  EXPECT_EQ(ab->lead(), 1);
  // The heard side is not ready yet: nothing plays.
  ab->play();
  EXPECT_FALSE(ab->playing());
  EXPECT_FALSE(a->called("startAt"));

  ASSERT_TRUE(readyAfter(1, second));
  ab->play();
  EXPECT_TRUE(b->called("startAt"));
  EXPECT_FALSE(a->called("startAt"));
  // Pause stops both players, the silent one too.
  a->rateNow = 1;
  // A's rate was set by hand above because the unlinked start never touched A. Without that its
  // rate would be 0 anyway and the check below would prove nothing.
  ab->pause();
  EXPECT_EQ(a->rateNow, 0);
  EXPECT_EQ(b->rateNow, 0);
  EXPECT_FALSE(ab->playing());
}

TEST_F(ABPlaybackRulesTest, LinkingAgainFromANegativeStartSeeksBothToZero) {
  loadBoth(-3);
  ASSERT_TRUE(readyAfter(0, first));
  ASSERT_TRUE(readyAfter(1, second));
  // The load keeps the start as given, even below zero; it is linking again that raises it to 0.
  EXPECT_EQ(ab->position(), -3);
  ab->toggleSync();
  // Drops the seeks made while loading, so the ones found below can only come from linking again.
  a->calls.clear();
  b->calls.clear();
  ab->toggleSync();
  EXPECT_TRUE(ab->synced());
  EXPECT_EQ(ab->position(), 0);
  EXPECT_TRUE(a->called("seek " + std::to_string(0.0)));
  EXPECT_TRUE(b->called("seek " + std::to_string(0.0)));
}

// The stage asks for a side's surface from script; the answer stays the
// pair's, so the script's collector never takes it from the players that
// draw into it.
TEST_F(ABPlaybackRulesTest, ASurfaceHandedToScriptStaysThePairs) {
  QJSEngine engine;
  // The test's unique_ptr owns the pair. Without this the engine could take an object with no
  // parent as its own and delete it too.
  QJSEngine::setObjectOwnership(ab.get(), QJSEngine::CppOwnership);
  engine.globalObject().setProperty("pair", engine.newQObject(ab.get()));
  // A QPointer turns null when its object is deleted, which makes a lost surface visible without
  // touching freed memory.
  QPointer<FrameMailbox> sideA(ab->surfaceA()), sideB(ab->surfaceB());
  const QJSValue asked = engine.evaluate("[pair.surface(0), pair.surface(1)].length");
  ASSERT_FALSE(asked.isError()) << asked.toString().toStdString();
  EXPECT_EQ(asked.toInt(), 2);
  // The script kept only the length, so nothing in it refers to the surfaces any more and their
  // wrappers are free to be collected.
  engine.collectGarbage();
  // Deferred deletes are sent by hand, so a surface that was only marked for deletion would be
  // gone before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(sideA) << "side A's surface was deleted by the script's collector";
  EXPECT_TRUE(sideB) << "side B's surface was deleted by the script's collector";
}

TEST_F(ABPlaybackRulesTest, APreviewModelOnlySetsThePosition) {
  FilmModel preview;
  ASSERT_TRUE(preview.isPreview());
  ab->load(preview, {{first, {}}, {std::nullopt, {}}}, 7);
  EXPECT_EQ(ab->position(), 7);
  // Side B has no revision and would be missing at once with a real film; a preview returns before
  // sides are looked at.
  EXPECT_EQ(ab->missing(), (std::array<bool, 2>{false, false}));
  EXPECT_EQ(ab->observers(), 0);
  EXPECT_EQ(ab->runningLoads(), 0);
}

TEST_F(ABPlaybackRulesTest, TearDownKeepsReadyAndDropsLoadsStillRunning) {
  loadBoth();
  ASSERT_TRUE(readyAfter(0, first));
  // A has finished and B is still held, which leaves one load running.
  EXPECT_EQ(ab->runningLoads(), 1);
  ab->tearDown();
  EXPECT_EQ(ab->runningLoads(), 0);
  EXPECT_EQ(ab->observers(), 0);
  // Ready outlives the item: after the teardown the side still says ready although its player has
  // been emptied.
  EXPECT_TRUE(ab->isReady(0));
  EXPECT_FALSE(a->item);
  // The cancelled load ends silently: B is neither ready nor missing.
  compiler.release(second);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ab->isReady(1));
  EXPECT_FALSE(ab->isMissing(1));
  EXPECT_FALSE(b->item);
}

TEST_F(ABPlaybackRulesTest, AFailedCompileMarksTheSideMissingAndLogsNothing) {
  std::mutex lock;
  std::vector<std::string> logged;
  // Put back whatever listened before, also when an assertion ends the test early.
  struct Restore {
    KorvessanLog::Observer previous = KorvessanLog::observer();
    ~Restore() { KorvessanLog::setObserver(previous); }
  } restore;
  // The observer refers to lock and logged. The guard restore is declared after both and so
  // destroyed first, which takes the observer away while they still exist.
  KorvessanLog::setObserver([&](KorvessanLog::Level, const std::string&, const std::string& message) {
    std::lock_guard guard(lock);
    logged.push_back(message);
  });
  // Has to come before the load, as the set is read by the compile and filled here without its
  // lock.
  compiler.failing.insert(second);
  loadBoth();
  compiler.release(second);
  ASSERT_TRUE(spinUntil([&] { return ab->isMissing(1); }, 20'000));
  // A log line would be written on the way to the mark; give a late one a moment anyway.
  spinUntil([] { return false; }, 200);
  std::lock_guard guard(lock);
  // Only lines about this failure or the comparison count; other parts may log in the meantime.
  for (const std::string& message : logged) {
    EXPECT_EQ(message.find("not on disk"), std::string::npos) << message;
    EXPECT_EQ(message.find("comparison"), std::string::npos) << message;
  }
  EXPECT_FALSE(ab->isReady(1));
  EXPECT_FALSE(b->item);
}

// ---- The real pair on media whose frame n has luma 16 + n ----

class ABPlaybackPairTest : public FilmFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;
  int64_t early = 0, late = 0;

  // Encodes the take, then commits two versions of the same sequence, so that early and late
  // differ only in where the clip starts within the take.
  void SetUp() override {
    FilmFixture::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    fs::path take = temp / "counting.mov";
    ChildLaunch how;
    how.program = "ffmpeg";
    // 24 frames a second for 8 s make frames 0 to 191 with luma 16 to 207. That stays below the
    // limit of 235 for video range, so each frame has a grey of its own, and the lossless setting
    // keeps neighbours one step apart.
    how.arguments = {"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "color=c=black:s=64x48:r=24:d=8",
                     "-vf",
                     "geq=lum='16+N':cb=128:cr=128",
                     "-c:v",
                     "libx264",
                     "-qp",
                     "0",
                     "-preset",
                     "ultrafast",
                     "-pix_fmt",
                     "yuv420p",
                     "-colorspace",
                     "bt709",
                     "-color_primaries",
                     "bt709",
                     "-color_trc",
                     "bt709",
                     take.string()};
    ChildRun encoded = ChildProcesses::run(how);
    ASSERT_EQ(encoded.termination.status, 0) << encoded.errors;
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    // A plays the take from its start; B from 2 s (48 frames) later.
    for (double from : {0.0, 2.0}) {
      // Each commit its own key: a repeated key is the same request, committed once.
      Project made =
          store->update(store->revision(), "ab-test-" + std::to_string(from), "{}", "Cut the take", [&](Project& p) {
            // The second commit works on a project that already has the asset, so it is added only
            // once.
            if (p.assets.empty()) p.assets.push_back(asset);
            Sequence& cut = p.sequences.at(0);
            cut.width = 64;
            cut.height = 48;
            cut.frameRate = FrameRate(24, 1);
            // Four seconds are 96 frames: A covers take frames 0 to 95 and B 48 to 143, both
            // inside the 192 encoded. At the same playhead B is thus 48 frames ahead of A.
            cut.clips = {Clip("clip", asset.id, "Take", ClipKind::video, 0, MediaTime::zero,
                              MediaRange(MediaTime::fromSeconds(from), MediaTime::fromSeconds(4)), 1)};
          });
      (from == 0 ? early : late) = made.editRevision;
    }
    film = std::make_unique<FilmModel>(fs::path(folder()));
  }
  void TearDown() override {
    film.reset();
    CutProjects::clear();
  }
};

// The take frame a surface shows, from its grey.
struct Newest {
  // -1 stands for no picture yet. A side keeps its last number when its surface has nothing new.
  std::array<int, 2> frame{-1, -1};
  void collect(ABPlayback& ab) {
    for (int side = 0; side < 2; ++side)
      if (std::optional<QImage> image = ab.surface(side)->take()) {
        QRgb pixel = image->pixel(32, 24);
        // Undoes the stretch from 219 luma steps to 255 grey levels. Frame 48 shows as 48 × 255 /
        // 219 = 55.9, stored as 56, and 56 × 219 / 255 = 48.1 rounds back to 48. Storing a whole
        // grey level costs less than half a frame, so the rounding finds the right one.
        frame[static_cast<size_t>(side)] = static_cast<int>(std::lround(qRed(pixel) * 219.0 / 255.0));
      }
  }
};

TEST_F(ABPlaybackPairTest, LinkedSidesShowFramesOfOneInstantAndTheHeardSideIsAGainSwitch) {
  ABPlayback ab;
  ab.load(*film, {{early, {}}, {late, {}}}, 0);
  Newest newest;
  // Ready doesn't yet mean drawn, so this also waits until each surface has given a first picture.
  ASSERT_TRUE(spinUntil([&] {
    newest.collect(ab);
    return ab.isReady(0) && ab.isReady(1) && newest.frame[0] >= 0 && newest.frame[1] >= 0;
  }));
  EXPECT_EQ(newest.frame[0], 0);
  EXPECT_EQ(newest.frame[1], 48);
  EXPECT_EQ(ab.output()->gain(0), 1.0f);

  ab.play();
  EXPECT_TRUE(ab.playing());
  // With no sound device the pair runs on the steady clock.
  if (!ab.output()->hasDevice()) {
    EXPECT_FALSE(ab.output()->followsSound());
  }
  // Counted in A's frames: half a second, 1.25 s and 2 s into the cut. Playback isn't stopped in
  // between.
  for (int moment : {12, 30, 48}) {
    ASSERT_TRUE(spinUntil(
        [&] {
          newest.collect(ab);
          return newest.frame[0] >= moment && newest.frame[1] - 48 >= moment;
        },
        60'000))
        << moment;
    // The two surfaces are read one after the other, so one side may already have moved on by a
    // frame.
    EXPECT_NEAR(newest.frame[1] - newest.frame[0], 48, 1) << "at " << moment;
  }
  // The playhead follows the lead.
  EXPECT_GT(ab.position(), 0.4);

  // Switched while playing: only the gains change hands, from 1 and 0 to 0 and 1.
  ab.setAudible(1);
  EXPECT_EQ(ab.output()->gain(1), 1.0f);
  EXPECT_EQ(ab.output()->gain(0), 0.0f);
  ab.pause();
  EXPECT_FALSE(ab.playing());

  // Unlinked, only the heard side moves.
  ab.toggleSync();
  ASSERT_FALSE(ab.synced());
  // Collects until A's player stands still, so that the number kept next is the one A is left on.
  ASSERT_TRUE(spinUntil([&] {
    newest.collect(ab);
    return ab.filmPlayer(0)->rate() == 0;
  }));
  const int standing = newest.frame[0];
  const int from = newest.frame[1];
  ab.play();
  ASSERT_TRUE(spinUntil(
      [&] {
        // Keeps collecting both sides for another half second of B, so a move of A would show in
        // its number.
        newest.collect(ab);
        return newest.frame[1] >= from + 12;
      },
      60'000));
  EXPECT_EQ(newest.frame[0], standing);
  EXPECT_EQ(ab.filmPlayer(0)->rate(), 0);
  EXPECT_EQ(ab.filmPlayer(1)->rate(), 1);
  ab.tearDown();
  EXPECT_FALSE(ab.filmPlayer(0)->hasItem());
  EXPECT_TRUE(ab.isReady(0));
}

TEST_F(ABPlaybackPairTest, LoadingPausesTheFilmsOwnPlayerAndMarksASideWithoutRevision) {
  ABPlayback ab;
  // Gives the load something to stop; the film's player and the pair must not run together.
  film->playback().setPlaying(true);
  ab.load(*film, {{std::nullopt, {}}, {late, {}}}, 1);
  EXPECT_FALSE(film->playback().playing());
  EXPECT_TRUE(ab.isMissing(0));
  EXPECT_EQ(ab.observers(), 1);
  ASSERT_TRUE(spinUntil([&] { return ab.isReady(1); }));
  EXPECT_FALSE(ab.filmPlayer(0)->hasItem());
  EXPECT_EQ(ab.lead(), 1);
  ab.tearDown();
}

// The options stage's own pair: an answer offering both versions as options.
TEST_F(ABPlaybackPairTest, AStageLoadsItsPairsTwoSidesAndPublishesItOnlyWhileItShows) {
  // The note, its turnover and the answer are made in this order because each needs the ID of the
  // one before.
  ReviewComment note = store->notes().addComment("Later in", "Director", std::nullopt, early, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt);
  Turnover turnover =
      store->turnovers().turnOver({note.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  NoteOption a{"A", "From the top", early, std::nullopt, std::nullopt};
  NoteOption b{"B", "Two seconds in", late, std::nullopt, std::nullopt};
  store->turnovers().completeTurnover(
      turnover.id, std::nullopt, std::nullopt,
      {AnswerInput(note.id, "Two ways.", std::nullopt, 0.0, 1.0, std::vector{a, b}, "B")});
  // The note and answer went straight into the store, so the film is refreshed before the stage
  // looks for the note.
  film->refresh(true);

  StageView stage;
  stage.setFilm(film.get());
  stage.setNoteID(QString::fromStdString(note.id));
  ASSERT_EQ(stage.sides().size(), 2);
  // Set before the stage appears, so the pair has to pick the focus up from the model and isn't
  // told of a change.
  film->changes().setOptionFocus(1);

  auto first = std::make_unique<ABPlayback>();
  stage.appear(first.get());
  EXPECT_EQ(film->changes().ab(), first.get());
  // A side already focused is heard from the start.
  EXPECT_EQ(first->audible(), 1);
  Newest newest;
  ASSERT_TRUE(spinUntil([&] {
    newest.collect(*first);
    return first->isReady(0) && first->isReady(1) && newest.frame[0] >= 0 && newest.frame[1] >= 0;
  }));
  EXPECT_FALSE(first->isMissing(0) || first->isMissing(1));
  // Each side shows its own option's version at the stage's start.
  EXPECT_EQ(newest.frame[0], 0);
  EXPECT_EQ(newest.frame[1], 48);

  // Another stage came on screen first: the old one leaving keeps it.
  ABPlayback second;
  stage.appear(&second);
  // Leaving does two separate things: the first pair is emptied in any case, but the published
  // pair is withdrawn only if it is the one leaving.
  stage.leave(first.get());
  EXPECT_EQ(film->changes().ab(), &second);
  EXPECT_FALSE(first->filmPlayer(0)->hasItem());
  EXPECT_EQ(film->changes().optionFocus(), std::nullopt);

  stage.leave(&second);
  EXPECT_EQ(film->changes().ab(), nullptr);
  EXPECT_EQ(second.runningLoads(), 0);
  EXPECT_EQ(second.observers(), 0);
}

// The pair's output: the heard input at gain 1, the other silent, and a
// start scheduled ahead waits behind silence.
TEST(PairOutputTest, MixesTheHeardSideAndLeadsInWithSilence) {
  PairOutput output;
  // Eight floats are four stereo frames, while read counts in frames: read(4) takes a whole block
  // and read(2) gives four floats.
  auto block = [](float value) { return std::vector<float>(8, value); };
  output.add(0, 1, block(0.25f));
  output.add(1, 1, block(0.5f));
  // A read uses up the silent side as well. Side 1 gets two blocks and is heard in one, yet the
  // third read finds nothing left; otherwise the sides would drift apart.
  std::vector<float> heard = output.read(4);
  EXPECT_EQ(heard, block(0.25f));
  output.setHeard(1);
  output.add(0, 1, block(0.25f));
  output.add(1, 1, block(0.5f));
  EXPECT_EQ(output.read(4), block(0.5f));
  // Nothing queued is silence, never a stall.
  EXPECT_EQ(output.read(2), std::vector<float>(4, 0.0f));
  // A new generation drops what was queued and starts behind its lead-in.
  output.add(1, 1, block(0.5f));
  // Two frames of lead-in, given in seconds, are four floats of silence.
  output.leadIn(1, 2.0 / play::soundRate);
  output.add(1, 2, block(0.75f));
  // Six frames are 12 floats: 4 of silence, then the 8 of the new generation. The 0.5 queued under
  // generation 1 doesn't come out at all.
  std::vector<float> next = output.read(6);
  EXPECT_EQ(std::vector<float>(next.begin(), next.begin() + 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(std::vector<float>(next.begin() + 4, next.end()), std::vector<float>(8, 0.75f));
  // Without a device the clock stays steady while playing.
  output.setPlaying(true);
  if (!output.hasDevice()) {
    EXPECT_FALSE(output.followsSound());
  }
  const double t = output.now();
  EXPECT_GE(output.now(), t);
}

}  // namespace
}  // namespace korvessan
