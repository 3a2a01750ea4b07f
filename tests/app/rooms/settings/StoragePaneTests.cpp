// The Storage pane's model. Choosing the library folder: the desktop's
// folder panel opens in the current folder, the question names both
// folders, and only "Use This Folder" stores the new one; without a stored
// folder the library is the Videos folder's Korvessan. The render cache
// can't be cleared while the open film's editor is cutting.
#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/settings/StoragePaneModel.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

TEST(StorageLibraryChoice, OnlyUseThisFolderStoresANewFolder) {
  TestFolder folder;
  // These three settings keep the test inside the temp folder. They must be in place before the
  // first call to AppModel::libraryFolder, which finds the default through them.
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  ScopedEnv home("HOME", folder.path().string());
  ScopedEnv videos("XDG_VIDEOS_DIR", (folder / "Films on disk").string());
  const fs::path factory = folder / "Films on disk" / "Korvessan";
  const fs::path chosen = folder / "Archive" / "Korvessan films";

  struct Case {
    const char* what;
    // What the folder panel hands back; empty stands for a cancelled panel.
    std::optional<fs::path> picked;
    int answer;
    bool asked;
    fs::path library;
  };
  // Only the last row both picks another folder and accepts the question. "Cancel" picks the same
  // new folder with button 1, so the answer alone decides between these two.
  const Case cases[] = {
      {"the panel cancelled", std::nullopt, 0, false, factory},
      {"the same folder", factory / ".", 0, false, factory},
      {"Cancel", chosen, 1, true, factory},
      {"Use This Folder", chosen, 0, true, chosen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this a folder stored by one row would become the starting folder of the next, and
    // the check below would fail.
    AppPreferences::remove(AppPreferences::Key::libraryFolder);
    EXPECT_EQ(AppModel::libraryFolder(), factory);
    FakePlatform platform;
    platform.chosen = c.picked;
    platform.alertAnswer = c.answer;
    StoragePaneModel pane;
    EXPECT_EQ(pane.chooseLibrary(platform), c.library != factory);

    ASSERT_EQ(platform.panels.size(), 1u);
    EXPECT_EQ(platform.panels[0].mode, PanelRequest::Mode::openFolder);
    EXPECT_EQ(platform.panels[0].title, "Choose a library folder");
    EXPECT_EQ(platform.panels[0].acceptLabel, "Use This Folder");
    // The panel must open in the folder in use before the choice, also in the row that ends with
    // another one.
    EXPECT_EQ(platform.panels[0].folder, factory);
    ASSERT_EQ(platform.alerts.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(platform.alerts[0].message, "Save new films in \u201cKorvessan films\u201d?");
      EXPECT_EQ(platform.alerts[0].informative,
                "Films already in ~/Films on disk/Korvessan stay where they are and keep working.");
      EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Use This Folder", "Cancel"}));
    }
    // The stored folder and the pane's own path are checked separately, so the pane must show the
    // new folder without being made again.
    EXPECT_EQ(AppModel::libraryFolder(), c.library);
    EXPECT_EQ(pane.libraryPath().toStdString(), c.library.string());
  }
}

// Follows one turnover through three states and checks that the pane tells a cutting editor from
// one that has stopped.
TEST(StoragePaneCutting, TheCacheWaitsWhileTheOpenFilmsEditorCuts) {
  AppPlaces places;
  ScopedEnv data("XDG_DATA_HOME", (places.root / "data").string());
  const fs::path at = places.root / "Harbour.korvessan";
  std::string turnover;
  {
    // The store lives only inside this block, so it is closed before the app opens the film. Just
    // the turnover's id is carried out, for the loop to change its state.
    auto store = ProjectStore::create(at, "Harbour");
    // The turnover is made from the id of a note, so the note has to be added first.
    const auto note = store->notes().addComment("Tighter", "Director", std::nullopt, store->revision(), std::nullopt,
                                                std::nullopt, std::nullopt, std::nullopt, NoteFields{});
    turnover =
        store->turnovers().turnOver({note.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt).id;
  }
  FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});
  StoragePaneModel pane;
  pane.setApp(&app);
  EXPECT_FALSE(pane.cutting()) << "no film open";
  app.open(at);
  // Fatal, because the loop calls through this pointer.
  ASSERT_NE(app.film(), nullptr);

  struct Case {
    TurnoverState state;
    bool cutting;
    const char* detail;
  };
  // The rows run in order on the same turnover. Starting with cutting means that the second row
  // also checks that the pane becomes available again, and not only that it starts out so.
  const Case cases[] = {
      {TurnoverState::cutting, true, "Available when the editor finishes."},
      {TurnoverState::blocked, false, "Rebuilt when needed. Nothing you made is lost."},
      {TurnoverState::cancelled, false, "Rebuilt when needed. Nothing you made is lost."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    // As the editor's process would: through a store of its own.
    ProjectStore(at).turnovers().modifyTurnover(turnover, "state", [&](Turnover& t) { t.state = c.state; });
    // The state was written through another store, so the film model has to read it again before
    // the pane is asked.
    app.film()->refresh(true);
    EXPECT_EQ(pane.cutting(), c.cutting);
    EXPECT_EQ(pane.cacheDetail().toStdString(), c.detail);
  }
}

}  // namespace
}  // namespace korvessan::testing
