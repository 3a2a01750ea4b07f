// The footage index model on a real film: states from records, fingerprints
// and jobs; the background passes' guards on a virtual clock; the shot cache;
// the transcript status; and the decoded sound dropped once the film is idle.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "editor/runner/VirtualEventLoop.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FootageIndexModelTest : public DirectingFixture {
protected:
  AppPlaces places;
  VirtualEventLoop loop;
  FootageIndexModel::LoopScope scope{loop};
  std::shared_ptr<SettingsStore> settingsBefore;
  std::unique_ptr<FilmModel> film;
  int jobCount = 0;
  int takesCount = 0;

  void SetUp() override {
    DirectingFixture::SetUp();
    settingsBefore = SharedSettings::defaults();
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(places.root / "shared.json"));
    looksAutomatically(false);
  }
  void TearDown() override {
    if (film) film->close();
    film.reset();
    SharedSettings::setDefaults(settingsBefore);
    DirectingFixture::TearDown();
  }
  static void looksAutomatically(bool on) { SharedSettings::defaults()->set("lookAutomatically", on); }

  // A real file, so that its fingerprint is the file's.
  MediaAsset take(const std::string& id, double seconds, bool sound = true, bool image = false) {
    const auto path = places.root / (id + ".mov");
    std::ofstream(path) << "take " << id;
    MediaAsset a;
    a.id = id;
    a.name = id + ".mov";
    a.path = path.string();
    a.duration = sec(seconds);
    a.isImage = image;
    if (!image) a.video = {VideoStream(1, 1920, 1080, 24)};
    if (sound) a.audio = {AudioStream(2, 0, "Main", 2, 48000, std::nullopt, {})};
    return a;
  }
  // The fixture's own take (cut in and transcribed) stays, looked at already.
  // Each change has a key of its own: one used again is answered as the first.
  void useTakes(const std::vector<MediaAsset>& takes) {
    store->update(store->revision(), "takes-" + std::to_string(++takesCount), "r", "Takes", [&](Project& p) {
      p.assets.resize(1);
      for (const auto& t : takes)
        if (t.id != "asset-1") p.assets.push_back(t);
    });
    TakeIndex first("asset-1", IndexState::done, TakeIndex::fingerprintOf(store->read().assets.front()), 1);
    first.screenTextVersion = 1;
    store->index().saveTakeIndex(first);
  }
  template <class F>
  void dailies(F&& change) {
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", std::forward<F>(change));
  }
  // Every take logged and its sound compared: nothing for the passes to start.
  void settle(std::vector<std::string> ids) {
    ids.push_back("asset-1");
    std::vector<std::string> compared;
    for (const auto& a : store->read().assets)
      if (!a.isImage && !a.audio.empty() && a.duration.seconds() >= 10) compared.push_back(a.id);
    dailies([&](Dailies& d) {
      for (const auto& id : ids) d.takes[id] = TakeInfo(id);
      d.syncChecked = compared;
    });
  }
  JobRecord job(const std::string& kind, const std::string& status, std::optional<std::string> asset = std::nullopt) {
    JobRecord j("job-" + std::to_string(++jobCount), kind, 1, int32_t(::getpid()), status, "", std::nullopt,
                std::nullopt, std::nullopt, 1, 1, std::move(asset));
    store->jobs().saveJob(j);
    return j;
  }
  void record(const MediaAsset& asset, IndexState state, double updatedAt = 10,
              std::optional<std::string> fingerprint = std::nullopt) {
    TakeIndex r(asset.id, state, fingerprint.value_or(TakeIndex::fingerprintOf(asset)), updatedAt);
    r.screenTextVersion = 1;
    store->index().saveTakeIndex(r);
  }
  // As a window opens it: polling, so the passes start.
  void open() {
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->startPolling();
  }
  FootageIndexModel& index() { return film->index(); }
  // Until `done`, every tenth of a second (re-reading the film first when
  // `reading`): work that ends on a thread of its own posts nothing to the
  // loop, and the virtual loop runs no polling timer, so waiting for a post
  // alone would wait out the whole limit.
  bool pollUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30),
                 bool reading = true) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (loop.runUntil(
              [&] {
                if (reading) film->refresh(true);
                return done();
              },
              std::chrono::milliseconds(100)))
        return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
  }
};

}  // namespace

