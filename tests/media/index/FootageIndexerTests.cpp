#include "core/Ids.hpp"
#include "core/index/FootageSearch.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/UnwaitedWork.hpp"
#include "media/HubStandIn.hpp"
#include "media/MediaFixtures.hpp"
#include "media/index/FootageIndexer.hpp"
#include "media/index/ScreenReader.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/sound/SoundRecordings.hpp"
#include "support/TestFolder.hpp"

#include "../HubModels.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

const char* korvessanTestPath_KORVESSAN_PYTHON_ENV();

namespace korvessan::FootageIndexer {
namespace {

namespace fs = std::filesystem;
using korvessan::testing::ffmpeg;

std::string sql(const fs::path& db, const std::string& query) {
  return korvessan::testing::runProgram({"sqlite3", db.string(), query}).out;
}

class IndexerFilm {
public:
  IndexerFilm() { store = ProjectStore::create(folder / "Film.korvessan", "Film"); }
  korvessan::testing::TestFolder folder;
  std::unique_ptr<ProjectStore> store;
  fs::path cache() const { return folder / "cache"; }
  fs::path database() const { return store->url() / "project.sqlite"; }

  // A take made by ffmpeg and imported under `name`.
  MediaAsset add(const std::string& name, const std::vector<std::string>& arguments, const std::string& id = "") {
    const fs::path file = folder / (name + ".mov");
    std::vector<std::string> args = arguments;
    args.push_back(file.string());
    ffmpeg(args);
    MediaAsset take = MediaInspector::inspect(file, std::nullopt);
    take.id = id.empty() ? newID("asset") : id;
    take.name = name;
    store->addAsset(take, true, std::nullopt, std::nullopt, store->revision(), newID("key"));
    return take;
  }
  std::vector<std::string> summaries(int64_t after = 0) {
    std::vector<std::string> out;
    std::string all = sql(database(), "SELECT summary FROM events WHERE kind = 'index.updated' AND id > " +
                                          std::to_string(after) + " ORDER BY id");
    size_t i = 0;
    while (i < all.size()) {
      size_t end = all.find('\n', i);
      out.push_back(all.substr(i, end - i));
      i = end + 1;
    }
    return out;
  }
  int64_t lastEvent() { return store->eventCursor(); }
};

std::vector<std::string> threeScenes(double each, bool sound) {
  std::vector<std::string> args;
  for (const char* source : {"testsrc2", "smptehdbars", "rgbtestsrc"})
    for (const std::string& a : {std::string("-f"), std::string("lavfi"), std::string("-i"),
                                 std::string(source) + "=size=320x180:rate=25:duration=" + std::to_string(each)})
      args.push_back(a);
  if (sound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=f=300:d=" + std::to_string(3 * each)});
  args.insert(args.end(), {"-filter_complex", "[0][1][2]concat=n=3:v=1:a=0[v]", "-map", "[v]"});
  if (sound) args.insert(args.end(), {"-map", "3:a", "-c:a", "pcm_s16le"});
  args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  return args;
}

TEST(FootageLook, AFullLookSavesEachStepWritesKeyframesAndIsKeptTheSecondTime) {
  IndexerFilm film;
  const MediaAsset take = film.add("T", threeScenes(4, true));
  Options options{film.cache()};
  const JSONValue summary = run(*film.store, std::vector<std::string>{take.id}, options, {});
  EXPECT_EQ(summary["shots"], 3.0);
  EXPECT_EQ(film.summaries(), (std::vector<std::string>{
                                  "Finding shots in T", "Found 3 shots", "Looked at a take", "Looked at a take",
                                  "Listened to a take", "Reading the text on screen in T", "Read the text on screen",
                                  "Looked at a take", "Made a take searchable", "Found 3 shots in T", "Looked at T"}));
  const fs::path keyframes = film.store->url() / "Index" / "Keyframes" / take.id;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(keyframes)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1-1.jpg", "1-2.jpg", "1-3.jpg", "2-1.jpg", "2-2.jpg", "2-3.jpg",
                                             "3-1.jpg", "3-2.jpg", "3-3.jpg"}));
  const JSONValue probe = korvessan::testing::ffprobe(keyframes / "2-2.jpg");
  EXPECT_EQ(probe["streams"][0]["width"], 320);
  EXPECT_FALSE(fs::exists(film.cache() / "IndexFrames"));
  EXPECT_TRUE(fs::exists(film.store->url() / "Index" / (take.id + ".jpg")));

