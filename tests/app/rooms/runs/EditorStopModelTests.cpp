// A stopped run as its notice, banner and buttons show it, over the sample
// film: which run, which words, which buttons, what they do, and where the
// banner stays away.

#include "app/AppTestSupport.hpp"
#include "app/kit/KitValues.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/EditorStopModel.hpp"
#include "app/pieces/EditorWaitingModel.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/runs/EditorRunBannerModel.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "editor/runs/EditorStopActions.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The sample film before any run is set, so that each test can give it the run it's about.
std::shared_ptr<FilmModel> cuttingFilm() {
  return NotesFixtures::cuttingFilm({{1, NoteProgress::done}, {3, NoteProgress::working}}, {1}, 60, std::nullopt);
}

// Ids say what a button does and stay the same while its label changes, so tests of which buttons
// are offered compare these.
std::vector<std::string> ids(const QVariantList& buttons) {
  std::vector<std::string> out;
  for (const auto& b : buttons) out.push_back(b.toMap().value("id").toString().toStdString());
  return out;
}

// Labels are compared on their own because a copy button reads "Copied" for a while under the same
// id.
std::vector<std::string> labels(const QVariantList& buttons) {
  std::vector<std::string> out;
  for (const auto& b : buttons) out.push_back(b.toMap().value("label").toString().toStdString());
  return out;
}

}  // namespace

// Takes a single run through several reasons and states. The run is a copy held by the test, so a
// change to it reaches the model only with the next setRuns().
TEST(EditorStopModel, TellsTheFailedRunWithItsBodyTimeAndButtons) {
  auto film = cuttingFilm();
  film->runs().setPreviewStarts(true);
  EditorRun run = RunsFixtures::run(EditorRunState::failed, EditorRunReason::notSignedIn);
  // The program named in the run decides the words: "Codex" in the heading and "codex login" in
  // the body.
  run.program = "codex";
  film->runs().setRuns({run});
  EditorStopModel stop;
  stop.setFilm(film.get());
  ASSERT_TRUE(stop.present());
  EXPECT_EQ(stop.heading().toStdString(), "The editor stopped: Codex isn’t signed in.");
  // Only the start is compared. The space that ends it shows that more text about the film follows
  // the advice.
  EXPECT_EQ(stop.body().toStdString().rfind("Open a terminal, run codex login, and sign in. Then try again. ", 0), 0u);
  EXPECT_FALSE(stop.mono());
  EXPECT_EQ(stop.program(), "codex");
  EXPECT_EQ(stop.time(), "14:06");
  EXPECT_EQ(ids(stop.buttons()), (std::vector<std::string>{"openTerminal", "tryAgain"}));
  // Shown in the turnover, the same stop offers taking the turnover back in place of trying again;
  // opening a terminal stays first in both.
  stop.setInTurnover(true);
  EXPECT_EQ(ids(stop.buttons()), (std::vector<std::string>{"openTerminal", "takeBack"}));

  // Without an end the clock reads the last update; the program's own last
  // words are shown in mono.
  run.endedAt.reset();
  run.updatedAt = SampleFilm::localTime(2026, 10, 28, 9, 41);
  // With this reason and a detail, the body is the detail itself, word for word, with no advice
  // before or after it.
  run.reason = EditorRunReason::programQuit;
  run.detail = "thread 'main' panicked";
  film->runs().setRuns({run});
  EXPECT_EQ(stop.time(), "09:41");
  EXPECT_TRUE(stop.mono());
  EXPECT_EQ(stop.body(), "thread 'main' panicked");

  // A run that only stopped, or none, tells nothing.
  run.state = EditorRunState::stopped;
  film->runs().setRuns({run});
  EXPECT_FALSE(stop.present());
  EXPECT_TRUE(stop.buttons().isEmpty());
}

