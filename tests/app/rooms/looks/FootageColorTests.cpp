// The colour settings' two shared preferences: the looks folder as shown and
// as chosen, and log conversion, against a settings file of the test's own.
#include "app/AppTestSupport.hpp"
#include "app/rooms/looks/FootageColorState.hpp"
#include "core/assets/Looks.hpp"
#include "core/store/SharedSettings.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Points HOME and the shared settings at the test's own root, so that a choice made here lands in
// shared.json. The states under test are handed no store and find it through SharedSettings, so
// SetUp has to swap it in before a state is used, and TearDown puts the earlier one back. The
// members' order matters: places comes first because home and shared are built from its root.
class FootageColor : public ::testing::Test {
protected:
  AppPlaces places;
  ScopedEnv home{"HOME", places.root.path().string()};
  std::shared_ptr<SettingsStore> before = SharedSettings::defaults();
  std::shared_ptr<SettingsStore> shared = std::make_shared<SettingsStore>(places.root / "shared.json");
  void SetUp() override { SharedSettings::setDefaults(shared); }
  void TearDown() override { SharedSettings::setDefaults(before); }
};

// One state serves all the cases, so it has to follow the store as it changes. The last case
// leaves /srv/looks stored, and the preview checks after the loop depend on that.
TEST_F(FootageColor, TheFolderShowsWithHomeAsATildeAndPreviewsShowTheDefault) {
  FootageColorState state;
  const fs::path root = places.root.path();
  const struct {
    const char* why;
    std::optional<std::string> stored;
    std::string shown;
    fs::path expanded;
  } cases[] = {
      {"nothing stored", std::nullopt, "~/Videos/Korvessan/Looks", root / "Videos" / "Korvessan" / "Looks"},
      {"empty text", std::string(), "~/Videos/Korvessan/Looks", root / "Videos" / "Korvessan" / "Looks"},
      {"a tilde", std::string("~/Grades"), "~/Grades", root / "Grades"},
      {"outside home", std::string("/srv/looks"), "/srv/looks", "/srv/looks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A missing key and a stored empty text are different states of the store, and both must fall
    // back to the default folder.
    if (c.stored)
      shared->set(LookSetting::looksFolderKey, *c.stored);
    else
      shared->remove(LookSetting::looksFolderKey);
    EXPECT_EQ(state.shownPath().toStdString(), c.shown);
    EXPECT_EQ(state.expanded().toStdString(), c.expanded.string());
  }
  state.setProperty("preview", true);
  EXPECT_EQ(state.shownPath().toStdString(), "~/Videos/Korvessan/Looks");
  EXPECT_EQ(state.expanded().toStdString(), "/srv/looks");  // the tooltip still tells the truth
  state.choose(QUrl::fromLocalFile(QString::fromStdString((root / "Elsewhere").string())));
  // Nothing was stored under this key, so convertLog stays on when the preview ignores the call.
  state.setConvertLog(false);
  EXPECT_EQ(shared->text(LookSetting::looksFolderKey), "/srv/looks");  // a preview writes nothing
  EXPECT_TRUE(state.convertLog());
}

TEST_F(FootageColor, ChoosingAFolderStoresItWholeAndMakesItsCameraFolder) {
  FootageColorState state;
  EXPECT_TRUE(state.convertLog());  // absent: on
  state.setConvertLog(false);
  EXPECT_EQ(shared->boolean(LookSetting::convertLogKey), false);
  // Takes no store, so it sees the false only through the defaults swapped in by SetUp.
  EXPECT_FALSE(LookSetting::convertLogFootage());

  // Neither Grades nor Film exists yet, so the parents have to be made along with Camera.
  const fs::path chosen = places.root / "Grades" / "Film";
  state.choose(QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
  EXPECT_EQ(shared->text(LookSetting::looksFolderKey), chosen.string());
  EXPECT_TRUE(fs::is_directory(chosen / "Camera"));
  EXPECT_EQ(state.shownPath().toStdString(), "~/Grades/Film");
  // A folder that can't be made still leaves the choice stored.
  std::ofstream(places.root / "file") << "x";
  // A regular file stands where the parent folder would be, so making this folder must fail.
  state.choose(QUrl::fromLocalFile(QString::fromStdString((places.root / "file" / "below").string())));
  EXPECT_EQ(shared->text(LookSetting::looksFolderKey), (places.root / "file" / "below").string());
}

}  // namespace
}  // namespace korvessan