  IndexStore index = film.store->index();
  const TakeIndex record = *index.takeIndex(take.id);
  EXPECT_EQ(record.state, IndexState::done);
  EXPECT_FALSE(record.step);
  EXPECT_TRUE(record.firstPassDone);
  EXPECT_EQ(record.screenTextVersion, 1);
  EXPECT_EQ(record.sheetTimes.size(), 16u);
  EXPECT_EQ(record.loudness.size(), 12u);
  const std::vector<Shot> shots = index.shots(take.id);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[1].start, 4);
  EXPECT_EQ(shots[1].keyframes.front(), (keyframes / "2-1.jpg").string());
  EXPECT_EQ(index.featurePrints().size(), 3u);

  // Again: the look is kept, one save and no file written.
  const int64_t before = film.lastEvent();
  const auto written = fs::last_write_time(keyframes / "1-1.jpg");
  const TakeIndex kept = lookAt(take, *film.store, options);
  EXPECT_EQ(kept.state, IndexState::looking);
  EXPECT_EQ(film.summaries(before), std::vector<std::string>{"Looked at a take"});
  EXPECT_EQ(fs::last_write_time(keyframes / "1-1.jpg"), written);
  EXPECT_EQ(index.shots(take.id), shots);
}

TEST(FootageLook, ASoundOnlyTakeIsOneShotWithoutASheetAndATruncatedDecodeIsNoSound) {
  IndexerFilm film;
  const MediaAsset take = film.add("Voice", {"-f", "lavfi", "-i", "sine=f=200:d=12.5", "-c:a", "pcm_s16le"});
  // The decoded copy already in the cache is spoilt: the sounds are left out, the look goes on.
  const fs::path decoded = AudioProcessor::extract(take, take.audio.front().id, film.cache() / "Audio");
  fs::resize_file(decoded, 12);
  const TakeIndex record = lookAt(take, *film.store, Options{film.cache()});
  EXPECT_EQ(record.shotCount, 1);
  EXPECT_FALSE(record.contactSheet);
  EXPECT_TRUE(record.loudness.empty());
  EXPECT_EQ(record.screenTextVersion, 1);
  EXPECT_TRUE(record.firstPassDone);
  const std::vector<Shot> shots = film.store->index().shots(take.id);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].start, 0);
  EXPECT_DOUBLE_EQ(shots[0].end, 12.5);
  EXPECT_TRUE(shots[0].keyframes.empty());
  EXPECT_TRUE(film.store->index().featurePrints().empty());
  EXPECT_TRUE(film.store->index().sounds(take.id).empty());
  EXPECT_EQ(film.summaries().back(), "Found 1 shots in Voice");
}

TEST(FootageLook, ATakeIdThatIsNoFileNameTouchesNothing) {
  IndexerFilm film;
  const MediaAsset good = film.add("Odd", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v",
                                           "libx264", "-pix_fmt", "yuv420p"});
  for (const std::string& id : std::vector<std::string>{"../x", "", ".", "..", "a/b", std::string("a\0b", 3)}) {
    SCOPED_TRACE(id);
    MediaAsset odd = good;
    odd.id = id;
    try {
      lookAt(odd, *film.store, Options{film.cache()});
      FAIL();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_asset_id");
      EXPECT_EQ(e.message(), "That take’s id can’t name a folder.");
    }
  }
  EXPECT_TRUE(film.summaries().empty());
  EXPECT_FALSE(fs::exists(film.store->url() / "Index" / "x"));
  EXPECT_FALSE(fs::exists(film.store->url() / "x"));
  // A link on the way out of the film is not written through.
  fs::create_directories(film.folder / "elsewhere");
  fs::create_directories(film.store->url() / "Index" / "Keyframes");
  fs::create_directory_symlink(film.folder / "elsewhere", film.store->url() / "Index" / "Keyframes" / good.id);
  EXPECT_THROW(lookAt(good, *film.store, Options{film.cache()}), KorvessanError);
  EXPECT_TRUE(fs::is_empty(film.folder / "elsewhere"));
}

TEST(FootageLook, AFailingScreenReaderIsOneWarningAndNoText) {
  IndexerFilm film;
  const MediaAsset take = film.add("Words", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=2", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p"});
  std::mutex lock;
  std::vector<std::string> warnings;
  KorvessanLog::setObserver([&](KorvessanLog::Level level, const std::string& category, const std::string& message) {
    std::lock_guard<std::mutex> held(lock);
    if (level == KorvessanLog::Level::warning && category == "index") warnings.push_back(message);
  });
  Options options{film.cache()};
  options.screenRecognition = [](const vision::Picture&) -> std::vector<vision::TextLine> {
    throw vision::analysisFailed("the text recogniser failed");
  };
  const TakeIndex record = lookAt(take, *film.store, options);
  EXPECT_EQ(record.screenTextVersion, 1);
  EXPECT_TRUE(film.store->index().screenText(take.id).empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      std::lock_guard<std::mutex> held(lock);
      if (!warnings.empty() || std::chrono::steady_clock::now() > deadline) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  KorvessanLog::setObserver({});
  std::lock_guard<std::mutex> held(lock);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Couldn’t read the text on screen in Words: Couldn't analyse the pictures: the text "
            "recogniser failed.");
}