// The fake platform keeps each copied text in a list, so the test can read what reached the
// clipboard and in which order.
TEST(EditorStopModel, CopyButtonsPutTheirTextOnTheClipboardAndMarkItForAWhile) {
  auto film = cuttingFilm();
  FakePlatform platform;
  film->platform = &platform;
  EditorRun run = RunsFixtures::run(EditorRunState::failed, EditorRunReason::programQuit);
  run.detail = "segfault";
  film->runs().setRuns({run});
  EditorStopModel stop;
  stop.setFilm(film.get());
  ASSERT_EQ(ids(stop.buttons()), (std::vector<std::string>{"tryAgain", "copyDetails"}));
  stop.act("copyDetails");
  ASSERT_EQ(platform.clipboard.size(), 1u);
  // The copied text is what details() builds from the run, which ties the button to the same
  // wording the editor's own code uses.
  EXPECT_EQ(platform.clipboard[0], EditorStopActions::details(run));
  EXPECT_TRUE(stop.copied());
  EXPECT_EQ(labels(stop.buttons()), (std::vector<std::string>{"Try again", "Copied"}));
  // The mark has to clear by itself; nothing is called here to reset it. Waiting for it, rather
  // than for a fixed time, keeps the test from depending on the exact delay.
  ASSERT_TRUE(spinUntil([&] { return !stop.copied(); }, 30'000));
  EXPECT_EQ(labels(stop.buttons()), (std::vector<std::string>{"Try again", "Copy details"}));

  run.reason = EditorRunReason::notInstalled;
  run.program = "gemini";
  film->runs().setRuns({run});
  // act() takes its text from the run as it stands now, so the command is Gemini's although the
  // film first had another run. Earlier copies stay in the list, hence back() for the newest.
  stop.act("copyInstall");
  EXPECT_EQ(platform.clipboard.back(), "npm install -g @google/gemini-cli");
  run.reason = EditorRunReason::outOfDate;
  film->runs().setRuns({run});
  stop.act("copyUpdate");
  EXPECT_EQ(platform.clipboard.back(), "npm install -g @google/gemini-cli@latest");
}

// Two starts with different search paths: in the first there is no terminal to find, in the second
// a small script plays the terminal and leaves a file as proof that it ran.
TEST(EditorStopModel, OpenATerminalStartsTheDesktopsTerminalOrSaysThereIsNone) {
  AppPlaces places;
  auto film = cuttingFilm();
  film->runs().setRuns({RunsFixtures::run(EditorRunState::failed, EditorRunReason::notSignedIn)});
  EditorStopModel stop;
  stop.setFilm(film.get());

  const auto bin = places.root / "bin";
  std::filesystem::create_directories(bin);
  {
    // The search path is just an empty folder, so a terminal installed on the computer running the
    // test can't be found. The old path comes back at the end of this block.
    ScopedEnv path("PATH", bin.string());
    stop.act("openTerminal");
    ASSERT_TRUE(film->error().has_value());
    EXPECT_EQ(*film->error(), "No terminal program was found.");
  }
  // Cleared so that the later check for no error speaks of the second attempt alone.
  film->state().setError(std::nullopt);

  // A terminal that notes its arguments and where it was started.
  const auto marker = places.root / "terminal-ran";
  const auto terminal = bin / "x-terminal-emulator";
  {
    std::ofstream out(terminal);
    // The script writes to a ".part" file and renames it when done. The marker therefore appears
    // complete, and a test that sees it can't read a half-written line.
    out << "#!/bin/sh\necho \"$# $PWD\" > '" << marker.string() << ".part'\nmv '" << marker.string() << ".part' '"
        << marker.string() << "'\n";
  }
  ::chmod(terminal.c_str(), 0755);
  // The test's folder comes first so that its script is found before any real terminal; the system
  // folders are still needed because the script calls mv.
  ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
  // The terminal is expected to open in the home folder, so home is set to a folder whose path the
  // test knows.
  ScopedEnv home("HOME", places.root.path().string());
  stop.act("openTerminal");
  EXPECT_FALSE(film->error().has_value());
  ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(marker); }, 60'000));
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  // "$#" is the number of arguments and "$PWD" the starting folder: a terminal started plainly in
  // the home folder writes "0 " and that path.
  EXPECT_EQ(line, "0 " + places.root.path().string());
}

// Covers both the order between stopped runs and the places where the banner stays away because
// another part of the window already tells of the stop.
TEST(EditorRunBanner, ThePausedRunComesFirstAndTheCutRoomKeepsItsOwnStop) {
  auto film = cuttingFilm();
  EditorRunBannerModel banner;
  banner.setFilm(film.get());
  EditorRun failed = RunsFixtures::run(EditorRunState::failed, EditorRunReason::offline);
  EditorRun paused = RunsFixtures::run(EditorRunState::paused, EditorRunReason::pausedByQuit);
  paused.id = "run-paused";
  paused.pausedByQuit = true;
  // The paused run is made the older one, so it can't come first merely by being newest.
  paused.createdAt = failed.createdAt - 10;

  // The director's own session: the application starts nothing, so no banner.
  film->runs().setPreviewStarts(false);
  film->runs().setRuns({failed, paused});
  EXPECT_EQ(banner.kind(), "");

  film->runs().setPreviewStarts(true);
  EXPECT_EQ(banner.kind(), "paused");
  EXPECT_EQ(banner.icon(), "pause.circle");
  EXPECT_EQ(banner.title(), "The editor was paused when Korvessan quit.");
  EXPECT_EQ(banner.detail(), "Resume?");
  EditorStopModel stop;
  stop.setFilm(film.get());
  // The source picks the run paused by quitting while a failed run is also set, so the buttons are
  // those for resuming.
  stop.setSource("pausedByQuit");
  EXPECT_EQ(ids(stop.buttons()), (std::vector<std::string>{"resume", "notNow"}));

  // The failed run on the cut room's own open turnover is the panel's.
  film->runs().setRuns({failed});
  ASSERT_EQ(film->room(), Room::cut);
  EXPECT_EQ(banner.kind(), "");
  // The same run is told by the banner as soon as another room is open, because the cutting panel
  // isn't there to tell it.
  film->state().setRoom(Room::dailies);
  EXPECT_EQ(banner.kind(), "failed");
  EXPECT_EQ(banner.icon(), "exclamationmark.triangle");
  EXPECT_EQ(banner.title(), "The editor stopped: The editor is offline.");
  EXPECT_EQ(banner.detail().toStdString().rfind("It will try again when this computer is back online. Cut ", 0), 0u);
  film->state().setRoom(Room::cut);
  // In the cut room again, but the run now belongs to a turnover the panel doesn't show, so the
  // banner must appear. The sentence about the cut is gone from its detail too.
  failed.turnoverID = "turnover-elsewhere";
  film->runs().setRuns({failed});
  EXPECT_EQ(banner.kind(), "failed");
  EXPECT_EQ(banner.detail(), "It will try again when this computer is back online.");
}

// Both the pill's case and its exact words have to match: the right case with "Ready to log"
// fails, and so do the right words under another case.
TEST(EditorWaitingNotice, ReadyOnlyForThePillsExactReadyToCut) {
  using C = EditorPillState::Case;
  EXPECT_TRUE(EditorWaitingModel::readyFor(EditorPillState::withText(C::readyToCut, "Ready to cut")));
  EXPECT_FALSE(EditorWaitingModel::readyFor(EditorPillState::withText(C::readyToCut, "Ready to log")));
  EXPECT_FALSE(EditorWaitingModel::readyFor(EditorPillState::withText(C::readingBack, "Ready to cut")));
  EXPECT_FALSE(EditorWaitingModel::readyFor(EditorPillState::of(C::ready)));
}
