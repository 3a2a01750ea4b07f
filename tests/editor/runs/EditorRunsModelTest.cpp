#include "editor/runs/EditorRunsModel.hpp"

#include "core/db/Database.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
using S = EditorRunState;
namespace fs = std::filesystem;

namespace {

// A film as the runs model reads it, loaded afresh from its store.
class StoreFilm : public RunsFilm {
public:
  explicit StoreFilm(std::shared_ptr<ProjectStore> store) : store_(std::move(store)) { load(); }

  void load() {
    project_ = store_->read(std::nullopt);
    directing_ = store_->directing().directingState();
    turnovers_ = store_->turnovers().turnovers();
    questions_ = store_->turnovers().questions();
    notes_ = store_->notes().notes();
    cuts_ = store_->cuts().cuts();
    dailies_ = store_->dailies().dailies();
    script_ = store_->prep().script();
    breakdown_ = store_->prep().breakdown();
  }

  bool isPreview() const override { return preview; }
  std::shared_ptr<ProjectStore> runsStore() const override { return withStore ? store_ : nullptr; }
  const std::optional<Project>& project() const override { return project_; }
  const DirectingState& directing() const override { return directing_; }
  const std::vector<Turnover>& turnovers() const override { return turnovers_; }
  const std::vector<ReviewComment>& notes() const override { return notes_; }
  const std::vector<ReviewCut>& cuts() const override { return cuts_; }
  const std::vector<EditorQuestion>& questions() const override { return questions_; }
  const Dailies& dailies() const override { return dailies_; }
  const std::optional<AVScript>& script() const override { return script_; }
  const std::optional<Breakdown>& breakdown() const override { return breakdown_; }
  std::vector<MediaAsset> footage() const override { return project_->footage(store_->url()); }
  std::optional<Turnover> openTurnover() const override {
    for (const auto& t : turnovers_)
      if (isOpen(t.state)) return t;
    return std::nullopt;
  }
  bool isLogging() const override {
    for (const auto& a : footage())
      if (!dailies_.isLogged(a.id)) return true;
    return false;
  }
  bool offline() const override { return isOffline; }
  std::set<std::string> readyToLog(const std::vector<std::string>& ids) const override {
    std::set<std::string> ready;
    for (const auto& id : ids)
      if (readyTakes.count(id)) ready.insert(id);
    return ready;
  }
  bool anySheetOpen() const override { return sheet.has_value(); }
  bool setupSheetOpen() const override { return sheet == "editorSetup"; }
  void openSetupSheet() override { sheet = "editorSetup"; }
  void notify(const std::string& title, const std::string& body, const std::string& key) override {
    notices.push_back(title + "|" + body + "|" + key);
  }
  void showError(const std::string& text) override { errors.push_back(text); }
  void askToStop(const std::string& detail, std::function<void()> stop) override {
    asked.push_back(detail);
    if (answersStop) stop();
  }
  void reload() override {
    load();
    if (model) model->refresh(*this);
  }

  bool preview = false;
  bool withStore = true;
  bool isOffline = false;
  bool answersStop = false;
  std::set<std::string> readyTakes;
  std::optional<std::string> sheet;
  std::vector<std::string> notices, errors, asked;
  EditorRunsModel* model = nullptr;

private:
  std::shared_ptr<ProjectStore> store_;
  std::optional<Project> project_;
  DirectingState directing_;
  std::vector<Turnover> turnovers_;
  std::vector<EditorQuestion> questions_;
  std::vector<ReviewComment> notes_;
  std::vector<ReviewCut> cuts_;
  Dailies dailies_;
  std::optional<AVScript> script_;
  std::optional<Breakdown> breakdown_;
};

class RunsModel : public ::testing::Test {
public:
  TestFolder folder;
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  VirtualEventLoop loop;
  std::unique_ptr<EditorPrograms> programs;
  std::unique_ptr<EditorRunner> runner;
  std::shared_ptr<ProjectStore> store;
  std::unique_ptr<StoreFilm> film;
  std::unique_ptr<EditorRunsModel> model;
  std::vector<EditorRunsModel::Field> changes;
  int assets = 0;