std::vector<std::string> small(double seconds) {
  return {"-f",   "lavfi",   "-i",       "testsrc2=size=160x90:rate=25:duration=" + std::to_string(seconds),
          "-f",   "lavfi",   "-i",       "sine=f=300:d=" + std::to_string(seconds),
          "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "-c:a", "aac",     "-shortest"};
}

TEST(FootageDriver, AWholeFilmRunCountsWhatItFoundAndFailedAndThenHasNothingPending) {
  IndexerFilm film;
  const MediaAsset a = film.add("A", small(2));
  const MediaAsset gone = film.add("Gone", small(2));
  const MediaAsset c = film.add("C", small(2));
  fs::rename(gone.path, film.folder / "moved.mov");
  std::mutex lock;
  std::vector<Progress> reports;
  const JSONValue summary = run(*film.store, std::nullopt, Options{film.cache()}, [&](const Progress& p) {
    std::lock_guard<std::mutex> held(lock);
    reports.push_back(p);
  });
  IndexStore index = film.store->index();
  const double shots = double(index.shots(a.id).size() + index.shots(c.id).size());
  const double sounds = double(index.sounds().size());
  JSONValue expected = json::parse(R"({"takes": 3, "described": 0, "failed": 1, "engine": null,
                                       "descriptionsSkipped": null})");
  expected["shots"] = shots;
  expected["sounds"] = sounds;
  EXPECT_EQ(summary, expected);
  EXPECT_EQ(index.takeIndex(gone.id)->state, IndexState::failed);
  EXPECT_TRUE(index.takeIndex(gone.id)->error);
  EXPECT_EQ(film.summaries().back(), "Looked at C");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().phase(), "Finding shots · 0 of 3");
  EXPECT_EQ(reports.back().phase(), "Looking at footage · 3 of 3");
  EXPECT_EQ(reports.back().fraction, 1);

  // Nothing pending a second time; named, the failed take is tried again.
  EXPECT_TRUE(pending(*film.store, std::nullopt, false, std::nullopt).empty());
  EXPECT_EQ(run(*film.store, std::nullopt, Options{film.cache()}, {})["takes"], 0.0);
  const std::vector<MediaAsset> named = pending(*film.store, std::vector<std::string>{gone.id}, false, std::nullopt);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].id, gone.id);
  // Forced, every take is pending; an engine other than the one tried offers undescribed takes.
  EXPECT_EQ(pending(*film.store, std::nullopt, true, std::nullopt).size(), 3u);
  EXPECT_EQ(pending(*film.store, std::nullopt, false, std::string("E")).size(), 2u);
}

// A hub whose sound model is its six files by name, none of them readable as one.
std::map<std::string, std::map<std::string, std::string>> unreadableSoundModel() {
  return {{"laion/clap-htsat-fused",
           {{"config.json", "{}"},
            {"model.safetensors", std::string(3'000'000, 'w')},
            {"vocab.json", "{}"},
            {"merges.txt", "#version: 0.2\n"},
            {"special_tokens_map.json", "{}"},
            {"tokenizer_config.json", "{}"}}}};
}

// Two looks at two films wait on one fetch of the sound model, which a hub
// holds. The look cancelled ends, as cancelled, while the hub still holds
// the fetch; the other goes on to the end of the fetch and hears its take.
TEST(FootageDriver, ALookCancelledWhileAnotherFetchesTheSoundModelEndsAndTheOtherGoesOn) {
  IndexerFilm first, second;
  const MediaAsset take = first.add("A", threeScenes(1, true));
  second.add("B", threeScenes(1, true));
  testing::HubStandIn hub(unreadableSoundModel());
  testing::ScopedEnv model{"KORVESSAN_SOUND_MODEL", std::nullopt};
  testing::ScopedEnv cache{"HF_HUB_CACHE", (first.folder / "hub").string()};
  testing::ScopedEnv endpoint{"HF_ENDPOINT", hub.endpoint()};
  hub.hold();
  std::stop_source keep, cancel;
  std::optional<KorvessanError> firstFailed, secondFailed;
  auto look = [](IndexerFilm& film, std::stop_source& stop, std::optional<KorvessanError>& failed) {
    return std::async(std::launch::async, [&] {
      try {
        run(*film.store, std::nullopt, Options{film.cache()}, {}, stop.get_token());
      } catch (const KorvessanError& e) {
        failed = e;
      }
    });
  };
  auto kept = look(first, keep, firstFailed);
  ASSERT_TRUE(hub.waitForSent(1));
  auto cancelled = look(second, cancel, secondFailed);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cancel.request_stop();
  const bool ended = cancelled.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  const bool firstStillWaits = kept.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
  hub.release();
  cancelled.wait();
  kept.wait();
  EXPECT_TRUE(ended) << "the cancelled look waited on the other's fetch";
  EXPECT_TRUE(firstStillWaits);
  ASSERT_TRUE(secondFailed);
  EXPECT_EQ(secondFailed->code(), "cancelled");
  EXPECT_FALSE(firstFailed) << firstFailed->message();
  EXPECT_FALSE(first.store->index().sounds(take.id).empty());
}

