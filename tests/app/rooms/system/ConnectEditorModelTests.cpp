// The connect page's copy buttons on a virtual clock: what each copies, which
// one shows "Copied" and for how long, and what a film with a store adds.

#include "app/AppTestSupport.hpp"
#include "app/models/EditorConnection.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/system/ConnectEditorModel.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan::testing::connecteditormodeltests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Tasks run when the virtual clock passes their time, in time order.
struct VirtualClock {
  int now = 0;
  std::multimap<int, std::function<void()>> due;
  ConnectEditorModel::Scheduler scheduler() {
    return [this](int ms, std::function<void()> task) { due.emplace(now + ms, std::move(task)); };
  }
  void advance(int ms) {
    const int until = now + ms;
    while (!due.empty() && due.begin()->first <= until) {
      now = due.begin()->first;
      auto task = std::move(due.begin()->second);
      due.erase(due.begin());
      task();
    }
    now = until;
  }
};

const QString config = ConnectEditorModel::copyConfiguration;
const QString command = ConnectEditorModel::copyClaudeCommand;
const QString request = ConnectEditorModel::copyRequest;

}  // namespace

TEST(ConnectEditorModelTest, OnlyTheLastPressedButtonIsMarkedUntilItsOwnTimeRunsOut) {
  FakePlatform platform;
  FilmModel film;
  film.platform = &platform;
  VirtualClock clock;
  ConnectEditorModel model;
  model.setScheduler(clock.scheduler());
  model.setFilm(&film);
  EXPECT_EQ(model.copied(), "");

  model.copy(config);
  EXPECT_EQ(model.copied(), config);
  clock.advance(1000);
  model.copy(command);
  EXPECT_EQ(model.copied(), command);
  // The first button's wait ends at 1.6 s and leaves the second's mark.
  clock.advance(700);
  EXPECT_EQ(model.copied(), command);
  clock.advance(899);
  EXPECT_EQ(model.copied(), command);
  clock.advance(1);
  EXPECT_EQ(model.copied(), "");
  EXPECT_EQ(platform.clipboard,
            (std::vector<std::string>{EditorConnection::mcpConfig(), EditorConnection::claudeCommand()}));

  // The same button twice: the mark ends 1.6 s after the first press.
  model.copy(config);
  clock.advance(1000);
  model.copy(config);
  clock.advance(600);
  EXPECT_EQ(model.copied(), "");
  clock.advance(1000);
  EXPECT_EQ(model.copied(), "");
  EXPECT_EQ(platform.clipboard.size(), 4u);

  // A preview has no store to ask about: its request copies nothing, and
  // an unknown title neither.
  EXPECT_FALSE(model.offersRequest());
  model.copy(request);
  model.copy("Copy everything");
  EXPECT_EQ(model.copied(), "");
  EXPECT_EQ(platform.clipboard.size(), 4u);
}

TEST(ConnectEditorModelTest, AFilmWithItsStoreOffersTheRequestAndNoFilmStillCopies) {
  AppPlaces places;
  const auto at = places.root / "Harbour.korvessan";
  ProjectStore::create(at, "Harbour");
  FilmModel film(at);
  film.refresh(true);
  FakePlatform platform;
  film.platform = &platform;
  VirtualClock clock;
  ConnectEditorModel model;
  model.setScheduler(clock.scheduler());
  model.setFilm(&film);
  ASSERT_TRUE(model.offersRequest());
  model.copy(request);
  ASSERT_EQ(platform.clipboard.size(), 1u);
  EXPECT_EQ(platform.clipboard[0], film.editor().editorRequest());
  EXPECT_NE(platform.clipboard[0].find(at.string()), std::string::npos);
  EXPECT_EQ(model.copied(), request);

  // Without a film the page still copies, to the desktop it was given.
  FakePlatform desk;
  ConnectEditorModel alone;
  alone.setScheduler(clock.scheduler());
  alone.setPlatform(&desk);
  EXPECT_FALSE(alone.offersRequest());
  alone.copy(command);
  EXPECT_EQ(desk.clipboard, (std::vector<std::string>{EditorConnection::claudeCommand()}));
}

TEST(ConnectEditorModelTest, TheNoteShowsOnlyWithoutACompanionToConnectTo) {
  TestFolder home;
  ScopedEnv homeEnv{"HOME", home.path().string()};
  ConnectEditorModel model;
  ASSERT_FALSE(EditorConnection::isBundled()) << "a companion beside the test: " << EditorConnection::companionPath();
  EXPECT_FALSE(model.bundled());
  EXPECT_EQ(model.notBundledNote(),
            "This copy of Korvessan has no korvessan program beside it, so this path may not exist. Build it with "
            "make.");
  const auto companion = home.path() / ".local" / "bin" / "korvessan";
  std::filesystem::create_directories(companion.parent_path());
  std::ofstream(companion) << "#!/bin/sh\n";
  std::filesystem::permissions(companion, std::filesystem::perms::owner_all);
  EXPECT_TRUE(model.bundled());
  EXPECT_NE(model.mcpConfig().indexOf(QString::fromStdString(companion.string())), -1);
}

}  // namespace korvessan::testing::connecteditormodeltests