  void SetUp() override {
    EditorPrograms::Probes probes;
    probes.find = [](EditorProgram p) -> std::optional<EditorInstall> {
      if (p != EditorProgram::claudeCode) return std::nullopt;
      EditorInstall install;
      install.program = p;
      install.path = FAKE_AGENT;
      install.version = "2.0.0";
      return install;
    };
    probes.loginPath = [] {};
    probes.checkSignedIn = [](const EditorInstall&, const std::string&, bool) { return SignInCheck::signedIn(); };
    probes.hasShellKey = [](EditorProgram) { return false; };
    programs =
        std::make_unique<EditorPrograms>(loop, std::make_shared<SettingsStore>(folder / "korvessan-app.json"), probes);
    runner = std::make_unique<EditorRunner>(loop, programs.get());
    for (EditorProgram p : EditorProgram::allCases) runner->programOverride[p] = FAKE_AGENT;
    runner->helperOverride = "/opt/korvessan/korvessan";
    store = std::shared_ptr<ProjectStore>(ProjectStore::create(folder / "Night.korvessan", "Night"));
    film = std::make_unique<StoreFilm>(store);
    model = std::make_unique<EditorRunsModel>(*programs, loop, runner.get());
    model->onChange = [this](EditorRunsModel::Field f) { changes.push_back(f); };
    film->model = model.get();
  }

  void TearDown() override {
    for (const auto& [id, run] : runner->live)
      if (run->process) ::kill(-run->process->pid(), SIGKILL);
    model.reset();
    runner.reset();
  }

  void choose(const std::string& who) { EditorSetup::put(*programs, "editorRunsOn", who); }

  void refresh() {
    film->load();
    model->refresh(*film);
    loop.drain();
  }

  std::string addTake(const std::string& name, bool image = false) {
    std::string id = "asset-" + std::to_string(++assets);
    store->update(store->revision(), "asset-" + id, "asset " + name, "Imported " + name, [&](Project& project) {
      MediaAsset asset(id, name, (folder.path() / "Shoot" / (name + ".mov")).string(), MediaTime::fromSeconds(10),
                       {VideoStream(1, 1920, 1080, 25)}, {}, 1000, 0);
      asset.isImage = image;
      project.assets.push_back(asset);
    });
    return id;
  }

  EditorRun saveRun(EditorJob job, EditorRunState state, std::function<void(EditorRun&)> fill = nullptr) {
    static int n = 0;
    EditorRun run("run-" + std::to_string(++n), job, state, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt,
                  loop.wall());
    if (fill) fill(run);
    store->runs().saveRun(run);
    return run;
  }

  std::vector<EditorRun> storedRuns() { return store->runs().runs(); }

  std::vector<EditorRun> runsOf(EditorJob job) {
    std::vector<EditorRun> found;
    for (const auto& r : storedRuns())
      if (r.job == job) found.push_back(r);
    return found;
  }

  // The film's events, oldest first, as sqlite3 reads them.
  std::string eventSummaries() {
    std::string command = "sqlite3 '" + (folder / "Night.korvessan" / "project.sqlite").string() +
                          "' \"SELECT kind || ': ' || summary FROM events ORDER BY id\"";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (size_t n = ::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      ::pclose(pipe);
    }
    return out;
  }

  std::string addNote(const std::string& text) {
    NoteFields fields;
    fields.assignNumber = true;
    return store->notes()
        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, fields)
        .id;
  }
};

TEST_F(RunsModel, RefreshReadsOnlyRealFilmsAndNotifiesOnlyChanges) {
  saveRun(EditorJob::logFootage, S::done);
  film->preview = true;
  refresh();
  EXPECT_TRUE(model->runs().empty());
  film->preview = false;
  film->withStore = false;
  refresh();
  EXPECT_TRUE(model->runs().empty());

  film->withStore = true;
  refresh();
  ASSERT_EQ(model->runs().size(), 1u);
  changes.clear();
  refresh();
  EXPECT_TRUE(changes.empty());
}

TEST_F(RunsModel, AnnouncesOnlyAFailureSeenHappening) {
  auto first = saveRun(EditorJob::logFootage, S::failed, [](EditorRun& r) { r.reason = EditorRunReason::spendCap; });
  auto watched = saveRun(EditorJob::assemble, S::working);
  auto quit = saveRun(EditorJob::turnover, S::working);
  auto bare = saveRun(EditorJob::finish, S::working);
  refresh();
  EXPECT_TRUE(film->notices.empty());
  store->runs().updateRun(watched.id, [](EditorRun& r) {
    r.state = S::failed;
    r.reason = EditorRunReason::spendCap;
  });
  store->runs().updateRun(quit.id, [](EditorRun& r) {
    r.state = S::failed;
    r.reason = EditorRunReason::pausedByQuit;
  });
  store->runs().updateRun(bare.id, [](EditorRun& r) { r.state = S::failed; });
  refresh();
  ASSERT_EQ(film->notices.size(), 1u);
  EXPECT_EQ(film->notices[0].substr(0, film->notices[0].find('|')), "The editor stopped");
  EXPECT_NE(film->notices[0].find("|notifyEditorStopped"), std::string::npos);
  (void)first;
}