TEST_F(FootageIndexModelTest, StatesFollowTheRecordTheFileAndTheIndexJob) {
  // Silent takes: no pass of words or sound starts beside the states read here.
  const auto done = take("done", 20, false), changed = take("changed", 20, false), stuck = take("stuck", 20, false),
             fresh = take("fresh", 20, false), still = take("still", 5, false, true);
  useTakes({done, changed, stuck, fresh, still});
  settle({"done", "changed", "stuck", "fresh", "still"});
  record(done, IndexState::done);
  record(changed, IndexState::done, 10, "elsewhere|1|1");
  record(stuck, IndexState::looking);
  job("index", "completed");  // finished: not the model's job
  open();
  using S = IndexState;
  EXPECT_EQ(index().states(), (std::map<std::string, S>{{"asset-1", S::done},
                                                        {"done", S::done},
                                                        {"changed", S::waiting},
                                                        {"stuck", S::waiting},
                                                        {"fresh", S::waiting}}));
  EXPECT_FALSE(index().job());
  EXPECT_FALSE(index().looking());
  EXPECT_EQ(index().stillLooking(), 3);
  EXPECT_EQ(index().state("gone"), S::waiting);

  const JobRecord running = job("index", "running");
  film->refresh(true);
  ASSERT_TRUE(index().job());
  EXPECT_EQ(index().job()->id, running.id);
  EXPECT_EQ(index().states(), (std::map<std::string, S>{{"asset-1", S::done},
                                                        {"done", S::done},
                                                        {"changed", S::looking},
                                                        {"stuck", S::looking},
                                                        {"fresh", S::looking}}));
  EXPECT_EQ(index().looking(), (IndexProgress{2, 5}));

  // The same poll again tells nobody.
  int told = 0;
  for (auto signal :
       {&FootageIndexModel::lookingChanged, &FootageIndexModel::takesChanged, &FootageIndexModel::statesChanged,
        &FootageIndexModel::jobChanged, &FootageIndexModel::listeningChanged, &FootageIndexModel::unsyncedChanged})
    QObject::connect(&index(), signal, [&told] { ++told; });
  film->refresh(true);
  EXPECT_EQ(told, 0);

  // Images are never among the states.
  EXPECT_FALSE(index().states().count("still"));
}

TEST_F(FootageIndexModelTest, ReadyToLogWaitsForTheLookTheWordsAndTheSync) {
  const auto a = take("a", 20), b = take("b", 20), still = take("still", 5, false, true);
  useTakes({a, b, still});
  settle({"a", "b", "still"});
  record(a, IndexState::done);
  store->cuts().saveTranscript(
      SourceTranscript("a", 2, "en", "test", {{"a-w0", "Words.", MediaRange(sec(1), sec(0.5))}}));
  job("transcription", "running", "b");  // b's words are still coming
  job("sync", "running");
  looksAutomatically(true);
  job("index", "running");  // keeps the automatic start from starting anything
  open();
  struct Case {
    const char* name;
    const MediaAsset& asset;
    bool ready;
  };
  for (const auto& c :
       {Case{"looked at, words in", a, true}, Case{"words still coming", b, false}, Case{"an image", still, true}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(index().readyToLog(c.asset), c.ready);
  }
  EXPECT_EQ(index().unsettledWords(), (std::set<std::string>{"b"}));
  EXPECT_EQ(film->runsLink().readyToLog({"a", "b", "still"}), (std::set<std::string>{"a", "still"}));
  record(b, IndexState::done);
  film->refresh(true);
  EXPECT_FALSE(index().readyToLog(b));  // looked at, its words still coming

  // With automatic looking off, a waiting take is ready once its words are in.
  looksAutomatically(false);
  useTakes({a, b, still, take("c", 20, false)});
  settle({"a", "b", "still", "c"});
  film->refresh(true);
  const auto c = film->queries().asset("c");
  ASSERT_TRUE(c);
  EXPECT_TRUE(index().readyToLog(*c));
}

TEST_F(FootageIndexModelTest, ListeningCountsTakesWithSoundAndTheTranscriptStatusReadsTheJobs) {
  const auto heard = take("asset-1", 60), quiet = take("quiet", 20, false), b = take("b", 20), c = take("c", 20),
             d = take("d", 20);
  useTakes({heard, quiet, b, c, d});
  settle({"asset-1", "quiet", "b", "c", "d"});
  job("transcription", "running", "b");  // started by someone else: the pass waits
  JobRecord cFailed = job("transcription", "failed", "c");
  cFailed.errorCode = "no_speech";
  cFailed.error = "No timed speech in the take.";
  store->jobs().saveJob(cFailed);
  JobRecord dFailed = job("transcription", "failed", "d");
  dFailed.error = "The sound could not be read.";
  store->jobs().saveJob(dFailed);
  open();
  // asset-1 has words (the fixture's), quiet has no sound, c and d failed.
  EXPECT_EQ(index().listening(), (IndexProgress{3, 4}));
  EXPECT_EQ(index().unsettledWords(), (std::set<std::string>{"b"}));
  EXPECT_EQ(index().transcribeAttempts("b"), 0);  // a running job keeps another from starting

  using C = TakeTranscriptStatus::Case;
  struct Case {
    const char* id;
    TakeTranscriptStatus status;
  };
  for (const auto& k : {Case{"asset-1", {C::ready, ""}}, Case{"b", {C::transcribing, ""}}, Case{"c", {C::none, ""}},
                        Case{"d", {C::failed, "The sound could not be read."}}, Case{"quiet", {C::none, ""}},
                        Case{"gone", {C::none, ""}}}) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(index().transcriptStatus(*film, k.id), k.status);
  }
  // A failure without a code or text still says something.
  JobRecord bare = dFailed;
  bare.error.reset();
  store->jobs().saveJob(bare);
  film->refresh(true);
  EXPECT_EQ(index().transcriptStatus(*film, "d"), (TakeTranscriptStatus{C::failed, "Transcription stopped."}));
}

