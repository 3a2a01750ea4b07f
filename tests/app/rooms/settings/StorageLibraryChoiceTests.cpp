// Choosing the library folder from the Storage pane: the desktop's folder
// panel opens in the current folder, the question names both folders, and
// only "Use This Folder" stores the new one; without a stored folder the
// library is the Videos folder's Korvessan.
#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/rooms/settings/StoragePaneModel.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

TEST(StorageLibraryChoice, OnlyUseThisFolderStoresANewFolder) {
  TestFolder folder;
  // Preferences, home and the Videos folder all point into the temp folder, so the test neither
  // reads nor changes the user's own. Home being that folder is also why the question can write
  // the path with a tilde.
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  ScopedEnv home("HOME", folder.path().string());
  ScopedEnv videos("XDG_VIDEOS_DIR", (folder / "Films on disk").string());
  const fs::path factory = folder / "Films on disk" / "Korvessan";
  const fs::path chosen = folder / "Archive" / "Korvessan films";

  struct Case {
    const char* what;
    std::optional<fs::path> picked;
    // The index of the button pressed: 0 is "Use This Folder" and 1 is "Cancel". The rows that
    // expect no question hold 0, so a question asked there by mistake would be accepted.
    int answer;
    bool asked;
    fs::path library;
  };
  // The second row picks the current folder written with a trailing ".", which must be recognised
  // as the same folder and end without a question.
  const Case cases[] = {
      {"the panel cancelled", std::nullopt, 0, false, factory},
      {"the same folder", factory / ".", 0, false, factory},
      {"Cancel", chosen, 1, true, factory},
      {"Use This Folder", chosen, 0, true, chosen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one preferences folder, so each starts by removing what an earlier one may
    // have stored.
    AppPreferences::remove(AppPreferences::Key::libraryFolder);
    EXPECT_EQ(AppModel::libraryFolder(), factory);
    FakePlatform platform;
    platform.chosen = c.picked;
    platform.alertAnswer = c.answer;
    StoragePaneModel pane;
    // The result is true only when a new folder was stored, which here is the last row.
    EXPECT_EQ(pane.chooseLibrary(platform), c.library != factory);

    ASSERT_EQ(platform.panels.size(), 1u);
    EXPECT_EQ(platform.panels[0].mode, PanelRequest::Mode::openFolder);
    EXPECT_EQ(platform.panels[0].title, "Choose a library folder");
    EXPECT_EQ(platform.panels[0].acceptLabel, "Use This Folder");
    EXPECT_EQ(platform.panels[0].folder, factory);
    // A fatal check, because the lines below read the first alert.
    ASSERT_EQ(platform.alerts.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(platform.alerts[0].message, "Save new films in \u201cKorvessan films\u201d?");
      EXPECT_EQ(platform.alerts[0].informative,
                "Films already in ~/Films on disk/Korvessan stay where they are and keep working.");
      EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Use This Folder", "Cancel"}));
    }
    EXPECT_EQ(AppModel::libraryFolder(), c.library);
    EXPECT_EQ(pane.libraryPath().toStdString(), c.library.string());
  }
}

}  // namespace
}  // namespace korvessan::testing