TEST_F(RunsModel, ActivityTextAndTheDirectorsOwnSession) {
  auto at = loop.wall() - 19;
  store->runs().recordActivity(ActivityInput{"Cutting", "exactly eighteen c", std::nullopt, false, 12.0, "t", {}},
                               std::nullopt, at);
  refresh();
  ASSERT_TRUE(model->ownSession());
  EXPECT_EQ(model->activityText(), "Cutting exactly eighteen c");
  EXPECT_TRUE(model->playhead());
  auto tick = model->tick();
  loop.advance(1.2);
  EXPECT_GT(model->tick(), tick);
  EXPECT_FALSE(model->ownSession());
  EXPECT_FALSE(model->activityText());

  auto run = saveRun(EditorJob::assemble, S::working);
  store->runs().recordActivity(ActivityInput{"Trimming", "nineteen characters", std::nullopt, false, {}, "t", {}},
                               run.id, loop.wall());
  refresh();
  EXPECT_EQ(model->activityText(), "Trimming nineteen characte…");
  EXPECT_EQ(model->activityOf(std::nullopt).size(), 2u);
  EXPECT_EQ(model->activityOf(model->active()).size(), 1u);
}

TEST_F(RunsModel, ProgramLineAndStopDetail) {
  EditorRun run("run-x", EditorJob::turnover, S::working, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt,
                1000);
  EXPECT_EQ(model->programLine(run, 2000), "Claude Code");
  run.effort = "high";
  run.startedAt = 1000;
  EXPECT_EQ(model->programLine(run, 1030), "Claude Code · " + EditorProgram::effortName("high") + " effort · 1 min");
  EXPECT_EQ(model->programLine(run, 1150).substr(model->programLine(run, 1150).size() - 5), "2 min");
  run.program = "someone";
  run.effort.reset();
  run.startedAt.reset();
  EXPECT_EQ(model->programLine(run, 1030), "");

  for (const char* name : {"Assembly", "Cut 2", "Cut 3"}) store->cuts().createCut(name, std::nullopt, std::nullopt);
  film->load();
  EXPECT_EQ(EditorRunsModel::stopDetail(run, *film),
            "Cut 4 isn’t finished. Your notes stay turned over, and you can start again.");
}

TEST_F(RunsModel, DoneStudiesInsideTheFilmAreDeletedAndOutsideKept) {
  fs::create_directories(store->url() / "Studies" / "one");
  fs::create_directories(folder / "Elsewhere");
  saveRun(EditorJob::style, S::done, [&](EditorRun& r) {
    r.studies = std::vector<std::string>{(store->url() / "Studies" / "one").string(), (folder / "Elsewhere").string()};
  });
  saveRun(EditorJob::technique, S::done, [&](EditorRun& r) {
    r.learnFolder = (store->url() / "Studies" / "../../Elsewhere").string();
    r.learnVideo = "v.mov";
  });
  refresh();
  EXPECT_FALSE(fs::exists(store->url() / "Studies" / "one"));
  EXPECT_TRUE(fs::exists(folder / "Elsewhere"));
  auto runs = storedRuns();
  EXPECT_FALSE(runs[0].studies.has_value());
  EXPECT_FALSE(runs[1].learnFolder.has_value());
  EXPECT_FALSE(runs[1].learnVideo.has_value());
}

TEST_F(RunsModel, OffersSetupOnceWhenFootageWaits) {
  addTake("A001");
  refresh();
  EXPECT_EQ(film->sheet, "editorSetup");
  film->sheet.reset();
  refresh();
  EXPECT_FALSE(film->sheet.has_value());
}

