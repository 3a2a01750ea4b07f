// Deliveries of a real film in a temporary folder: the files the export and
// the caption writer leave (read with ffprobe), what the store records (read
// with sqlite3), Stop and retry; and the naming and size rules as tables.
#include "app/AppTestSupport.hpp"
#include "app/kit/Announcer.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/Delivery.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/finish/DeliverSheetView.hpp"
#include "app/rooms/finish/FinishRoomView.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Takes the program first and then its arguments, so the list must not be empty. A failing program
// marks the test as failed and shows its error text, but the output is still returned and the test
// goes on.
std::string runDelivery(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = arguments.front();
  how.arguments.assign(arguments.begin() + 1, arguments.end());
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  return done.output;
}

// Makes the parent folders first. The stream is a temporary that closes at the end of its
// statement, so the text is on disk before the caller goes on.
void writeDeliveryText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A file that can't be opened reads as empty text, so comparing with real text also proves that
// the file is there.
std::string readDeliveryText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps the announced words in order instead of speaking them, so a test can check what was said
// and waitForRun can count it.
class DeliveryAnnouncer : public Announcer {
public:
  std::vector<std::string> said;
  void announce(const std::string& words) override { said.push_back(words); }
};

// An unknown id throws, so a slip in a test can't start the wrong output.
const DeliveryOutput& outputNamed(const std::string& id) {
  for (const auto& o : DeliveryOutput::all())
    if (o.id == id) return o;
  throw std::logic_error(id);
}

// The paths and the environment below are built from `temp`, so it has to stay declared before
// them. The model comes last and is let go before the folder its film lives in.
class DeliveryFilmTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  // Sends the desktop link into the temporary folder instead of the desktop of whoever runs the
  // tests.
  ScopedEnv desktop{"XDG_DESKTOP_DIR", (temp / "Desktop").string()};
  fs::path film = temp / "Night Shift.korvessan";
  // Not made by the fixture: the delivery has to create it.
  fs::path folder = temp / "Videos" / "Night Shift" / "Delivery";
  std::shared_ptr<DeliveryAnnouncer> announcer = std::make_shared<DeliveryAnnouncer>();
  std::unique_ptr<FilmModel> model;

  // A take of `seconds` with picture and sound, cut whole into a sequence of
  // the given size and kept as "Cut 1"; no transcript.
  void makeFilm(int seconds, int64_t width, int64_t height) {
    // Exports render in a separate program, so it has to be named before the first one starts.
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    const fs::path take = temp / "take.mov";
    // The take is 320 × 180 with a steady tone, whatever size the sequence gets. A 1920 × 1080
    // sequence therefore costs little to set up but takes a while to export, which gives the stop
    // tests time to step in.
    runDelivery({"ffmpeg",    "-v",
                 "error",     "-y",
                 "-f",        "lavfi",
                 "-i",        "testsrc=s=320x180:r=24:d=" + std::to_string(seconds),
                 "-f",        "lavfi",
                 "-i",        "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds),
                 "-c:v",      "libx264",
                 "-preset",   "ultrafast",
                 "-pix_fmt",  "yuv420p",
                 "-c:a",      "aac",
                 "-shortest", take.string()});
    auto store = ProjectStore::create(film, "Night Shift");
    // The edit names the revision it builds on and puts the asset and the clip in with one update.
    store->update(store->revision(), "delivery-test", "{}", "Cut", [&](Project& p) {
      MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
      p.assets.push_back(asset);
      // A new project already has a sequence, so the clip goes into that one.
      Sequence& sequence = p.sequences.front();
      sequence.width = width;
      sequence.height = height;
      sequence.clips.push_back(Clip("clip-1", asset.id, "take", ClipKind::video, 0, MediaTime::fromSeconds(0),
                                    MediaRange::fromSeconds(0, seconds), 1));
    });
    // Kept after the edit, so the cut holds the clip. Without a kept cut a delivery starts
    // nothing.
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    fs::create_directories(temp / "Desktop");
    Announcer::setCurrent(announcer);
    // Opened last, so the model finds the finished film and the test's announcer is already in
    // place.
    model = std::make_unique<FilmModel>(film);
  }
  // Jobs are cancelled and waited for before the model goes, because one still running could write
  // into the folder while it is being removed. The model may be empty already, as a test can let
  // it go itself.
  void TearDown() override {
    if (model && model->runtime()) {
      model->runtime()->cancelAll();
      model->runtime()->waitForJobs(std::chrono::seconds(30));
    }
    model.reset();
    // The announcer is shared by the whole program, so it is taken out again for the tests that
    // follow.
    Announcer::setCurrent(nullptr);
  }
  Delivery& delivery() { return model->delivery(); }
  // Waits for the run and its finish (the finish comes queued after the last item).
  void waitForRun(size_t announcements) {
    // A timeout here marks the test as failed but only leaves this method; the caller goes on.
    ASSERT_TRUE(spinUntil([&] { return !delivery().isRunning(); }, 240'000));
    // Counts every announcement since the list was last cleared, not just this run's, so a second
    // run in a test waits for 2. A count of 0 returns at once. The result isn't checked here: the
    // caller's own comparison shows what is missing.
    spinUntil([&] { return announcer->said.size() >= announcements; }, 5'000);
  }
  // Reads the database file itself, so it checks what was saved and not what the model holds in
  // memory. The answer ends with a line break, which the expected texts include.
  std::string sql(const std::string& statement) {
    return runDelivery({"sqlite3", (film / "project.sqlite").string(), statement});
  }
  // Asks for the first picture stream only and prints bare values, separated by commas.
  std::string probe(const fs::path& file, const std::string& entries) {
    return runDelivery({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=" + entries, "-of",
                        "csv=p=0", file.string()});
  }
  // One line per output, in the order they were asked for. A failed or stopped one shows its
  // message, and any phase before the end shows as "going".
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const auto& item : delivery().items()) {
      switch (item.state.phase) {
        case Delivery::Phase::done:
          out.push_back(item.url.filename().string() + ": done");
          break;
        case Delivery::Phase::failed:
          out.push_back(item.url.filename().string() + ": " + item.state.message);
          break;
        default:
          out.push_back(item.url.filename().string() + ": going");
      }
    }
    return out;
  }
};

