// The logging page's model: one row per take by the first rule that holds,
// arriving files, the fresh editor's promotion, the sort, the stage line, the
// estimate and the transcription rate, on preview films set up by hand.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/onboarding/FilmLogging.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;
using Kind = LoggingRow::Kind;

// Seconds, like the ages taken from it. It is handed to rows() and estimate(), so the elapsed
// times expected below come out exact.
constexpr double now = 1'000'000;

// A take with picture and sound unless told otherwise. The stream lists decide which rules apply,
// so a test drops one to get a mute take or a sound recording. The path matters too: an arriving
// file with the same path counts as already in the film.
MediaAsset take(const std::string& id, double seconds, bool video = true, bool audio = true) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/shoot/" + id + ".mov";
  a.duration = MediaTime::fromSeconds(seconds);
  if (video) a.video.push_back(VideoStream{});
  if (audio) a.audio.push_back(AudioStream{});
  return a;
}

// The id joins take, kind and created cut to a whole second. Two jobs of one kind for the same
// take therefore need created times in different seconds to get different ids, as the two for take
// a at 0 and 5 do.
JobRecord job(const std::string& kind, const std::string& status, const std::string& assetID, double created,
              double updated, const std::string& phase = "Transcribing") {
  return JobRecord("job-" + assetID + kind + std::to_string(int(created)), kind, 0, 1, status, phase, std::nullopt,
                   std::nullopt, std::nullopt, created, updated, assetID);
}

// Words last 0.4 s and start 0.5 s apart. Word ids begin again at word-0 in each transcript, so
// they are unique only within one.
SourceTranscript words(const std::string& assetID, const std::vector<std::string>& said) {
  std::vector<TranscriptWord> w;
  double at = 0;
  for (const auto& s : said) {
    w.push_back(TranscriptWord{"word-" + std::to_string(w.size()), s, MediaRange::fromSeconds(at, at + 0.4)});
    at += 0.5;
  }
  return SourceTranscript(assetID, 1, "en-US", "test", w);
}

class FilmLoggingTest : public ::testing::Test {
protected:
  AppPlaces places;
  FilmModel film;  // a preview: everything set here by hand
  Project project;

  void SetUp() override { project.name = "Untitled film"; }
  void footage(std::vector<MediaAsset> assets) {
    project.assets = std::move(assets);
    film.state().setProject(project);
  }
  // Copies the dailies, writes one entry and sets them back, so calls for different takes add up
  // while a second call for the same id replaces these fields. By default the entry counts as
  // logged; pass true for unlogged to have an entry whose take still waits.
  void info(const std::string& id, std::vector<std::string> flags, bool unusable = false,
            std::optional<bool> unlogged = false) {
    Dailies d = film.dailies();
    TakeInfo& t = d.takes[id];
    t.assetID = id;
    t.flags = std::move(flags);
    t.unusable = unusable;
    t.unlogged = unlogged;
    film.state().setDailies(d);
  }
  // Builds a new FilmLogging for each call, so it shows whatever the test set last. A missing row
  // is a non-fatal failure: the test goes on with a default status.
  LoggingRow::Status status(const std::string& id) {
    for (const auto& r : FilmLogging(film).rows(now))
      if (r.asset.id == id) return r.status;
    ADD_FAILURE() << "no row " << id;
    return {};
  }
};