TEST_F(RunsModel, FirstLoggingBatchWaitsForFiveReadyTakes) {
  choose("claudeCode");
  std::vector<std::string> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(addTake("T" + std::to_string(i)));
  film->readyTakes = {ids[0], ids[1], ids[2], ids[3]};
  refresh();
  EXPECT_TRUE(storedRuns().empty());
  film->readyTakes.insert(ids[4]);
  refresh();
  auto runs = storedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].job, EditorJob::logFootage);
  EXPECT_EQ(runs[0].assetIDs, std::vector<std::string>(ids.begin(), ids.begin() + 5));
  EXPECT_EQ(runs[0].assetCount, 30);
  EXPECT_EQ(runs[0].program, "claudeCode");
  // While that run goes, no second batch.
  film->readyTakes.insert(ids.begin(), ids.end());
  refresh();
  EXPECT_EQ(storedRuns().size(), 1u);
}

TEST_F(RunsModel, TakesTriedTwiceAreFiledUnplaced) {
  choose("claudeCode");
  auto a = addTake("Harbour wide");
  // A take whose first shot the film's index describes is filed under that description.
  auto b = addTake("B002");
  store->index().replaceShots(
      b, {Shot{"shot-b", b, 1, 0, 4, {}, ShotLook{"Wide on a night road.", "wide", {}, {}, {}, {}}, std::nullopt}}, {});
  for (int i = 0; i < 2; ++i)
    saveRun(EditorJob::logFootage, S::done, [&](EditorRun& r) { r.assetIDs = std::vector<std::string>{a, b}; });
  film->readyTakes = {a, b};
  refresh();
  EXPECT_EQ(storedRuns().size(), 2u);
  auto dailies = store->dailies().dailies();
  ASSERT_TRUE(dailies.takes.count(a));
  EXPECT_EQ(dailies.takes.at(a).caption, "Harbour wide");
  ASSERT_TRUE(dailies.takes.count(b));
  EXPECT_EQ(dailies.takes.at(b).caption, "Wide on a night road.");
}

TEST_F(RunsModel, FindWorkHoldsBackForEachCondition) {
  struct Case {
    const char* name;
    std::function<void(RunsModel&)> set;
  };
  std::vector<Case> cases = {
      {"offline", [](RunsModel& t) { t.film->isOffline = true; }},
      {"setup sheet", [](RunsModel& t) { t.film->sheet = "editorSetup"; }},
      {"your own", [](RunsModel& t) { t.choose("yourOwn"); }},
      {"paused",
       [](RunsModel& t) {
         t.store->directing().updateDirectingState("Paused", [](DirectingState& s) { s.editorPaused = true; });
       }},
  };
  auto note = addNote("Shorter.");
  store->turnovers().turnOver({note}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    choose("claudeCode");
    film->isOffline = false;
    film->sheet.reset();
    store->directing().updateDirectingState("Go", [](DirectingState& s) { s.editorPaused = false; });
    c.set(*this);
    refresh();
    EXPECT_TRUE(storedRuns().empty());
  }
  choose("claudeCode");
  film->isOffline = false;
  film->sheet.reset();
  store->directing().updateDirectingState("Go", [](DirectingState& s) { s.editorPaused = false; });
  refresh();
  auto runs = storedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].job, EditorJob::turnover);
  EXPECT_TRUE(runs[0].turnoverID.has_value());
  // One automatic run per turnover, even once it stopped.
  store->runs().updateRun(runs[0].id, [](EditorRun& r) { r.state = S::stopped; });
  refresh();
  EXPECT_EQ(storedRuns().size(), 1u);
}

TEST_F(RunsModel, ACorrectionIsSentOnce) {
  auto note = addNote("Shorter.");
  auto turnover = store->turnovers().turnOver({note}, "notes", Latitude::faithful, true, std::nullopt, std::nullopt);
  ReadBackLine line;
  line.noteID = note;
  line.plan = "I’ll trim it.";
  store->turnovers().reportTurnover(turnover.id, TurnoverState::readBack, std::vector<ReadBackLine>{line}, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt);
  store->turnovers().adjustReadBack(turnover.id, note, "Only the end.");
  film->load();
  EditorRun run("run-w", EditorJob::turnover, S::waitingForYou, "claudeCode", "", turnover.id, std::nullopt,
                std::nullopt, 1);
  auto number = film->notes().front().number;
  auto text = model->continuation(run, *film);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "I corrected your read-back. Post a new one that honors what I said, then wait for my OK again.\n"
            "For note " +
                std::to_string(*number) + " I said: “Only the end.”");
  EXPECT_FALSE(model->continuation(run, *film));
}