TEST_F(DeliveryFilmTest, MasterAndWebAreWrittenCaptionsWithoutWordsFailAndNothingIsWrittenOver) {
  makeFilm(2, 320, 180);
  // Takes the first name the desktop link would use, so the link has to move on to "Night Shift
  // Delivery 2".
  fs::create_directories(temp / "Desktop" / "Night Shift Delivery");
  delivery().start({outputNamed("master"), outputNamed("web"), outputNamed("captions")}, folder, std::nullopt, true);
  // Read straight after the start, before any result has come back.
  EXPECT_TRUE(delivery().showChecklist());
  waitForRun(1);
  const std::string noWords = "There are no words to caption: the takes in the cut have no transcript yet.";
  // The captions fail without holding back or undoing the other two outputs.
  EXPECT_EQ(states(), (std::vector<std::string>{"Night Shift – Master.mov: done", "Night Shift – Web.mp4: done",
                                                "Night Shift – Captions.srt: " + noWords}));
  // "apcn" is the tag of standard ProRes 422, so this also tells the master from the other ProRes
  // kinds.
  EXPECT_EQ(probe(folder / "Night Shift – Master.mov", "codec_name,codec_tag_string"), "prores,apcn\n");
  EXPECT_EQ(probe(folder / "Night Shift – Web.mp4", "codec_name"), "h264\n");
  // An output that failed must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(folder / "Night Shift – Captions.srt"));

  // The two paths are recorded; with one output failed, "deliver" stays as it was.
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.deliveredPaths') FROM directing WHERE key = 'state';"),
            "[\"" + (folder / "Night Shift – Master.mov").string() + "\",\"" +
                (folder / "Night Shift – Web.mp4").string() + "\"]\n");
  // No finishing list has been written at all; the complete delivery at the end of this test is
  // what marks the item done.
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.finishing') IS NULL FROM directing WHERE key = 'state';"), "1\n");
  EXPECT_EQ(delivery().deliveredFiles().size(), 2u);
  EXPECT_FALSE(delivery().showChecklist());
  EXPECT_EQ(announcer->said, std::vector<std::string>{"2 of 3 delivered, 2 files"});
  // The desktop link takes the next free name and leads to the folder.
  const fs::path link = temp / "Desktop" / "Night Shift Delivery 2";
  // Checked first, because reading the target of something that isn't a link throws.
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), folder);

  // Retrying captions never reuses the failed name.
  delivery().retry("captions");
  // The name is chosen at once, before the run gets going. No captions file exists on disk, so the
  // 2 can only come from the names this delivery has already given out.
  EXPECT_EQ(delivery().items()[2].url.filename(), "Night Shift – Captions 2.srt");
  waitForRun(2);
  EXPECT_EQ(delivery().items()[2].state, Delivery::State::failedWith(noWords));
  // A retry announces the count for the whole delivery and not just for the one output it ran.
  EXPECT_EQ(announcer->said.back(), "2 of 3 delivered, 2 files");
  EXPECT_FALSE(fs::exists(temp / "Desktop" / "Night Shift Delivery 3"));  // no link on a retry

  // A second delivery numbers around what's there and leaves it untouched.
  const auto before = fs::last_write_time(folder / "Night Shift – Master.mov");
  const auto bytes = fs::file_size(folder / "Night Shift – Master.mov");
  // A file already sitting at number 2 makes the web output go to 3, while the master, with only
  // its first name taken, gets 2. Each output is numbered on its own.
  writeDeliveryText(folder / "Night Shift – Web 2.mp4", "kept\n");
  delivery().start({outputNamed("master"), outputNamed("web")}, folder, std::nullopt, false);
  waitForRun(3);
  EXPECT_EQ(states(), (std::vector<std::string>{"Night Shift – Master 2.mov: done", "Night Shift – Web 3.mp4: done"}));
  EXPECT_EQ(fs::last_write_time(folder / "Night Shift – Master.mov"), before);
  EXPECT_EQ(fs::file_size(folder / "Night Shift – Master.mov"), bytes);
  EXPECT_EQ(readDeliveryText(folder / "Night Shift – Web 2.mp4"), "kept\n");
  // With every output done the sentence changes, and it counts this run's two files, not the four
  // now in the folder.
  EXPECT_EQ(announcer->said.back(), "Night Shift is delivered, 2 files");
  // Picks the "deliver" item out of the finishing list, which is there and done now that a
  // delivery has ended without a failure.
  EXPECT_EQ(sql("SELECT json_extract(value, '$.state') FROM directing, json_each(json_extract(payload, "
                "'$.finishing')) WHERE directing.key = 'state' AND json_extract(value, '$.id') = 'deliver';"),
            "done\n");
}

