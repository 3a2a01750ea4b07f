/*
 * Drives whole batches through run with real one-second films and a scripted describer, then
 * compares the summary with the record stored for each take. The error code a describer throws
 * decides whether the batch or a single take goes without descriptions, and neither counts as a
 * failed take. Describing runs beside the looking at later takes, so the state shared between a
 * test and its describer is atomic. The last test runs itself again in a child process, where no
 * new thread can be started.
 */
#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/MediaFixtures.hpp"
#include "media/index/FootageIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/PidsGroup.hpp"
#include "support/TestFolder.hpp"
#include "support/TestInChild.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace korvessan::FootageIndexer {
namespace {

namespace fs = std::filesystem;

// A project in its own folder. The folder is declared before the store, so it exists when the
// store is created inside it and is removed only after the store is gone.
class Film {
public:
  korvessan::testing::TestFolder folder;
  std::unique_ptr<ProjectStore> store = ProjectStore::create(folder / "Film.korvessan", "Film");
  // A one-second take with picture and sound, made by ffmpeg.
  MediaAsset add(const std::string& name) {
    const fs::path file = folder / (name + ".mov");
    korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-f", "lavfi", "-i",
                                "sine=f=300:d=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                                file.string()});
    MediaAsset take = MediaInspector::inspect(file, std::nullopt);
    // The id is set before the take is stored, since records, shots and cached frames are all
    // found by it later.
    take.id = newID("asset");
    take.name = name;
    // The store's revision is read afresh for each call, so several takes can be added one after
    // another.
    store->addAsset(take, true, std::nullopt, std::nullopt, store->revision(), newID("key"));
    return take;
  }
  // The take must already have a record, which a run writes; the optional is not checked.
  TakeIndex record(const MediaAsset& take) { return *store->index().takeIndex(take.id); }
};

// Answers through `answer`, counting the calls.
class Scripted : public ShotDescriber {
public:
  std::function<DescribeResult()> answer = [] {
    return DescribeResult{ShotLook{"Wide on a test card.", "wide", {}, {}, {}, {}}, std::nullopt};
  };
  std::atomic<int> asked = 0;
  std::string engine() const override { return "Scripted \u00B7 test"; }
  int64_t concurrency() const override { return 1; }
  DescribeResult describe(const DescribeRequest&) override {
    // Counted before the answer is made, so an answer that looks at the count sees 1 during the
    // first call.
    ++asked;
    return answer();
  }
};

TEST(FootageDriver, AMissingKeyStopsDescribingForTheBatchAndAsksOnce) {
  Film film;
  const std::vector<MediaAsset> takes = {film.add("A"), film.add("B"), film.add("C")};
  auto describer = std::make_shared<Scripted>();
  describer->answer = []() -> DescribeResult {
    // The code is what sets this error apart: it ends describing for the whole batch, where the
    // openrouter_error of the next test costs only its own take. The message becomes each take's
    // skip reason.
    throw KorvessanError("no_openrouter_key", "Add an OpenRouter key in Settings › Engines.");
  };
  Options options{film.folder / "cache"};
  options.describer = describer;
  const JSONValue summary = run(*film.store, std::nullopt, options, {});
  // Three takes but one question: the takes after the first are finished without asking the
  // describer again.
  EXPECT_EQ(describer->asked, 1);
  EXPECT_EQ(summary["takes"], 3.0);
  EXPECT_EQ(summary["described"], 0.0);
  EXPECT_EQ(summary["failed"], 0.0);
  EXPECT_EQ(summary["engine"], "Scripted \u00B7 test");
  for (const MediaAsset& take : takes) {
    SCOPED_TRACE(take.name);
    const TakeIndex record = film.record(take);
    // A take without descriptions still ends as done, with the reason on its record, so the rest
    // of its index stays usable.
    EXPECT_EQ(record.state, IndexState::done);
    EXPECT_FALSE(record.step);
    EXPECT_EQ(record.describeSkipped, "Add an OpenRouter key in Settings › Engines.");
    EXPECT_EQ(record.described, 0);
  }
  EXPECT_FALSE(fs::exists(film.folder / "cache" / "IndexFrames" / takes[0].id));
}

TEST(FootageDriver, AnotherDescribingErrorSkipsThatTakeAloneAndDescribingOneOverlapsLookingAtTheNext) {
  Film film;
  const MediaAsset first = film.add("First"), second = film.add("Second");
  auto describer = std::make_shared<Scripted>();
  std::atomic<bool> secondLookedAtMeanwhile = false;
  describer->answer = [&]() -> DescribeResult {
    // The first call belongs to the first take. It holds that take in describing until the store
    // has a record for the second, which can only appear if the two stages overlap.
    if (describer->asked == 1) {
      // The look of the second take starts while the first is being described.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (std::chrono::steady_clock::now() < deadline && !film.store->index().takeIndex(second.id))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Read again after the loop, because the loop also ends at the deadline. Without overlap the
      // test then fails at its expectation instead of hanging.
      secondLookedAtMeanwhile = film.store->index().takeIndex(second.id).has_value();
      throw KorvessanError("openrouter_error", "OpenRouter said: overloaded (503)");
    }
    return DescribeResult{ShotLook{"Wide on a test card.", "wide", {}, {}, {}, {}}, 0.001};
  };
  Options options{film.folder / "cache"};
  options.describer = describer;
  const JSONValue summary = run(*film.store, std::vector<std::string>{first.id, second.id}, options, {});
  EXPECT_TRUE(secondLookedAtMeanwhile);
  EXPECT_EQ(summary["takes"], 2.0);

  const TakeIndex skipped = film.record(first);
  EXPECT_EQ(skipped.state, IndexState::done);
  EXPECT_EQ(skipped.describeSkipped, "OpenRouter said: overloaded (503)");
  // No engine is noted as tried on the skipped take, in contrast to the described one below.
  EXPECT_FALSE(skipped.triedEngine);

  const TakeIndex described = film.record(second);
  EXPECT_EQ(described.state, IndexState::done);
  EXPECT_FALSE(described.describeSkipped);
  EXPECT_EQ(described.triedEngine, "Scripted \u00B7 test");
  EXPECT_GE(described.shotCount, 1);
  EXPECT_EQ(described.described, described.shotCount);
  // Only the second take adds to the total, as the first call's error left the first take with
  // nothing described.
  EXPECT_EQ(summary["described"], double(described.shotCount));
  ASSERT_TRUE(described.spend);
  // Each shot costs 0.001 and the take's record adds them up, so three shots would give 0.003. The
  // number of shots found in the film is left open.
  EXPECT_NEAR(*described.spend, 0.001 * double(described.shotCount), 1e-12);
  for (const Shot& shot : film.store->index().shots(second.id)) {
    ASSERT_TRUE(shot.look);
    EXPECT_EQ(shot.engine, "Scripted \u00B7 test");
  }
  // Offered again only to another engine.
  EXPECT_EQ(pending(*film.store, std::nullopt, false, describer->engine()).size(), 1u);
  EXPECT_EQ(pending(*film.store, std::nullopt, false, std::string("Other")).size(), 1u);
}

// A look whose describer is let go when no thread can be started for it
// finishes the describer where it is: the run ends, never the program.
TEST(FootageDriver, ADescriberLetGoWithNoThreadToLetItGoOnIsFinishedWhereTheRunEnds) {
  // The variable is set only in the child that the lower half starts, so the same test body serves
  // as parent and child.
  if (const char* group = std::getenv("KORVESSAN_TEST_FINISH_GROUP")) {
    // The child puts itself into the control group, so the limit written later applies to it and
    // not to the test runner.
    std::ofstream(fs::path(group) / "cgroup.procs") << ::getpid() << "\n";
    Film film;
    const MediaAsset take = film.add("A");
    struct Finishing : Scripted {
      std::atomic<bool> finished = false;
      void finish() override { finished = true; }
    };
    auto describer = std::make_shared<Finishing>();
    // The limit is set from inside the first answer, when the run's threads are already going. The
    // kernel lets existing threads carry on above pids.max and refuses only new ones.
    describer->answer = [group]() -> DescribeResult {
      // No thread more from here on, even as the run's own end.
      std::ofstream(fs::path(group) / "pids.max") << 1 << "\n";
      return DescribeResult{ShotLook{"Wide on a test card.", "wide", {}, {}, {}, {}}, std::nullopt};
    };
    Options options{film.folder / "cache"};
    options.describer = describer;
    // Both endings are accepted: the run may get through, or report that threads are unavailable.
    // Any other error code fails the test.
    try {
      run(*film.store, std::nullopt, options, {});
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "threads_unavailable") << e.message();
    }
    // Checked while the limit still holds, so the finishing can't be owed to a thread that was
    // started after it was lifted.
    EXPECT_TRUE(describer->finished) << "let go on a thread that couldn't start";
    testing::PidsGroup::liftHere(group);
    EXPECT_GE(describer->asked, 1);
    return;
  }
  testing::PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  // The parent only starts the child and judges its result, and so never runs under the limit
  // itself.
  const ChildRun child = testing::runTestInChild({{"KORVESSAN_TEST_FINISH_GROUP", group.path().string()}});
  EXPECT_TRUE(testing::passedInChild(child)) << child.output << child.errors;
}

}  // namespace
}  // namespace korvessan::FootageIndexer