TEST_F(RunsModel, StartReleasesTheHeldRunFirst) {
  choose("claudeCode");
  auto held = saveRun(EditorJob::assemble, S::queued, [](EditorRun& r) { r.held = true; });
  auto logging = saveRun(EditorJob::logFootage, S::stopped);
  refresh();
  model->start(*film);
  auto runs = store->runs();
  EXPECT_FALSE(runs.run(held.id)->held);
  EXPECT_EQ(runs.run(logging.id)->state, S::stopped);
}

TEST_F(RunsModel, StoppingATurnoverRunPutsTheCutBack) {
  choose("yourOwn");
  refresh();  // the first refresh puts runs of an earlier session to rest
  auto note = addNote("Shorter.");
  auto turnover = store->turnovers().turnOver({note}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  saveRun(EditorJob::turnover, S::working, [&](EditorRun& r) { r.turnoverID = turnover.id; });
  addTake("Edited in");  // the editor's commit after the turnover
  int64_t revision = store->revision();
  refresh();
  model->confirmStop(*film);
  ASSERT_EQ(film->asked.size(), 1u);
  EXPECT_EQ(film->asked[0], "Cut 1 isn’t finished. Your notes stay turned over, and you can start again.");
  EXPECT_EQ(store->turnovers().turnover(turnover.id).state, TurnoverState::waiting);
  EXPECT_EQ(storedRuns()[0].state, S::working);  // "Cancel" left everything

  film->answersStop = true;
  model->confirmStop(*film);
  auto after = store->turnovers().turnover(turnover.id);
  EXPECT_EQ(after.state, TurnoverState::waiting);
  EXPECT_EQ(after.progress.at(note), NoteProgress::queued);
  EXPECT_EQ(store->read(std::nullopt).assets.size(), 0u);
  auto key = "discard-" + turnover.id + "-" + std::to_string(revision);
  auto keyed = store->database().read(
      [&](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM idempotency WHERE key = ?", {key})->integer(); });
  EXPECT_EQ(keyed, 1);
  EXPECT_EQ(storedRuns()[0].state, S::stopped);
}

TEST_F(RunsModel, RetryOfAMissingProgramQueuesInsteadOfLaunching) {
  choose("claudeCode");
  auto failed = saveRun(EditorJob::logFootage, S::failed, [](EditorRun& r) {
    r.reason = EditorRunReason::notInstalled;
    r.held = true;
  });
  refresh();
  model->retry(*film, "Try again. Continue where you stopped.");
  // Queued again for the runner's pump, not relaunched with the words.
  auto run = *store->runs().run(failed.id);
  EXPECT_TRUE(run.state == S::queued || run.state == S::starting);
  EXPECT_FALSE(run.reason.has_value());
  EXPECT_FALSE(run.held);
}

// A finish run that found no editor to start is taken up again once the
// picture is locked again after it ended, never before and never twice;
// no other finish run is queued beside it.
TEST_F(RunsModel, LockingAgainTakesUpAFinishRunThatFoundNoEditor) {
  choose("claudeCode");
  store->directing().lockPicture(std::nullopt, true);
  const double locked = *store->directing().directingState().pictureLockedAt;
  auto failed = saveRun(EditorJob::finish, S::failed, [&](EditorRun& r) {
    r.reason = EditorRunReason::notInstalled;
    r.endedAt = locked;
  });
  refresh();
  EXPECT_EQ(store->runs().run(failed.id)->state, S::failed) << "taken up again under the lock it failed in";
  EXPECT_EQ(runsOf(EditorJob::finish).size(), 1u);

  store->directing().lockPicture(std::nullopt, false);
  // A moment later, so the new lock is after the run's end on any clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  store->directing().lockPicture(std::nullopt, true);
  refresh();
  const EditorRun again = *store->runs().run(failed.id);
  EXPECT_NE(again.reason, std::optional(EditorRunReason::notInstalled));
  EXPECT_NE(again.state, S::failed);
  EXPECT_FALSE(again.held);
  EXPECT_EQ(runsOf(EditorJob::finish).size(), 1u);
}

TEST_F(RunsModel, AStyleWithoutStudiesHasNone) {
  choose("claudeCode");
  EditorSetup::put(*programs, "editorStartWork", std::string("askFirst"));
  EXPECT_TRUE(model->makeStyle(*film, "Like the harbour film", true, {}));
  auto runs = storedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].job, EditorJob::style);
  EXPECT_FALSE(runs[0].studies.has_value());
  EXPECT_FALSE(runs[0].held);
  EXPECT_EQ(runs[0].request, "Like the harbour film");
  choose("yourOwn");
  EXPECT_FALSE(model->makeStyle(*film, "Again", false, {}));
}

TEST_F(RunsModel, OneWaitingRunGoesOnPerRefreshOnceAnswered) {
  choose("claudeCode");
  refresh();
  // The store stamps answers with the real clock.
  const double asked = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 100;
  auto older = saveRun(EditorJob::assemble, S::waitingForYou, [&](EditorRun& r) { r.askedAt = asked; });
  auto newer = saveRun(EditorJob::assemble, S::waitingForYou, [&](EditorRun& r) { r.askedAt = asked; });
  auto working = saveRun(EditorJob::logFootage, S::working);
  EditorQuestion q("question-1", std::nullopt, "question", {}, "Which ending?", std::nullopt,
                   {QuestionChoice("a", "The dawn", std::nullopt, std::nullopt, false),
                    QuestionChoice("b", "The storm", std::nullopt, std::nullopt, false)},
                   true, std::nullopt, asked - 100);
  store->turnovers().ask(q);
  store->turnovers().answerQuestion("question-1", std::string("b"), std::string("Keep it short."));
  film->load();
  EXPECT_EQ(model->continuation(older, *film),
            "You asked: “Which ending?” I chose “The storm”. I said: “Keep it short.”");
  // A run that went on may already have ended on a loaded machine: it went on
  // once it left waiting in the store.
  auto going = [&] {
    std::vector<std::string> ids;
    for (const auto& id : {older.id, newer.id}) {
      auto stored = store->runs().run(id);
      if (runner->live.count(id) || runner->preparing.count(id) || (stored && stored->state != S::waitingForYou))
        ids.push_back(id);
    }
    return ids;
  };
  // Nothing goes on while another run works.
  refresh();
  EXPECT_TRUE(going().empty());
  store->runs().updateRun(working.id, [](EditorRun& r) { r.state = S::done; });
  refresh();
  EXPECT_EQ(going(), std::vector<std::string>{older.id});
}

// A script with rows still to picture gets one pass at a time, another when
// notes are turned over or the script comes in again; once OK'd, a breakdown.
TEST_F(RunsModel, PrepPassesFollowTheScriptAndThenTheBreakdown) {
  choose("claudeCode");
  AVScript script =
      store->prep().importScript("GUIDE: We go.\n\nHOST: Never.", "night.txt", std::nullopt, ScriptKind::script);
  ASSERT_EQ(script.rows.size(), 2u);
  refresh();
  auto scripts = runsOf(EditorJob::script);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_FALSE(scripts[0].turnoverID);
  EXPECT_EQ(store->prep().script()->pass, 1);
  auto events = eventSummaries();
  auto opened = events.find("script.updated: The editor started on the script");
  ASSERT_NE(opened, std::string::npos) << events;
  EXPECT_NE(events.find("editor.run", opened), std::string::npos) << events;
  EXPECT_TRUE(runsOf(EditorJob::breakdown).empty());  // not OK'd yet

  // An open run, even a failed one, is left to finish.
  store->runs().updateRun(scripts[0].id, [](EditorRun& r) { r.state = S::failed; });
  refresh();
  EXPECT_EQ(runsOf(EditorJob::script).size(), 1u);
  // Done, and newer than the script's import: nothing more is wanted.
  store->runs().updateRun(scripts[0].id, [](EditorRun& r) { r.state = S::done; });
  refresh();
  EXPECT_EQ(runsOf(EditorJob::script).size(), 1u);
  // The same run older than the import: the script came in again since.
  store->runs().updateRun(scripts[0].id, [&](EditorRun& r) { r.createdAt = script.source->importedAt - 10; });
  refresh();
  scripts = runsOf(EditorJob::script);
  ASSERT_EQ(scripts.size(), 2u);
  store->runs().updateRun(scripts[1].id, [](EditorRun& r) { r.state = S::done; });

  // Every picture written, then a note turned over: another pass.
  for (const auto& row : script.rows)
    store->prep().editRow(row.id, "The lake", {}, {}, std::nullopt, std::nullopt, {}, std::nullopt);
  refresh();
  EXPECT_EQ(runsOf(EditorJob::script).size(), 2u);
  store->prep().addScriptNote({script.rows[0].id}, std::nullopt, "Slower");
  store->prep().turnOverScriptNotes();
  refresh();
  scripts = runsOf(EditorJob::script);
  ASSERT_EQ(scripts.size(), 3u);
  store->runs().updateRun(scripts[2].id, [](EditorRun& r) { r.state = S::done; });
  store->prep().changeScript("done", [](AVScript& s) {
    for (auto& n : s.notes) n.state = PrepNoteState::done;
  });

  store->prep().okScript();
  refresh();
  auto breakdowns = runsOf(EditorJob::breakdown);
  ASSERT_EQ(breakdowns.size(), 1u);
  EXPECT_EQ(runsOf(EditorJob::script).size(), 3u);
  // A breakdown run already there and done: no second pass without notes.
  store->runs().updateRun(breakdowns[0].id, [](EditorRun& r) { r.state = S::done; });
  refresh();
  EXPECT_EQ(runsOf(EditorJob::breakdown).size(), 1u);
}

TEST_F(RunsModel, UpdateBreakdownQueuesARunOnlyWhileNoneIsOpen) {
  EXPECT_FALSE(model->updateBreakdown(*film));  // nobody chosen
  choose("claudeCode");
  EditorSetup::put(*programs, "editorStartWork", std::string("askFirst"));
  saveRun(EditorJob::breakdown, S::waitingForYou);
  refresh();
  EXPECT_FALSE(model->updateBreakdown(*film));
  EXPECT_EQ(runsOf(EditorJob::breakdown).size(), 1u);
  store->runs().updateRun(runsOf(EditorJob::breakdown)[0].id, [](EditorRun& r) { r.state = S::done; });
  refresh();
  EXPECT_TRUE(model->updateBreakdown(*film));
  loop.drain();
  auto runs = runsOf(EditorJob::breakdown);
  ASSERT_EQ(runs.size(), 2u);
  // Asked for directly: it never waits for a go-ahead.
  EXPECT_FALSE(runs[1].held);
  EXPECT_EQ(store->prep().breakdown()->pass, 1);
  EXPECT_FALSE(model->updateBreakdown(*film));
  EXPECT_EQ(runsOf(EditorJob::breakdown).size(), 2u);
}

TEST_F(RunsModel, ASetupOfferWaitsForAScriptWithoutPictures) {
  store->prep().importScript("GUIDE: We go.", "night.txt", std::nullopt, ScriptKind::script);
  refresh();
  EXPECT_EQ(film->sheet, "editorSetup");
}

// The whole way: the model queues the first logging batch, the runner starts a
// stand-in for Claude Code (Node, the MCP SDK's client) that opens our tool
// server from the run's settings and logs both takes.
TEST_F(RunsModel, AClaudeCodeStandInLogsTheFilm) {
  std::string node;
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':') && node.empty();)
    if (::access((dir + "/node").c_str(), X_OK) == 0) node = dir + "/node";
  ASSERT_FALSE(node.empty());
  auto claude = folder / "bin" / "claude";
  fs::create_directories(claude.parent_path());
  std::ofstream(claude) << "#!/bin/sh\nexec '" << node << "' '" << KORVESSAN_SOURCE_DIR
                        << "/tests/js/fake-claude.mjs' \"$@\"\n";
  fs::permissions(claude, fs::perms::owner_all);
  runner->programOverride[EditorProgram::claudeCode] = claude.string();
  runner->helperOverride = KORVESSAN_BINARY;
  choose("claudeCode");
  auto a = addTake("Quay wide");
  auto b = addTake("Quay close");
  film->readyTakes = {a, b};
  refresh();
  auto runs = storedRuns();
  ASSERT_EQ(runs.size(), 1u);
  const auto id = runs[0].id;
  EXPECT_EQ(runs[0].assetIDs, (std::vector<std::string>{a, b}));
  ASSERT_TRUE(loop.runUntil(
      [&] {
        auto live = runner->live.find(id);
        if (live != runner->live.end()) return live->second->exited.has_value();
        auto now = store->runs().run(id);
        return now && !editorRunState::isOpen(now->state);
      },
      std::chrono::seconds(120)));
  loop.advance(EditorRunner::outputGrace);
  loop.drain();
  auto run = *store->runs().run(id);
  EXPECT_EQ(run.state, S::done) << int(run.state) << " " << int(run.reason.value_or(EditorRunReason::stuck)) << " "
                                << run.detail.value_or("");
  auto dailies = store->dailies().dailies();
  EXPECT_TRUE(dailies.isLogged(a));
  EXPECT_TRUE(dailies.isLogged(b));
  auto activity = store->runs().activity(id, 50);
  EXPECT_TRUE(std::any_of(activity.begin(), activity.end(),
                          [](const EditorActivity& row) { return row.tool == "korvessan_log_dailies"; }));
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::claudeCode), true);
  // The next refresh finds the film logged: no second batch.
  refresh();
  EXPECT_EQ(storedRuns().size(), 1u);
}