// The run's results come back from its thread one message at a time; held
// here, the room is looked at between the retried output's "done" and the
// run's finish. The delivered panel comes back, and speaks, only once the
// retried delivery is recorded, with its new count.
TEST_F(DeliveryFilmTest, ARetriedOutputBringsTheDeliveredPanelBackOnlyOnceItIsRecorded) {
  makeFilm(2, 320, 180);
  FinishRoomView room;
  room.setFilmObject(model.get());
  // What the room's loader does: the delivered panel made, it speaks.
  bool panelShown = room.showsDelivered();
  // Speaks only on the step from hidden to shown. Further changes while the panel stays up add no
  // words.
  QObject::connect(&room, &FinishRoomView::changed, [&] {
    if (room.showsDelivered() && !panelShown) room.announceDelivered();
    panelShown = room.showsDelivered();
  });
  delivery().start({outputNamed("master"), outputNamed("captions")}, folder, std::nullopt, false);
  waitForRun(2);
  // The same words come twice: once from the run as it ends and once from the panel as it appears.
  EXPECT_EQ(announcer->said, (std::vector<std::string>{"1 of 2 delivered, 1 file", "1 of 2 delivered, 1 file"}));
  ASSERT_TRUE(spinUntil([&] { return panelShown; }, 10'000));

  // The take is transcribed meanwhile, so its captions can be written now.
  const MediaAsset& take = model->project()->assets.front();
  // The transcript is tied to the take's sound stream, so there has to be one.
  ASSERT_FALSE(take.audio.empty());
  // The word lies inside the two seconds that the cut uses, so there is now something to caption.
  model->runtime()->store().cuts().saveTranscript(SourceTranscript(
      take.id, take.audio.front().id, "en", "test", {{"w-1", "Harbour", MediaRange::fromSeconds(0.2, 0.8)}}));
  announcer->said.clear();
  // Held before the retry starts. Set any later, a result could be applied before the test has
  // looked at the room.
  delivery().holdResults(true);
  delivery().retry("captions");
  ASSERT_TRUE(spinUntil([&] { return !panelShown; }, 10'000)) << "the retry brings the checklist back";
  // One result at a time, each looked at once the room has heard of it.
  auto next = [&] {
    ASSERT_TRUE(spinUntil([&] { return delivery().applyHeld(); }, 240'000)) << "no more results came";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  };
  // The number of results before "done" isn't fixed, so the loop takes them one by one. The check
  // for a failure ends the test at once instead of waiting for results that won't come.
  while (delivery().items()[1].state.phase != Delivery::Phase::done) {
    next();
    ASSERT_NE(delivery().items()[1].state.phase, Delivery::Phase::failed) << delivery().items()[1].state.message;
  }
  EXPECT_TRUE(delivery().isRunning()) << "written, not yet recorded";
  EXPECT_FALSE(room.showsDelivered());
  // The text after the check is only worked out when the check fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(announcer->said.empty()) << announcer->said.front();
  // The one result left is the run's finish, which records the delivery. Only now may the panel
  // return.
  next();
  EXPECT_FALSE(delivery().isRunning());
  EXPECT_TRUE(room.showsDelivered());
  EXPECT_EQ(announcer->said,
            (std::vector<std::string>{"Night Shift is delivered, 2 files", "Night Shift is delivered, 2 files"}));
  // The master from the first run and the retried captions count together.
  EXPECT_EQ(delivery().deliveredFiles().size(), 2u);
  // The name without a number belonged to the failed try, so the captions are written under the
  // next one.
  EXPECT_TRUE(fs::exists(folder / "Night Shift – Captions 2.srt"));
}

TEST_F(DeliveryFilmTest, StopDuringWebCancelsItsExportAndStopsWhatIsLeft) {
  makeFilm(20, 1920, 1080);
  delivery().start({outputNamed("web"), outputNamed("captions")}, folder, std::nullopt, false);
  // Waits until the web file is being written and a job is running, so that Stop meets an export
  // at work and not one that hasn't begun.
  ASSERT_TRUE(spinUntil([&] {
    return delivery().items()[0].state.phase == Delivery::Phase::writing && model->runtime()->runningJobs() > 0;
  }));
  delivery().stop();
  // Waits for the run only, since a stopped delivery announces nothing.
  waitForRun(0);
  // The captions had not begun, yet they end as "Stopped" too instead of being left waiting.
  EXPECT_EQ(states(),
            (std::vector<std::string>{"Night Shift – Web.mp4: Stopped", "Night Shift – Captions.srt: Stopped"}));
  EXPECT_TRUE(spinUntil([&] { return model->runtime()->runningJobs() == 0; }));
  // The saved status can follow a little after the job has ended in memory, so it is waited for on
  // its own.
  EXPECT_TRUE(spinUntil(
      [&] { return sql("SELECT count(*) FROM jobs WHERE json_extract(payload, '$.status') = 'running';") == "0\n"; }));
  // A single row comes back, so the stopped captions left no job behind.
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.status') FROM jobs;"), "cancelled\n");
  // Nothing delivered: nothing recorded and nothing announced.
  EXPECT_EQ(sql("SELECT count(*) FROM directing WHERE key = 'state' AND json_extract(payload, '$.deliveredPaths') "
                "IS NOT NULL;"),
            "0\n");
  EXPECT_TRUE(delivery().showChecklist());
  EXPECT_TRUE(announcer->said.empty());
}

TEST_F(DeliveryFilmTest, ClosingTheFilmWhileDeliveringAsksAndStopsOnlyWhenTold) {
  makeFilm(20, 1920, 1080);
  // Lets go of the fixture's model, so that the film is open only in the app model made below.
  model.reset();
  FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});
  app.open(film);
  ASSERT_NE(app.film(), nullptr);
  // Valid only while the film is open: nothing may use it after the second closeFilm.
  FilmModel& open = *app.film();
  open.delivery().start({outputNamed("web"), outputNamed("captions")}, folder, std::nullopt, false);
  // The open film may index its take meanwhile: the export's own job is waited for.
  const std::string exportStatus =
      "SELECT json_extract(payload, '$.status') FROM jobs WHERE json_extract(payload, '$.kind') = 'export';";
  // The model and the database must both show the export at work, since the checks below read
  // both.
  ASSERT_TRUE(spinUntil([&] {
    return open.delivery().items()[0].state.phase == Delivery::Phase::writing && open.runtime()->runningJobs() > 0 &&
           sql(exportStatus) == "running\n";
  }));

  // "Keep Delivering": the film stays open and the export goes on.
  platform.alertAnswer = 1;
  EXPECT_FALSE(app.closeFilm());
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Close Night Shift and stop delivering?");
  EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Stop and Close", "Keep Delivering"}));
  // The very same film object, not one closed and opened again.
  ASSERT_EQ(app.film(), &open);
  EXPECT_TRUE(open.delivery().isRunning());
  EXPECT_EQ(sql(exportStatus), "running\n");

  // "Stop and Close": the film closes and its export job is cancelled.
  platform.alertAnswer = 0;
  EXPECT_TRUE(app.closeFilm());
  EXPECT_EQ(app.film(), nullptr);
  // The film is gone from the app by now, so the end of its job can only be read from the
  // database.
  EXPECT_TRUE(spinUntil(
      [&] { return sql("SELECT count(*) FROM jobs WHERE json_extract(payload, '$.status') = 'running';") == "0\n"; }));
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.status') FROM jobs WHERE json_extract(payload, '$.kind') = 'export';"),
            "cancelled\n")
      << sql("SELECT json_extract(payload, '$.kind') || ' ' || json_extract(payload, '$.status') FROM jobs;");
  // A cancelled export must not leave a file under the name of a finished one.
  EXPECT_FALSE(fs::exists(folder / "Night Shift – Web.mp4"));
  EXPECT_EQ(sql("SELECT count(*) FROM directing WHERE key = 'state' AND json_extract(payload, '$.deliveredPaths') "
                "IS NOT NULL;"),
            "0\n");
}

TEST_F(DeliveryFilmTest, TheSheetReadsCaptionsChecksTheMixAndSetsItToTheTarget) {
  makeFilm(2, 320, 180);
  DeliverSheetView view;
  view.setFilmObject(model.get());
  // Captions start out ticked, which makes the unticking below the work of the reading.
  ASSERT_TRUE(view.state()->chosen.count("captions"));
  view.appear();
  // No transcript: no caption lines, so captions are unticked; then the check.
  ASSERT_TRUE(spinUntil([&] { return view.state()->captions.has_value(); }));
  EXPECT_EQ(view.state()->captions->count, 0);
  EXPECT_FALSE(view.state()->chosen.count("captions"));
  // The check renders and measures in the background, so both its answer and the end of its flag
  // are waited for.
  ASSERT_TRUE(spinUntil([&] { return view.state()->check.has_value() && !view.state()->checking; }, 240'000));
  const JSONValue first = *view.state()->check;
  ASSERT_TRUE(first.contains("loudness")) << first.dump();
  ASSERT_TRUE(first.contains("framing")) << first.dump();
  EXPECT_FALSE(first.contains("cuts"));

  const std::string before = sql("SELECT revision FROM state WHERE id = 1;");
  // The flag and the progress line change within the call itself, and the button is switched off
  // at once, so a second press can't start another levelling.
  view.level();
  EXPECT_TRUE(view.state()->leveling);
  EXPECT_EQ(view.warnings()["progress"].toString(), "Setting the mix…");
  EXPECT_FALSE(view.warnings()["setToEnabled"].toBool());
  // The flag falls only after the check that follows the edit, which is why the check and the
  // empty progress line can be read below without another wait.
  ASSERT_TRUE(spinUntil([&] { return !view.state()->leveling; }, 240'000));
  EXPECT_EQ(sql("SELECT count(*) FROM events WHERE summary = 'Set the mix to the loudness target';"), "1\n");
  // A new revision shows that the mix was changed in the saved film and not just on the sheet.
  EXPECT_NE(sql("SELECT revision FROM state WHERE id = 1;"), before);
  // The check after the edit reads the film as it now stands.
  ASSERT_TRUE(view.state()->check.has_value());
  EXPECT_TRUE(view.state()->check->contains("loudness"));
  EXPECT_EQ(view.warnings()["progress"].toString(), "");
}

// A levelling started before the sheet closes goes on without it: the edit
// goes in, the film reloads and the check runs once more, into the state
// the closed sheet left.
TEST_F(DeliveryFilmTest, ALevellingGoesOnAfterTheSheetClosesAndChecksOnceMore) {
  makeFilm(2, 320, 180);
  auto view = std::make_unique<DeliverSheetView>();
  view->setFilmObject(model.get());
  // This second owner keeps the sheet's state alive after the view is destroyed.
  const std::shared_ptr<DeliverSheet> left = view->state();
  // The sheet never appeared, so no check has run yet. Whatever check is found at the end must
  // come from after the edit.
  view->level();
  ASSERT_TRUE(left->leveling);
  EXPECT_FALSE(left->check.has_value());
  // Closes the sheet while the levelling is still under way.
  view.reset();
  ASSERT_TRUE(spinUntil([&] { return !left->leveling; }, 240'000)) << "the levelling stopped with the sheet";
  EXPECT_EQ(sql("SELECT count(*) FROM events WHERE summary = 'Set the mix to the loudness target';"), "1\n");
  ASSERT_TRUE(left->check.has_value()) << "no check after the edit";
  EXPECT_TRUE(left->check->contains("loudness")) << left->check->dump();
  EXPECT_FALSE(left->checking);
}

TEST(DeliveryPreview, AFilmNotOpenFromDiskFailsEveryItemAndAFilmWithoutACutStartsNothing) {
  AppPlaces places;
  FilmModel preview;
  // Without a kept cut there is nothing to deliver, so no items, folder or checklist come up.
  preview.delivery().start({DeliveryOutput::all()[0]}, "/tmp/nowhere", std::nullopt, false);
  EXPECT_TRUE(preview.delivery().items().empty());
  EXPECT_FALSE(preview.delivery().folder());
  EXPECT_FALSE(preview.delivery().showChecklist());
  // With a cut the items are made, but the film has no store on disk, so each one fails inside
  // start and nothing has to be waited for.
  preview.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "sequence-1", 0)});
  preview.delivery().start({DeliveryOutput::all()[0], DeliveryOutput::all()[1]}, "/tmp/nowhere", std::nullopt, false);
  ASSERT_EQ(preview.delivery().items().size(), 2u);
  for (const auto& item : preview.delivery().items())
    EXPECT_EQ(item.state, Delivery::State::failedWith("This film isn't open from disk."));
  // A film without a project is called "Film" in file names, and a failed item still has its path.
  EXPECT_EQ(preview.delivery().items()[0].url, fs::path("/tmp/nowhere/Film – Master.mov"));
}

TEST(DeliveryNaming, FreeNamesAndWhichOutputAFileIs) {
  TestFolder temp;
  const fs::path f = temp.path();
  // A slash or a colon in the film's name becomes a hyphen, while the space after it stays.
  EXPECT_EQ(Delivery::uniqueURL(f, "A/B: C", outputNamed("web"), {}).filename(), "A-B- C – Web.mp4");
  writeDeliveryText(f / "Night Shift – Web.mp4", "");
  writeDeliveryText(f / "Night Shift – Web 2.mp4", "");
  EXPECT_EQ(Delivery::uniqueURL(f, "Night Shift", outputNamed("web"), {}).filename(), "Night Shift – Web 3.mp4");
  // Captions are a pair of files that share a name, so a .vtt on its own is enough to move the
  // .srt on to number 2.
  writeDeliveryText(f / "Night Shift – Captions.vtt", "");
  EXPECT_EQ(Delivery::uniqueURL(f, "Night Shift", outputNamed("captions"), {}).filename(),
            "Night Shift – Captions 2.srt");
  // The last argument holds paths already given out. They count as taken even though nothing is on
  // disk yet.
  EXPECT_EQ(Delivery::uniqueURL(f, "Night Shift", outputNamed("timeline"), {(f / "Night Shift – Timeline").string()})
                .filename(),
            "Night Shift – Timeline 2");
  EXPECT_EQ(Delivery::uniqueURL(f, "Night Shift", outputNamed("master"), {}).filename(), "Night Shift – Master.mov");

  struct Case {
    std::string file;
    std::optional<std::string> id;
  };
  // Only names without a number are recognised, so "Web 2" matches no output. Either of the two
  // caption files leads to "captions".
  for (const Case& c : std::vector<Case>{{"Night Shift – Captions.vtt", "captions"},
                                         {"Night Shift – Timeline", "timeline"},
                                         {"Night Shift – Master.mov", "master"},
                                         {"Night Shift – Web 2.mp4", std::nullopt},
                                         {"notes.txt", std::nullopt}}) {
    SCOPED_TRACE(c.file);
    auto found = DeliveryOutput::matching(f / c.file);
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.id);
  }
}

TEST(DeliveryFormatting, FoldersSizesAndTheFootageSize) {
  AppPlaces places;
  TestFolder temp;
  // Labels depend on the home folder and the videos folder, so both point into the test's own
  // folder.
  ScopedEnv home{"HOME", temp.path().string()};
  ScopedEnv videos{"XDG_VIDEOS_DIR", (temp / "Videos").string()};
  EXPECT_EQ(DeliveryFormat::defaultFolder("Night Shift"), temp / "Videos" / "Night Shift" / "Delivery");
  EXPECT_EQ(DeliveryFormat::folderLabel(DeliveryFormat::defaultFolder("Night Shift")),
            "Videos › Night Shift › Delivery");
  // Outside the home folder only the last three folders are named, so "media" is dropped.
  EXPECT_EQ(DeliveryFormat::folderLabel("/media/dana/Drive/Exports"), "dana › Drive › Exports");
  EXPECT_EQ(DeliveryFormat::folderLabel("/"), "");

  // A missing path has no size at all, while an empty folder has the size 0.
  EXPECT_FALSE(DeliveryFormat::fileSize(temp / "missing"));
  fs::create_directories(temp / "empty");
  EXPECT_EQ(DeliveryFormat::fileSize(temp / "empty"), 0);
  writeDeliveryText(temp / "Timeline" / "a.xml", "12345");
  writeDeliveryText(temp / "Timeline" / "deep" / ".b", "123");
  // Leads to a folder that will hold 1000 bytes. The total of 8 below is 5 and 3 from the two
  // files, the hidden one included, so the link isn't followed.
  fs::create_symlink(temp / "Videos", temp / "Timeline" / "link");
  writeDeliveryText(temp / "Videos" / "big", std::string(1000, 'x'));
  EXPECT_EQ(DeliveryFormat::fileSize(temp / "Timeline"), 8);
  EXPECT_EQ(DeliveryFormat::fileSize(temp / "Timeline" / "a.xml"), 5);

  // A folder not made yet reports its nearest existing parent's volume.
  auto space = DeliveryFormat::freeSpace(temp / "not" / "yet");
  ASSERT_TRUE(space);
  EXPECT_GT(space->bytes, 0);
  EXPECT_FALSE(space->volume.empty());
  // Labels first, then the mount point's last folder, then "this disk".
  fs::create_directories(temp / "labels");
  writeDeliveryText(temp / "disk", "");
  // The label's space is spelled \x20 in the link's name and has to be turned back. The device is
  // found by following the link, not by its name.
  fs::create_symlink(temp / "disk", temp / "labels" / "Night\\x20Drive");
  EXPECT_EQ(DeliveryFormat::volumeName((temp / "disk").string(), "/media/x", temp / "labels"), "Night Drive");
  EXPECT_EQ(DeliveryFormat::volumeName("tmpfs", "/media/Backup", temp / "labels"), "Backup");
  // The root has no last folder to name, which leaves the general words.
  EXPECT_EQ(DeliveryFormat::volumeName("/dev/none", "/", temp / "labels"), "this disk");

  Project project;
  auto asset = [&](const std::string& id, int64_t w, int64_t h, bool image) {
    MediaAsset a;
    a.id = id;
    a.isImage = image;
    // One picture stream at 24 fps. The still gets one too, so only its image flag tells it from
    // footage.
    a.video = {VideoStream(1, w, h, 24)};
    project.assets.push_back(a);
  };
  asset("uhd", 3840, 2160, false);
  asset("near", 2000, 1125, false);
  asset("huge", 7680, 4320, false);
  asset("still", 7680, 4320, true);
  // Clip ids are numbered, so the same asset could be used twice without a clash.
  auto sequence = [](int64_t w, int64_t h, std::vector<std::pair<std::string, ClipKind>> clips) {
    Sequence s;
    s.width = w;
    s.height = h;
    int n = 0;
    for (const auto& [id, kind] : clips)
      s.clips.push_back(Clip("c" + std::to_string(n++), id, id, kind, 0, MediaTime::fromSeconds(0),
                             MediaRange::fromSeconds(0, 1), 1));
    return s;
  };
  using Size = std::optional<std::pair<int64_t, int64_t>>;
  struct Case {
    const char* name;
    Sequence s;
    Size want;
  };
  // The footage must be clearly larger than the cut to count: 2000 against 1920 is about 1.04
  // times and gives nothing, while 3840 against 1920 is 2 times and does. 7680 against 1280 would
  // be 6 times and is held at 4, giving 5120 × 2880. Stills and sound clips don't count, and a cut
  // with no width has no ratio to work out.
  for (const Case& c :
       std::vector<Case>{{"uhd footage", sequence(1920, 1080, {{"uhd", ClipKind::video}}), Size({3840, 2160})},
                         {"ratio 1.04", sequence(1920, 1080, {{"near", ClipKind::video}}), std::nullopt},
                         {"capped at 4", sequence(1280, 720, {{"huge", ClipKind::video}}), Size({5120, 2880})},
                         {"stills and sound only",
                          sequence(1920, 1080, {{"still", ClipKind::video}, {"uhd", ClipKind::audio}}), std::nullopt},
                         {"no size", sequence(0, 1080, {{"uhd", ClipKind::video}}), std::nullopt}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(footageSize(&project, &c.s), c.want);
  }
  // Neither a project nor a sequence is required, and without them there is no footage size.
  EXPECT_EQ(footageSize(nullptr, nullptr), std::nullopt);
}

}  // namespace
}  // namespace korvessan