TEST_F(FilmLoggingTest, TheFirstRuleThatHoldsMakesEachRow) {
  footage({take("bad", 10), take("mute", 10, true, false), take("still-mute", 10, true, false),
           take("sound-only", 10, false, true), take("aside", 10), take("said", 10), take("quiet", 10),
           take("plain", 10), take("long", 10), take("exact", 10), take("unlogged", 10)});
  // Mixed case inside a longer flag: the unreadable rule must match part of the text whatever its
  // capitals. The flag "damaged" on the take named aside must not set it off.
  info("bad", {"UnReadable clip"});
  info("still-mute", {"Wide"});
  info("aside", {"damaged"}, true);
  info("said", {});
  info("quiet", {"Shaky", "Soft focus"});
  info("plain", {});
  info("long", {});
  info("exact", {});
  info("unlogged", {}, false, true);
  const std::string fortyNine = "Forty-nine characters of dialogue said, and more!";
  ASSERT_EQ(fortyNine.size(), 49u);
  // The take named said has two transcripts, and its row must quote the spoken words, not the
  // laugh. The 49-character line goes in as a single word, so only its length matters.
  film.state().setTranscripts({words("said", {"(laughs)"}), words("said", {"Light", "the", "lamp."}),
                               words("long", {fortyNine}), words("exact", {fortyNine.substr(0, 48)})});

  struct Case {
    std::string id;
    LoggingRow::Status want;
  };
  // The quote limit is 48 characters: the 48-character line stays whole, while the 49-character
  // one keeps its first 48 and swaps the final exclamation mark for an ellipsis. A mute take needs
  // the director only until it has a dailies entry: mute has none and asks about sound, still-mute
  // has one and is done. Flags are shown in lower case.
  const Case cases[] = {
      {"bad", {Kind::needsYou, "Can't read this file. It may be damaged.", std::nullopt, false}},
      {"mute", {Kind::needsYou, "No audio. Separate sound file?", std::nullopt, true}},
      {"still-mute", {Kind::done, "No dialogue · wide"}},
      {"sound-only", {Kind::queued}},
      {"aside", {Kind::done, "No dialogue · damaged"}},
      {"said", {Kind::done, "“Light the lamp.”"}},
      {"quiet", {Kind::done, "No dialogue · shaky · soft focus"}},
      {"plain", {Kind::done, "No dialogue"}},
      {"long", {Kind::done, "“Forty-nine characters of dialogue said, and more…”"}},
      {"exact", {Kind::done, "“" + fortyNine.substr(0, 48) + "”"}},
      {"unlogged", {Kind::queued}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(status(c.id), c.want);
  }
  // Only the rules that read the dailies carry the take's entry.
  for (const auto& r : FilmLogging(film).rows(now))
    if (r.asset.id == "unlogged" || r.asset.id == "sound-only") {
      // The unlogged take does have a dailies entry, set above, yet its queued row must come
      // without it. The sound-only take never had one.
      EXPECT_FALSE(r.info) << r.asset.id;
    }
}

TEST_F(FilmLoggingTest, ATranscriptionCountsDownAtTheFilmsOwnRate) {
  footage({take("a", 60)});
  struct Case {
    double startedAgo;
    std::string phase;
    std::string text;
    std::optional<double> progress;
  };
  // With no finished job the rate is 15 seconds of footage a second, so the 60-second take should
  // need 4 seconds. After 1 second that is 0.25 with 3 left; after 3.5 it is 0.875; after 10 it
  // would be 2.5, so progress is held at 0.97. A download phase can't be measured by that rate and
  // shows the elapsed time with no progress.
  const Case cases[] = {
      {1, "Transcribing", "Transcribing · about 0:03 left", 0.25},
      {3.5, "Transcribing", "Transcribing · almost done", 0.875},
      {10, "Transcribing", "Transcribing · almost done", 0.97},
      {65, "Downloading the Whisper model", "Downloading the Whisper model · 1:05", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    film.state().setJobs({job("transcription", "running", "a", now - c.startedAgo, now, c.phase)});
    const auto s = status("a");
    EXPECT_EQ(s.kind, Kind::working);
    EXPECT_EQ(s.text, c.text);
    ASSERT_EQ(s.progress.has_value(), c.progress.has_value());
    if (c.progress) {
      EXPECT_DOUBLE_EQ(*s.progress, *c.progress);
    }
  }

  // The median of what finished: 8, 12, 20 and 30 seconds a second gives 20.
  footage({take("a", 60), take("b", 80), take("c", 120), take("d", 200), take("e", 300)});
  // Each rate is take length over job time, so 80 seconds in 10 gives 8. Of the four, the upper
  // middle one is used, not the mean of 12 and 20. Take a's jobs must stay out: one failed, the
  // other took no time and would divide by zero. Counting both would move the middle to 30.
  film.state().setJobs({job("transcription", "completed", "b", 0, 10), job("transcription", "completed", "c", 0, 10),
                        job("transcription", "completed", "d", 0, 10), job("transcription", "completed", "e", 0, 10),
                        job("transcription", "failed", "a", 0, 1), job("transcription", "completed", "a", 5, 5)});
  EXPECT_DOUBLE_EQ(FilmLogging(film).transcriptionRate(), 20);
  film.state().setJobs({});
  EXPECT_DOUBLE_EQ(FilmLogging(film).transcriptionRate(), 15);
}

TEST_F(FilmLoggingTest, ArrivingFilesTheFreshEditorAndTheSort) {
  footage({take("a", 10), take("b", 10, true, false), take("c", 10)});
  info("a", {});
  // The first path is take a's own, so that file is no longer arriving and gets no second row.
  film.imports().setIncomingFootage({"/shoot/a.mov", "/card/x.mov", "/card/y.mov", "/card/z.mov"});
  EXPECT_EQ(FilmLogging(film).arrivingFootage(),
            (std::vector<std::string>{"/card/x.mov", "/card/y.mov", "/card/z.mov"}));

  // Pairs each row's id with its text. An arriving file has no asset id of its own yet, so its row
  // id is "arriving:" and the path.
  auto order = [&] {
    std::vector<std::string> out;
    for (const auto& r : FilmLogging(film).rows(now)) out.push_back(r.asset.id + ":" + r.status.text);
    return out;
  };
  // The first arriving file works and sorts with the working rows; needing
  // the director comes first wherever the take lies.
  EXPECT_EQ(order(),
            (std::vector<std::string>{"b:No audio. Separate sound file?", "arriving:/card/x.mov:Bringing in",
                                      "a:No dialogue", "c:", "arriving:/card/y.mov:", "arriving:/card/z.mov:"}));
  // Copying changes the text and progress of the first arriving file but not its place: b still
  // needs the director and stays ahead, which is why the row is looked up at index 1.
  film.imports().setCopyingFootage(FootageCopying{1, 3, 0.5});
  auto rows = FilmLogging(film).rows(now);
  EXPECT_EQ(rows[1].status, (LoggingRow::Status{Kind::working, "Copying into the film", 0.5, false}));
  EXPECT_TRUE(rows[1].arriving);
  EXPECT_EQ(rows[1].asset.name, "x.mov");

  // Nothing working and the editor heard from 30 s ago: the first queued
  // take, never an arriving file, is being logged.
  film.imports().setIncomingFootage({});
  film.imports().setCopyingFootage(std::nullopt);
  EditorStatus fresh;
  fresh.phase = "Logging";
  // The phase becomes the row's text. Take c is the only one that can be promoted, since a is done
  // and b needs the director. An update 30 seconds old still counts as fresh and one 120 seconds
  // old does not.
  fresh.updatedAt = now - 30;
  film.state().setEditorStatus(fresh);
  EXPECT_EQ(status("c"), (LoggingRow::Status{Kind::working, "Logging"}));
  fresh.updatedAt = now - 120;
  film.state().setEditorStatus(fresh);
  EXPECT_EQ(status("c").kind, Kind::queued);

  // A log-footage run names its takes; one without names logs them all.
  EditorRun run;
  run.job = EditorJob::logFootage;
  run.state = EditorRunState::working;
  run.createdAt = now - 100;
  // The clock runs from the start, not from the creation: 75 seconds give 1:15, where 100 would
  // give 1:40. The editor status is stale by now, so the working row can only come from the run.
  run.startedAt = now - 75;
  run.assetIDs = std::vector<std::string>{"c"};
  film.runs().setRuns({run});
  EXPECT_EQ(status("c"), (LoggingRow::Status{Kind::working, "Logging · 1:15"}));
  EXPECT_EQ(status("a").kind, Kind::done);
}

TEST_F(FilmLoggingTest, TheStageLineAndTheEstimate) {
  footage({take("a", 10), take("b", 10), take("c", 10, true, false)});
  // One object serves the whole test, so stage() and estimate() must read the film anew on each
  // call.
  FilmLogging logging(film);
  EXPECT_EQ(logging.stage(), (LoggingStage{"Reading 3 takes"}));
  // The total is 2, not 3, because c has no sound to listen to.
  film.state().setTranscripts({words("a", {"Hello"})});
  ASSERT_TRUE(logging.stage());
  EXPECT_EQ(logging.stage()->text(), "Listening · 1 of 2");
  EXPECT_EQ(logging.stage()->spoken(), "Listening, 1 of 2");
  // Take b has no transcript, but its dailies entry is enough to end the listening stage.
  info("b", {});
  EXPECT_EQ(logging.stage(), (LoggingStage{"Sorting into scenes"}));
  // Copying goes before the other stages. The first number counts finished files, so 2 of 5 reads
  // as working on the third; at 5 of 5 the count is held at 5 instead of reaching 6.
  film.imports().setCopyingFootage(FootageCopying{2, 5, 0});
  EXPECT_EQ(logging.stage()->text(), "Copying into the film · 3 of 5");
  film.imports().setCopyingFootage(FootageCopying{5, 5, 0});
  EXPECT_EQ(logging.stage()->spoken(), "Copying into the film, 5 of 5");
  film.imports().setCopyingFootage(std::nullopt);
  MediaAsset still = take("s", 0, false, false);
  still.isImage = true;
  footage({still});
  EXPECT_EQ(logging.stage(), std::nullopt);

  // Ten takes, four logged, the first logged 120, 30 and 10 seconds ago.
  std::vector<MediaAsset> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(take("t" + std::to_string(i), 10));
  footage(ten);
  for (int i = 0; i < 4; ++i) info("t" + std::to_string(i), {});
  EXPECT_EQ(logging.estimate(now), std::nullopt) << "no logged event yet";
  // Time since the first logged event, shared over the four logged takes, is multiplied by the six
  // left: 120 / 4 * 6 is 180 seconds, 30 gives 45, and 12 gives 18. Ten seconds is too short a
  // time to judge by and gives no estimate.
  for (const auto& [ago, want] : std::vector<std::pair<double, std::optional<std::string>>>{
           {120, "About 3 minutes left."}, {30, "About a minute left."}, {10, std::nullopt}, {12, "Almost done."}}) {
    SCOPED_TRACE(ago);
    ProjectEvent logged;
    logged.kind = "dailies.updated";
    logged.summary = "The editor logged 4 takes";
    logged.createdAt = now - ago;
    // Same summary, other kind, and much older. If it were taken as the start, the estimate would
    // be 1000 / 4 * 6 seconds, or 25 minutes.
    ProjectEvent other = logged;
    other.kind = "edit.committed";
    other.createdAt = now - 1000;
    film.state().setEvents({other, logged});
    EXPECT_EQ(logging.estimate(now), want);
  }
}

// The index's step reaches the row through a real film's records.
TEST(FilmLoggingFilm, ALookingTakeShowsItsStepAndTheShotsDescribed) {
  AppPlaces places;
  TestFolder temp;
  const auto folder = temp / "Harbour.korvessan";
  auto store = ProjectStore::create(folder, "Harbour");
  const auto file = temp / "a.mov";
  std::ofstream(file) << "take a";
  MediaAsset a = take("a", 10);
  a.path = file.string();
  store->update(store->revision(), "takes", "r", "Takes", [&](Project& p) { p.assets = {a}; });

  struct Case {
    std::optional<std::string> step;
    int64_t shots, described;
    LoggingRow::Status want;
  };
  // The text never counts past the shots there are, so 14 described of 12 reads 12 of 12, while
  // progress keeps the plain quotient. With no shots there is nothing to divide by, and the row
  // falls back to "Looking", as it does without a step.
  const Case cases[] = {
      {"describing", 12, 14, {Kind::working, "Describing 12 of 12 shots", 14.0 / 12.0}},
      {"describing", 1, 0, {Kind::working, "Describing 0 of 1 shot", 0.0}},
      {"describing", 0, 0, {Kind::working, "Looking"}},
      {"shots", 0, 0, {Kind::working, "Finding shots"}},
      {"text", 0, 0, {Kind::working, "Reading the screen"}},
      {std::nullopt, 0, 0, {Kind::working, "Looking"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.text);
    // The record carries the fingerprint of the asset as the store reads it back, and is saved
    // before the FilmModel opens the folder. A new model for each case makes the row show that
    // case's record.
    TakeIndex record("a", IndexState::looking, TakeIndex::fingerprintOf(store->read().assets.front()), 1);
    record.step = c.step;
    record.shotCount = c.shots;
    record.described = c.described;
    store->index().saveTakeIndex(record);
    FilmModel film(folder);
    const auto rows = FilmLogging(film).rows(now);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, c.want);
  }
}

}  // namespace
}  // namespace korvessan