TEST_F(FootageIndexModelTest, ATranscriptionStartsOneTakeAtATimeAndAThrownFailureIsNotTriedAgain) {
  // No such file: the tool throws, and the pass gives the take up.
  auto gone = take("gone", 20);
  gone.path = (places.root / "missing.mov").string();
  useTakes({take("asset-1", 60), gone});
  settle({"asset-1", "gone"});
  open();
  EXPECT_EQ(index().transcribeAttempts("gone"), 1);
  EXPECT_TRUE(index().unsettledWords().count("gone"));
  // The take is given up, by a thrown failure or by a failed job, and is tried no more.
  ASSERT_TRUE(pollUntil([&] { return index().unsettledWords().empty(); }, std::chrono::seconds(120)));
  EXPECT_FALSE(index().listening());
  EXPECT_TRUE(index().readyToLog(*film->queries().asset("gone")));
  EXPECT_LE(index().transcribeAttempts("gone"), 2);
  int jobs = 0;
  for (const auto& j : film->jobs())
    if (j.kind == "transcription" && j.assetID == "gone") ++jobs;
  if (index().transcribeAttempts("gone") == 2 && jobs == 0) {
    // Thrown: the log says why, under "app".
    const auto log = KorvessanLog::file();
    EXPECT_TRUE(
        loop.runUntil([&] { return slurp(log).find("Couldn\u2019t transcribe gone.mov: ") != std::string::npos; },
                      std::chrono::seconds(30)));
  } else {
    EXPECT_EQ(jobs, 1);
    EXPECT_NE(index().transcriptStatus(*film, "gone").kind, TakeTranscriptStatus::Case::transcribing);
  }

  // On request the automatic pass may try it twice again.
  index().transcribeAgain("gone", *film);
  EXPECT_EQ(index().transcribeAttempts("gone"), 0);
}

// A window opening a film starts the passes at once: its first load ran
// before polling, and a poll that finds no new event reloads nothing.
TEST_F(FootageIndexModelTest, AFilmOpenedWithTakesNobodyHeardStartsItsPassesAsPollingStarts) {
  useTakes({take("asset-1", 60), take("unheard", 20)});
  looksAutomatically(true);
  film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  EXPECT_EQ(index().transcribeAttempts("unheard"), 0);  // not while nothing polls
  film->startPolling();
  EXPECT_EQ(index().transcribeAttempts("unheard"), 1);
  EXPECT_EQ(index().syncAttempts("asset-1,unheard"), 1);
  // The look started too: the take's state moves on once its job is there.
  EXPECT_TRUE(pollUntil([&] { return index().job().has_value() || index().state("unheard") != IndexState::waiting; }));
}