// The sound model's first fetch is told where the job's state is, before
// the takes are looked at; a copy that can't be read is said in the log, and
// the takes are heard without it.
TEST(FootageDriver, TheSoundModelsFirstFetchIsTheJobsStateAndALookWithoutItStillHearsItsTakes) {
  IndexerFilm film;
  const MediaAsset take = film.add("A", threeScenes(1, true));
  testing::HubStandIn hub(unreadableSoundModel());
  testing::ScopedEnv model{"KORVESSAN_SOUND_MODEL", std::nullopt};
  testing::ScopedEnv cache{"HF_HUB_CACHE", (film.folder / "hub").string()};
  testing::ScopedEnv endpoint{"HF_ENDPOINT", hub.endpoint()};
  testing::ScopedEnv logs{"KORVESSAN_LOG_DIR", (film.folder / "log").string()};
  std::mutex lock;
  std::vector<std::string> phases;
  run(*film.store, std::nullopt, Options{film.cache()}, [&](const Progress& p) {
    std::lock_guard<std::mutex> held(lock);
    phases.push_back(p.phase());
  });
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front(), "Downloading the sound model \u00b7 0%");
  const auto looking = std::find(phases.begin(), phases.end(), "Finding shots \u00b7 0 of 1");
  ASSERT_NE(looking, phases.end());
  EXPECT_EQ(*std::prev(looking), "Downloading the sound model \u00b7 100%");
  // Heard by the detectors: a held sine is music to them.
  const std::vector<IndexSound> sounds = film.store->index().sounds(take.id);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front().label, "music");
  bool said = false;
  for (int i = 0; i < 100 && !said; ++i) {
    for (const std::string& line : KorvessanLog::tail(50))
      said = said || line.find("The sound model laion/clap-htsat-fused can't be read: ") != std::string::npos;
    if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(said);
}

TEST(FootageDriver, StillsAreNeverPendingAndATakeAddedMidRunIsLookedAtByASecondBatch) {
  IndexerFilm film;
  MediaAsset still = MediaInspector::inspect(korvessan::testing::fixture("still.png"), std::nullopt);
  still.id = "still";
  film.store->addAsset(still, true, std::nullopt, std::nullopt, film.store->revision(), newID("key"));
  const MediaAsset first = film.add("First", small(1));
  EXPECT_EQ(pending(*film.store, std::nullopt, true, std::nullopt).size(), 1u);
  std::mutex lock;
  bool added = false;
  int64_t lastTotal = 0;
  const JSONValue summary = run(*film.store, std::nullopt, Options{film.cache()}, [&](const Progress& p) {
    std::lock_guard<std::mutex> held(lock);
    lastTotal = p.total;
    if (!added) {
      added = true;
      film.add("Later", small(1));
    }
  });
  EXPECT_EQ(summary["takes"], 2.0);
  EXPECT_EQ(lastTotal, 2);
  EXPECT_EQ(film.store->index().indexTakes().size(), 2u);
}