// A film runs one editor run at a time. The director paused a live run while
// another waited in the queue; resumed, the paused run goes on and the queued
// one waits for it, whichever of the queue's pump and the resume comes first.
TEST_F(RunsModel, AResumedRunGoesOnAloneWhileTheQueuedOneWaits) {
  choose("claudeCode");
  // The fake agent waits out SIGINT; the pause and the stop need not.
  runner->stopSteps = ChildProcesses::firmly;
  // The loop's clocks keep up with the time waited: an ended agent's output
  // is given its grace.
  const auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
      if (loop.runUntil(done, std::chrono::milliseconds(100))) return true;
      loop.advance(0.1);
    }
    return done();
  };
  for (bool resumeFirst : {true, false}) {
    SCOPED_TRACE(resumeFirst ? "resumed, then pumped" : "pumped, then resumed");
    for (const auto& r : storedRuns()) store->runs().updateRun(r.id, [](EditorRun& x) { x.state = S::stopped; });
    auto live =
        saveRun(EditorJob::logFootage, S::queued, [](EditorRun& r) { r.assetIDs = std::vector<std::string>{}; });
    const JSONValue waits = {{"steps", JSONValue::array({{{"waitMs", 30000}}})}};
    korvessan::testing::writeText(store->url() / ("fake-agent-" + live.id + ".json"),
                                  json::dump({{"starts", JSONValue::array({waits, waits})}}));
    refresh();
    auto started = [&](const std::string& id) { return runner->live.count(id) || runner->preparing.count(id); };
    ASSERT_TRUE(until([&] { return runner->live.count(live.id) > 0; }));

    // Paused: the process ends, the run keeps its place, and a run queued
    // behind it stays queued while the film is paused.
    store->directing().updateDirectingState("Paused the editor", [](DirectingState& s) { s.editorPaused = true; });
    refresh();
    model->pause(*film);
    EXPECT_EQ(store->runs().run(live.id)->state, S::paused);
    ASSERT_TRUE(until([&] { return !runner->live.count(live.id); }));
    EXPECT_EQ(store->runs().run(live.id)->state, S::paused);
    auto waiting =
        saveRun(EditorJob::logFootage, S::queued, [](EditorRun& r) { r.assetIDs = std::vector<std::string>{}; });
    korvessan::testing::writeText(store->url() / ("fake-agent-" + waiting.id + ".json"),
                                  json::dump({{"starts", JSONValue::array({waits})}}));
    refresh();
    EXPECT_FALSE(started(waiting.id));

    store->directing().updateDirectingState("Resumed the editor", [](DirectingState& s) { s.editorPaused = false; });
    if (resumeFirst) {
      film->load();
      model->resume(*film);
      refresh();
    } else {
      refresh();
      model->resume(*film);
    }
    until([&] { return runner->live.count(live.id) || runner->live.count(waiting.id); });
    // However the loop turns from here, never both.
    for (int i = 0; i < 20; ++i) {
      EXPECT_FALSE(started(live.id) && started(waiting.id)) << "two runs of one film at once";
      loop.runUntil([] { return false; }, std::chrono::milliseconds(25));
    }
    if (resumeFirst) {
      EXPECT_TRUE(started(live.id));
      EXPECT_EQ(store->runs().run(waiting.id)->state, S::queued);
    } else {
      // The queue's pump came first: the queued run has the film, and the
      // resumed one waits in the queue behind it and goes on once it ends.
      EXPECT_TRUE(started(waiting.id)) << int(store->runs().run(waiting.id)->state) << " "
                                       << store->runs().run(waiting.id)->detail.value_or("");
      EXPECT_EQ(store->runs().run(live.id)->state, S::queued);
      runner->stop(waiting.id, store);
      EXPECT_TRUE(until([&] { return runner->live.count(live.id) > 0; }));
    }
    for (const auto& id : {waiting.id, live.id}) runner->stop(id, store);
    until([&] { return runner->live.empty() && runner->preparing.empty(); });
  }
}

}  // namespace