TEST_F(FootageIndexModelTest, SoundIsComparedForLongTakesTwicePerSetAtMost) {
  const auto a = take("asset-1", 60), shortOne = take("short", 9.9), b = take("b", 10),
             silent = take("silent", 30, false);
  useTakes({a, shortOne, b, silent});
  dailies([](Dailies& d) {
    for (const char* id : {"asset-1", "short", "b", "silent"}) d.takes[id] = TakeInfo(id);
    d.syncChecked = std::vector<std::string>{"asset-1", "removed"};
  });
  const JobRecord comparing = job("sync", "running");
  open();
  // b is left; "removed" was compared and is gone: one more, and the key says so.
  EXPECT_EQ(index().unsynced(), 2);
  EXPECT_FALSE(index().readyToLog(*film->queries().asset("silent")));  // every take waits for the sound
  EXPECT_TRUE(index().busy());
  EXPECT_EQ(index().syncAttempts("b+"), 0);  // a running sync job: nothing starts

  JobRecord ended = comparing;
  ended.status = "completed";
  store->jobs().saveJob(ended);
  film->refresh(true);
  EXPECT_EQ(index().syncAttempts("b+"), 1);
  // The real tool runs twice for the set at most, then the count reads 0 for it.
  ASSERT_TRUE(pollUntil([&] { return index().unsynced() == 0; }, std::chrono::seconds(120)));
  EXPECT_LE(index().syncAttempts("b+"), 2);
}

TEST_F(FootageIndexModelTest, ShotsAreReadOncePerVersionOfTheRecord) {
  const auto a = take("a", 20);
  useTakes({a});
  settle({"a"});
  record(a, IndexState::done, 10);
  Shot one{"shot-1", "a", 1, 0, 5, {}, std::nullopt, std::nullopt};
  store->index().replaceShots("a", {one}, {});
  open();
  EXPECT_EQ(index().load("a").shots, std::vector<Shot>{one});
  Shot two{"shot-2", "a", 2, 5, 9, {}, std::nullopt, std::nullopt};
  store->index().replaceShots("a", {one, two}, {});
  film->refresh(true);
  EXPECT_EQ(index().load("a").shots.size(), 1u);  // the same record: from the cache
  record(a, IndexState::done, 11);
  film->refresh(true);
  EXPECT_EQ(index().load("a").shots.size(), 2u);
  EXPECT_TRUE(index().load("unknown").shots.empty());

  index().setPreviewShots({{"p", {one}}});
  EXPECT_EQ(index().state("p"), IndexState::done);
  EXPECT_EQ(index().load("p").shots, std::vector<Shot>{one});
}

TEST_F(FootageIndexModelTest, DecodedSoundIsDroppedOnceEachTimeTheFilmFallsIdle) {
  const auto a = take("asset-1", 60);
  useTakes({a});
  settle({"asset-1"});
  const std::string id = store->read().id;
  const auto cache = KorvessanPaths::caches() / id;
  std::filesystem::create_directories(cache);
  auto writeSound = [&] { std::ofstream(cache / "asset-1.caf") << std::string(2500, 's'); };
  writeSound();
  open();
  const auto dropped = [&] { return !std::filesystem::exists(cache / "asset-1.caf"); };
  ASSERT_TRUE(pollUntil(dropped, std::chrono::seconds(30), false));
  EXPECT_TRUE(pollUntil(
      [&] {
        return slurp(KorvessanLog::file()).find("Dropped 2.5 kB of decoded audio from the cache of " + id) !=
               std::string::npos;
      },
      std::chrono::seconds(30), false));

  // Idle again with nothing worked since: nothing more goes.
  writeSound();
  film->refresh(true);
  loop.drain();
  EXPECT_TRUE(std::filesystem::exists(cache / "asset-1.caf"));

  // Some work, then idle: dropped again.
  JobRecord export_ = job("export", "running");
  film->refresh(true);
  export_.status = "completed";
  store->jobs().saveJob(export_);
  film->refresh(true);
  EXPECT_TRUE(pollUntil(dropped, std::chrono::seconds(30), false));
}