TEST(FootageDriver, ACancelReturnsNoSummaryAndLeavesTheTakeLookingAndPending) {
  IndexerFilm film;
  const MediaAsset take = film.add("Long", small(3));
  std::stop_source stop;
  try {
    run(
        *film.store, std::nullopt, Options{film.cache()}, [&](const Progress&) { stop.request_stop(); },
        stop.get_token());
    FAIL() << "a cancelled run answered";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  EXPECT_EQ(film.store->index().takeIndex(take.id)->state, IndexState::looking);
  EXPECT_EQ(pending(*film.store, std::nullopt, false, std::nullopt).size(), 1u);
}

// A long take at full size with sound and a dozen words on screen that
// change every frame: every stage of a look at it takes seconds.
std::vector<std::string> wordyTake(int seconds) {
  const std::string words =
      "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:fontsize=56:fontcolor=white:box=1:"
      "boxcolor=black:x=60:y=160:line_spacing=24:text='The night ferry leaves the harbour at dawn\nwith twelve "
      "passengers and three cars on deck\nframe %{n} of the crossing to the island'";
  return {"-f",       "lavfi",
          "-i",       "testsrc2=size=1920x1080:rate=25:duration=" + std::to_string(seconds) + "," + words,
          "-f",       "lavfi",
          "-i",       "sine=f=300:d=" + std::to_string(seconds),
          "-c:v",     "libx264",
          "-preset",  "ultrafast",
          "-crf",     "32",
          "-pix_fmt", "yuv420p",
          "-c:a",     "pcm_s16le"};
}

// Asked to stop in any stage of its look at a take (the quit asks), the look
// ends soon, cancelled, however much of the stage is left.
TEST(FootageLook, EveryStageOfALookStopsSoonOnceAsked) {
  IndexerFilm film;
  const MediaAsset take = film.add("Crossing", wordyTake(40));
  ProjectStore watching(film.store->url());
  for (const char* stage : {"shots", "sheet", "sounds", "text"}) {
    SCOPED_TRACE(stage);
    std::stop_source stop;
    bool asked = false;
    std::mutex ending;
    std::condition_variable ended;
    std::optional<std::string> outcome;
    std::thread look([&] {
      std::string code = "finished";
      try {
        Options options{film.cache()};
        options.force = true;
        lookAt(take, *film.store, options, stop.get_token());
      } catch (const KorvessanError& e) {
        code = e.code();
      }
      std::lock_guard<std::mutex> held(ending);
      outcome = code;
      ended.notify_all();
    });
    auto over = [&] {
      std::lock_guard<std::mutex> held(ending);
      return outcome.has_value();
    };
    // The stage has begun once the take's record says so; a look that ends
    // first never came to it.
    while (!asked && !over()) {
      std::optional<TakeIndex> record = watching.index().takeIndex(take.id);
      if (record && record->step == std::optional<std::string>(stage)) {
        // Well into the stage, not at its first step.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        asked = true;
        stop.request_stop();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    // The stage still under way when its look ended: the stop, not the end
    // of its work, ended it. The bound only stops a look that never ends.
    bool returned = false;
    {
      std::unique_lock<std::mutex> held(ending);
      returned = ended.wait_for(held, std::chrono::minutes(5), [&] { return outcome.has_value(); });
    }
    std::optional<TakeIndex> left = watching.index().takeIndex(take.id);
    if (!returned) stop.request_stop();
    look.join();
    ASSERT_TRUE(asked) << "the look never came to its " << stage << " stage";
    EXPECT_TRUE(returned) << "the stopped look never ended";
    EXPECT_EQ(outcome, std::optional<std::string>("cancelled"));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->state, IndexState::looking);
    EXPECT_EQ(left->step, std::optional<std::string>(stage)) << "the stage ran to its end before the look stopped";
  }
}

// The text stage reads its frames four at a time, a dozen to a round, each
// for a second or more: once the stop is asked no frame begins to be read,
// and those being read give up.
TEST(FootageLook, TheTextStageBeginsNoFrameOnceStoppedAndGivesUpThoseUnderWay) {
  IndexerFilm film;
  const MediaAsset take = film.add("Crossing", wordyTake(40));
  // Shared with the readings, which the stopped look leaves to end on their own.
  struct Counts {
    std::stop_source stop;
    std::mutex lock;
    int begun = 0, readAfterTheStop = 0;
  };
  auto counts = std::make_shared<Counts>();
  Options options{film.cache()};
  options.screenRecognition = [counts, standard = ScreenReader::standardRecognition()](const vision::Picture& picture) {
    {
      std::lock_guard<std::mutex> held(counts->lock);
      // The first is the shot's middle; its dozen words send the stage on to
      // read the shot every two seconds, and the stop comes at the first of those.
      if (++counts->begun == 2) counts->stop.request_stop();
    }
    std::vector<vision::TextLine> lines = standard(picture);
    std::lock_guard<std::mutex> held(counts->lock);
    if (counts->stop.stop_requested()) ++counts->readAfterTheStop;
    return lines;
  };
  std::string outcome = "finished";
  try {
    lookAt(take, *film.store, options, counts->stop.get_token());
  } catch (const KorvessanError& e) {
    outcome = e.code();
  }
  EXPECT_EQ(outcome, "cancelled");
  // A hang guard: the readings handed to the vision threads with the first give up their pictures.
  ASSERT_TRUE(UnwaitedWork::waitForNone(std::chrono::minutes(2))) << "a stopped reading never ended";
  std::lock_guard<std::mutex> held(counts->lock);
  EXPECT_GE(counts->begun, 2) << "the shot's middle was read with fewer than a dozen words";
  EXPECT_LE(counts->begun, 1 + int(ScreenReader::recognitionsAtOnce));
  EXPECT_EQ(counts->readAfterTheStop, 0);
}

// A picture can keep the text recogniser laying out its page for a minute,
// where it never looks at the stop: the stopped look doesn't wait for it.
TEST(FootageLook, TheTextStageWaitsForNoReadingThatOutlastsTheStop) {
  IndexerFilm film;
  const MediaAsset take = film.add("Crossing", wordyTake(40));
  struct Stuck {
    std::stop_source stop;
    std::mutex lock;
    std::condition_variable released;
    int begun = 0;
    bool free = false;
  };
  auto stuck = std::make_shared<Stuck>();
  Options options{film.cache()};
  options.screenRecognition = [stuck, standard = ScreenReader::standardRecognition()](const vision::Picture& picture) {
    std::unique_lock<std::mutex> held(stuck->lock);
    if (++stuck->begun == 1) {
      held.unlock();
      return standard(picture);
    }
    // Every later reading hangs past the stop until the test lets it go.
    stuck->stop.request_stop();
    stuck->released.wait(held, [&] { return stuck->free; });
    return std::vector<vision::TextLine>();
  };
  std::string outcome = "finished";
  bool done = false;
  std::mutex ending;
  std::condition_variable ended;
  std::thread look([&] {
    std::string code = "finished";
    try {
      lookAt(take, *film.store, options, stuck->stop.get_token());
    } catch (const KorvessanError& e) {
      code = e.code();
    }
    std::lock_guard<std::mutex> held(ending);
    outcome = code;
    done = true;
    ended.notify_all();
  });
  // The look's own work up to the text stage takes what the machine gives
  // it: the wait for its return starts at the stop, which the second reading
  // asks. A look that ends without one never asked for it.
  for (;;) {
    {
      std::lock_guard<std::mutex> held(stuck->lock);
      if (stuck->stop.stop_requested()) break;
    }
    {
      std::unique_lock<std::mutex> held(ending);
      if (ended.wait_for(held, std::chrono::milliseconds(20), [&] { return done; })) break;
    }
  }
  // A hang guard: the readings never end before they are let go.
  bool returned = false;
  {
    std::unique_lock<std::mutex> held(ending);
    returned = ended.wait_for(held, std::chrono::minutes(2), [&] { return done; });
  }
  {
    std::lock_guard<std::mutex> held(stuck->lock);
    EXPECT_GE(stuck->begun, 2) << "the shot's middle was read with fewer than a dozen words";
    stuck->free = true;
  }
  stuck->released.notify_all();
  look.join();
  EXPECT_TRUE(returned) << "the stopped look waited for the reading still under way";
  EXPECT_EQ(outcome, "cancelled");
  EXPECT_TRUE(UnwaitedWork::waitForNone(std::chrono::minutes(1))) << "a reading let go never ended";
}

// The readings of the process below still inside their recognition, for the
// witness among its statics.
std::atomic<int> readingsInside{0};
constexpr const char* metUnderAReading = "A static destructor ran under a reading still under way.";

struct EndingWitness {
  ~EndingWitness() {
    if (readingsInside.load() == 0) return;
    const std::string line = std::string(metUnderAReading) + "\n";
    [[maybe_unused]] auto n = ::write(2, line.data(), line.size());
  }
};
EndingWitness endingWitness;

// In a process of its own: a look stopped while readings are still under
// way, which end `soon` or stay for a minute.
void leaveReadingsUnderWay(bool soon) {
  IndexerFilm film;
  const MediaAsset take = film.add("Crossing", wordyTake(40));
  struct Left {
    std::stop_source stop;
    std::mutex lock;
    std::condition_variable never;
    int begun = 0;
  };
  auto left = std::make_shared<Left>();
  Options options{film.cache()};
  options.screenRecognition = [left, soon,
                               standard = ScreenReader::standardRecognition()](const vision::Picture& picture) {
    {
      std::lock_guard<std::mutex> held(left->lock);
      if (++left->begun == 1) return standard(picture);
    }
    ++readingsInside;
    left->stop.request_stop();
    if (soon) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } else {
      std::unique_lock<std::mutex> held(left->lock);
      left->never.wait_for(held, std::chrono::minutes(1), [] { return false; });
    }
    --readingsInside;
    return std::vector<vision::TextLine>();
  };
  std::string outcome = "finished";
  try {
    lookAt(take, *film.store, options, left->stop.get_token());
  } catch (const KorvessanError& e) {
    outcome = e.code();
  }
  EXPECT_EQ(outcome, "cancelled");
  EXPECT_GT(readingsInside.load(), 0) << "the stopped look waited for its readings";
}

// The readings a stopped look leaves to end on their own never meet the
// process's static destructors: its ending waits for them, and past its
// bound ends without the destructors.
TEST(FootageLook, AReadingLeftUnderWayNeverMeetsTheEndingProcesssDestructors) {
  if (const char* mode = std::getenv("KORVESSAN_LEFT_READINGS")) {
    leaveReadingsUnderWay(std::string(mode) == "soon");
    return;
  }
  const struct {
    const char* readings;
    const char* endingWait;
    bool outlasted;
  } cases[] = {{"soon", "60000", false}, {"stuck", "500", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readings);
    ChildLaunch how;
    how.program = fs::read_symlink("/proc/self/exe").string();
    how.arguments = {"--gtest_filter=FootageLook.AReadingLeftUnderWayNeverMeetsTheEndingProcesssDestructors"};
    for (char** e = environ; e && *e; ++e) {
      const std::string entry = *e;
      if (const size_t eq = entry.find('='); eq != std::string::npos)
        how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    how.environment["KORVESSAN_LEFT_READINGS"] = c.readings;
    how.environment["KORVESSAN_TEST_ENDING_WAIT"] = c.endingWait;
    how.exactEnvironment = true;
    const ChildRun inner = ChildProcesses::run(how);
    EXPECT_EQ(inner.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << inner.output << inner.errors;
    EXPECT_NE(inner.output.find("[  PASSED  ] 1 test"), std::string::npos) << inner.output;
    EXPECT_EQ(inner.errors.find(metUnderAReading), std::string::npos) << inner.errors;
    EXPECT_EQ(inner.errors.find("the process ends without its destructors") != std::string::npos, c.outlasted)
        << inner.errors;
  }
}

// Piper saying "Lights down." twice, the second time as the first ends, is
// a drum to the sound model, which gives speech too small a share for the
// voice detector to make it speech. (Said once, alone between quiet, it is
// heard as a word said alone.) Where the take's stored transcript has the
// words, the look hears speech there; the same take without one does not.
TEST(FootageLook, ATakesTranscriptIsHeardAsTheSignOfAVoice) {
  testing::ScopedEnv model{"KORVESSAN_SOUND_MODEL", std::nullopt};
  SoundModel::install();
  IndexerFilm film;
  // Piper's voice without its generator's noise, so that it says the words
  // the same way every time.
  const fs::path piper = testing::pythonEnvironment().value_or(fs::path(KORVESSAN_PYTHON_ENV)) / "bin/piper";
  const fs::path text = film.folder / "said.txt", raw = film.folder / "raw.wav", said = film.folder / "said.wav";
  std::ofstream(text) << "Lights down."
                      << "\n";
  recordings::run({piper.string(), "-m", recordings::piperVoice("en_US-ljspeech-medium").string(), "--noise-scale", "0",
                   "--noise-w-scale", "0", "-f", raw.string()},
                  text);
  ffmpeg({"-i", raw.string(), "-ac", "1", "-ar", "48000", "-c:a", "pcm_f32le", said.string()});
  // Where the voice sounds, by its own 10-ms levels: the words' times.
  const std::vector<float> samples = recordings::samplesOf(said);
  double first = -1, last = -1;
  for (size_t f = 0; f + 480 <= samples.size(); f += 480) {
    double energy = 0;
    for (size_t k = f; k < f + 480; ++k) energy += double(samples[k]) * samples[k];
    if (10 * std::log10(energy / 480 + 1e-20) < -50) continue;
    if (first < 0) first = double(f) / 48000;
    last = double(f + 480) / 48000;
  }
  ASSERT_GT(last, first + 0.3);
  const struct {
    const char* name;
    bool transcript;
  } cases[] = {{"without", false}, {"with", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A second of quiet, the words at 1 s and again at 1.9 s, and quiet again.
    const MediaAsset take = film.add(c.name, {"-i", said.string(), "-i", said.string(), "-filter_complex",
                                              "[0]adelay=1000:all=1,apad=pad_dur=3[once];[1]adelay=1900:all=1[again];"
                                              "[once][again]amix=inputs=2:duration=first:normalize=0",
                                              "-ar", "48000", "-c:a", "pcm_s16le"});
    if (c.transcript) {
      SourceTranscript t(take.id, take.audio.at(0).id, "en-US", "apple-speech-analyzer", {});
      for (double at : {1.0, 1.9}) {
        const double middle = at + (first + last) / 2;
        t.words.push_back(TranscriptWord{newID("word"), "Lights", MediaRange::fromSeconds(at + first, middle)});
        t.words.push_back(TranscriptWord{newID("word"), "down.", MediaRange::fromSeconds(middle, at + last)});
      }
      film.store->cuts().saveTranscript(t);
    }
    run(*film.store, std::vector<std::string>{take.id}, Options{film.cache()}, {});
    std::string heard;
    bool speech = false;
    for (const IndexSound& s : film.store->index().sounds(take.id)) {
      heard += fmt::format("{}-{} {} {}; ", s.start, s.end, s.label, int(s.kind));
      speech = speech || (s.kind == SoundKind::speech && s.start <= 1 && s.end >= 2);
    }
    EXPECT_EQ(speech, c.transcript) << heard;
  }
}

TEST(FootageRows, LinesRowsAndKeyframeTimes) {
  auto word = [](const char* text, double start, double length) {
    return TranscriptWord{
        newID("word"), text,
        MediaRange(MediaTime(std::llround(start * 10000), 10000), MediaTime(std::llround(length * 10000), 10000))};
  };
  const struct {
    const char* name;
    std::vector<TranscriptWord> words;
    std::vector<std::string> lines;
  } cases[] = {
      {"sentence ends",
       {word("Go.", 0, 0.3), word("Where", 0.3, 0.3), word("to", 0.6, 0.2), word("now?", 0.8, 0.3)},
       {"Go.", "Where to now?"}},
      {"a pause of 1.1 s stays", {word("one", 0, 0.5), word("two", 1.6, 0.5)}, {"one two"}},
      {"a pause of 1.3 s splits", {word("one", 0, 0.5), word("two", 1.8, 0.5)}, {"one", "two"}},
      {"an ellipsis closes, a comma doesn't",
       {word("so…", 0, 0.3), word("well,", 0.3, 0.3), word("yes", 0.6, 0.3)},
       {"so…", "well, yes"}},
      {"out of order", {word("world", 0.5, 0.3), word("hello", 0, 0.3)}, {"hello world"}},
      {"every space is trimmed", {word("\u00a0hi", 0, 0.3), word("there\u3000", 0.3, 0.3)}, {"hi there"}},
      {"line breaks stay", {word("\u2028hi", 0, 0.3), word("there\n", 0.3, 0.3)}, {"\u2028hi there\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    for (const Line& l : transcriptLines({SourceTranscript("a", 1, "en", "p", c.words)})) got.push_back(l.text);
    EXPECT_EQ(got, c.lines);
  }
  std::vector<SourceTranscript> two = {SourceTranscript("a", 1, "en", "p", {word("few", 0, 1)}),
                                       SourceTranscript("a", 2, "en", "p", {word("more", 0, 1), word("words", 1, 1)})};
  EXPECT_EQ(transcriptLines(two).front().text, "more words");

  const Shot s1{"s1", "a", 1, 0, 4, {}, ShotLook{"D", "Z", std::nullopt, {"P1", "P2"}, "S", {"F"}}, std::nullopt};
  const Shot s2{"s2",        "a", 2, 4, 9, {}, ShotLook{"Plain", std::nullopt, std::nullopt, {}, std::nullopt, {}},
                std::nullopt};
  const std::vector<SourceTranscript> lines = {
      SourceTranscript("a", 1, "en", "p", {word("Early.", 3.9995, 0.1), word("Late.", 3.998, 0.001)})};
  const std::vector<ScreenText> screen = {{"a", "s2", 5, 9, {"EXIT", "Door"}}, {"a", "other", 0, 1, {"gone"}}};
  const std::vector<IndexSearchRow> rows = searchRows({s1, s2}, lines, screen);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].text, "D (S, P1, P2, Z, F)");
  EXPECT_EQ(rows[1].text, "Plain");
  EXPECT_EQ(rows[2].text, "Late.");
  EXPECT_EQ(rows[2].shotID, "s1");  // 0.002 s before the second shot
  EXPECT_EQ(rows[3].shotID, "s2");  // 0.0005 s before it
  EXPECT_EQ(rows[4].kind, IndexSearchRow::Kind::screen);
  EXPECT_EQ(rows[4].text, "EXIT\nDoor");
  // Every row carries the search's own sentence vector of its text.
  ASSERT_TRUE(rows[4].vector);
  EXPECT_EQ(rows[4].vector, FootageSearch::vector("EXIT\nDoor"));
  EXPECT_TRUE(searchRows({}, lines, screen).empty());
  const auto times = keyframeTimes(Shot{"s", "a", 1, 10, 20, {}, std::nullopt, std::nullopt});
  EXPECT_DOUBLE_EQ(times[0], 11);
  EXPECT_DOUBLE_EQ(times[1], 15);
  EXPECT_DOUBLE_EQ(times[2], 19);
  EXPECT_FALSE(jpegPrint("/nonexistent/file.jpg"));
  korvessan::testing::TestFolder folder;
  const fs::path text = folder / "notes.jpg";
  std::ofstream(text) << "not a picture";
  EXPECT_FALSE(jpegPrint(text));
  vision::Picture grey{64, 36, std::vector<unsigned char>(64 * 36 * 4, 128)};
  SourceFrames::writeJPEG(grey, folder / "grey.jpg", 0.9);
  const std::optional<std::vector<float>> print = jpegPrint(folder / "grey.jpg");
  ASSERT_TRUE(print);
  EXPECT_EQ(print->size(), 1764u + 128u);

  EXPECT_EQ((Progress{"Downloading Qwen3-VL 8B · 99%", 0, 0, 0}).phase(), "Downloading Qwen3-VL 8B · 99%");
  EXPECT_EQ((Progress{"Finding shots", 1, 3, 0.3}).phase(), "Finding shots · 1 of 3");
  const Options plain{"/tmp/cache"};
  EXPECT_FALSE(plain.force);
  EXPECT_FALSE(plain.describer);
  EXPECT_FALSE(plain.describeSkipped);
  EXPECT_FALSE(plain.download);
}

}  // namespace
}  // namespace korvessan::FootageIndexer