namespace {

FootageSearch::Hit hit(const std::string& shot, const std::string& asset) {
  FootageSearch::Hit h;
  h.shotID = shot;
  h.assetID = asset;
  return h;
}

}  // namespace

TEST_F(FootageIndexModelTest, TypingRestartsTheWaitAndOnlyTheLastSearchAnswers) {
  useTakes({take("asset-1", 60)});
  settle({"asset-1"});
  open();
  int answers = 0;
  QObject::connect(&index(), &FootageIndexModel::searchedQueryChanged, [&answers] { ++answers; });
  index().setQuery("M");
  index().search(*film, false);
  loop.advance(0.1);
  index().setQuery("Ma");
  index().search(*film, false);
  loop.advance(0.1);
  index().setQuery("  Mara laughing \n");
  index().search(*film, false);
  loop.advance(0.2);
  EXPECT_EQ(answers, 0);  // still within the last wait
  loop.advance(0.1);
  ASSERT_TRUE(loop.runUntil([&] { return !index().searchPending(); }));
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(index().searchedQuery(), "Mara laughing");

  // Blank: cleared at once, nothing started; the white space and line breaks
  // of any script count, a no-break space and a line separator too.
  for (const char* blank : {" \n ", "\u00A0\u2028\t", "\u3000\u0085"}) {
    SCOPED_TRACE(blank);
    index().setQuery(blank);
    index().search(*film, false);
    EXPECT_FALSE(index().searchPending());
    EXPECT_EQ(index().searchedQuery(), "");
    EXPECT_TRUE(index().results().empty());
  }
  index().setQuery("\u00A0Mara\u2029");
  index().search(*film, true);
  ASSERT_TRUE(loop.runUntil([&] { return !index().searchPending(); }));
  EXPECT_EQ(index().searchedQuery(), "Mara");

  // A search overtaken by a newer one never writes.
  index().setQuery("first");
  index().search(*film, true);
  index().setQuery("second");
  index().search(*film, true);
  ASSERT_TRUE(loop.runUntil([&] { return !index().searchPending(); }));
  loop.drain();
  EXPECT_EQ(index().searchedQuery(), "second");

  index().setCircledOnly(true);
  index().setWordsOnly(true);
  index().setSearching(true);
  index().clearSearch();
  EXPECT_TRUE(index().circledOnly());
  EXPECT_FALSE(index().wordsOnly());
  EXPECT_FALSE(index().searching());
  EXPECT_EQ(index().query(), "");
}

TEST(FootageIndexGroups, HitsGoBySceneNumberWithTheRestLast) {
  FilmModel film;  // a preview: no store, the results handed in
  Dailies d;
  d.scenes = {{"scene-2", 2, "Two", false, {}}, {"scene-1", 1, "One", false, {}}};
  auto put = [&](const std::string& id, std::optional<std::string> scene) {
    TakeInfo t(id);
    t.sceneID = std::move(scene);
    d.takes[id] = t;
  };
  put("in-two", "scene-2");
  put("in-one", "scene-1");
  put("nowhere", std::nullopt);
  put("deleted", "scene-gone");
  film.state().setDailies(d);
  EXPECT_TRUE(film.index().groups(film).empty());
  film.index().setResults(
      {hit("s1", "in-two"), hit("s2", "nowhere"), hit("s3", "in-one"), hit("s4", "deleted"), hit("s5", "in-two")}, "q");
  const auto groups = film.index().groups(film);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].scene->id, "scene-1");
  EXPECT_EQ(groups[1].scene->id, "scene-2");
  EXPECT_EQ(groups[1].hits.size(), 2u);
  EXPECT_EQ(groups[1].hits[0].shotID, "s1");
  EXPECT_FALSE(groups[2].scene);
  EXPECT_EQ(groups[2].hits.size(), 2u);

  // Without a store a search shows its query as searched and keeps the results.
  film.index().setQuery(" q2 ");
  film.index().search(film, true);
  EXPECT_EQ(film.index().searchedQuery(), "q2");
  EXPECT_EQ(film.index().results().size(), 5u);
}
