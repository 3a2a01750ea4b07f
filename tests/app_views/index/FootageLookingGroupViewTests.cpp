// The "Looking at footage" group on screen: the preview's fixed rows; on
// this machine (no interpreter with mlx-vlm) the install row whose button
// copies the command through the desktop; and with an interpreter of the
// test's own, a running download cancelled from the row's context menu.
#include "app/AppTestSupport.hpp"
#include "app/models/EditorConnection.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/index/FootageLookingGroup.hpp"
#include "app/rooms/index/VisionDownloads.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/HubStandIn.hpp"
#include "media/footage/HubCache.hpp"
#include "media/index/VisionHelper.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

namespace korvessan::testing::footagelookinggroupviewtests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The Loader stays inactive while film is null, so the group is not built until a test sets film.
// Whatever must hold from the group's first moment has to be set on the root before that.
const char* groupScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property bool preview: false
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: FootageLookingGroup { film: root.film; preview: root.preview }
    }
}
)";

// Walks the item tree depth first, parents before children, and gathers what is on screen.
// Stopping at an invisible item loses nothing, since isVisible is the effective visibility and a
// hidden parent hides its whole subtree.
QStringList texts(QQuickItem* root) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    // An item with no text property gives an invalid QVariant, and the type test drops it along
    // with text properties that are not strings.
    if (QVariant t = item->property("text"); t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
      out << t.toString();
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return out;
}

// Member order matters: places comes first because both variables are built from its root, and
// since members are destroyed in reverse, the environment is put back before places goes.
class FootageLookingGroupView : public ::testing::Test {
protected:
  AppPlaces places;
  ScopedEnv uv{"UV_TOOL_DIR", (places.root / "uv").string()};
  ScopedEnv hub{"HF_HUB_CACHE", (places.root / "hub").string()};
  std::shared_ptr<SettingsStore> settingsBefore;
  // Declared before film, which is given a pointer to it, so the platform outlives the film.
  FakePlatform platform;
  FilmModel film;
  void SetUp() override {
    Shell::registerTypes();
    registerApplicationViews();
    // The process-wide store must be read before the next line replaces it, or TearDown would have
    // nothing to put back.
    settingsBefore = SharedSettings::defaults();
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(places.root / "shared.json"));
    VisionHelper::forget();
    film.platform = &platform;
  }
  // Runs before the members are destroyed, so the two variables still point under places.root
  // here.
  void TearDown() override {
    VisionHelper::forget();
    SharedSettings::setDefaults(settingsBefore);
  }
};

TEST_F(FootageLookingGroupView, ThePreviewShowsTheStandardTierDownloaded) {
  KitView view(groupScene, QSize(600, 400), QStringLiteral("rooms/index"));
  // Set before film, so the Loader builds the group with preview already true.
  view.set("preview", true);
  view.set("film", QVariant::fromValue<QObject*>(&film));
  const QStringList all = texts(view.root());
  for (const char* t :
       {"Looking at footage", "Look with", "Private and free. Footage never leaves this computer.", "This computer",
        "OpenRouter", "Detail", "Qwen3-VL 8B. Downloaded.", "Look at new footage automatically",
        "The editor reads what\u2019s found here to log takes, and you can search it in Dailies with "
        "Ctrl+F."}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << all.join(" | ").toStdString();
  }
  // contains compares whole entries, so "Qwen3-VL 8B. Downloaded." does not count as "Download";
  // only a text that is exactly that word would.
  EXPECT_FALSE(all.contains("Download"));
  EXPECT_FALSE(all.contains("Copy Command"));
}

// The settings window stands on the films screen too, with no film: the
// command then goes through the application's desktop.
TEST_F(FootageLookingGroupView, WithoutMlxVlmTheInstallRowCopiesTheCommand) {
  FakePlatform appDesktop;
  EditorConnection::setDesktop(&appDesktop);
  // Clears the static desktop pointer however the test leaves, a failed ASSERT's early return
  // included. Being declared after appDesktop, it is destroyed first, so the pointer does not
  // outlast what it points to.
  struct DesktopKept {
    ~DesktopKept() { EditorConnection::setDesktop(nullptr); }
  } desktopKept;
  struct Case {
    const char* what;
    FilmModel* film;
    FakePlatform* asked;
  };
  for (const Case& c : {Case{"a film open", &film, &platform}, Case{"no film", nullptr, &appDesktop}}) {
    SCOPED_TRACE(c.what);
    // Both desktops outlive the loop's turns, so a command copied in the first case would
    // otherwise be counted in the second.
    platform.clipboard.clear();
    appDesktop.clipboard.clear();
    // No Loader here, unlike groupScene: with a null film that one would stay inactive and the
    // second case would have no group to look at.
    KitView view(R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    FootageLookingGroup { width: 600; film: parent.film }
}
)",
                 QSize(600, 400), QStringLiteral("rooms/index"));
    view.set("film", QVariant::fromValue<QObject*>(c.film));
    ASSERT_TRUE(view.runUntil([&] { return view.get("installRow", "visible").toBool(); }));
    EXPECT_FALSE(view.get("localDetailRow", "visible").toBool());
    auto* button = qobject_cast<QQuickItem*>(view.object("copyCommand"));
    ASSERT_TRUE(button);
    view.click(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
    EXPECT_EQ(c.asked->clipboard, std::vector<std::string>{std::string(VisionHelper::installCommand)});
    // Together with the line above, this shows the other desktop got nothing: one entry in the
    // asked clipboard, one in both.
    EXPECT_EQ(platform.clipboard.size() + appDesktop.clipboard.size(), 1u);
  }
}

TEST_F(FootageLookingGroupView, ARunningDownloadIsCancelledFromTheRowsMenu) {
  // An interpreter that passes the install test, and a hub that holds the
  // tier's bytes back until the download is stopped.
  const std::filesystem::path python = places.root / "uv" / "mlx-vlm" / "bin" / "python";
  std::filesystem::create_directories(python.parent_path());
  // The script succeeds only when its third argument is the import, and exits 9 for anything else.
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // made executable and run.
  std::ofstream(python) << "#!/bin/sh\ncase \"$3\" in 'import mlx_vlm') exit 0 ;; esac\nexit 9\n";
  ::chmod(python.c_str(), 0755);
  // The test relies on the first tier being the one with the id "quick", which the setting and the
  // download queries below spell out.
  SharedSettings::LookDetail quick = SharedSettings::lookDetails().front();
  HubStandIn stand({{quick.repo, {{"config.json", "{}"}, {"model.safetensors", std::string(1'000'000, 'w')}}}});
  ScopedEnv endpoint("HF_ENDPOINT", stand.endpoint());
  stand.hold();
  // Most of the tier present as a sparse file, so the room check passes on a full disk.
  const auto blobs = HubCache::repository(quick.repo) / "blobs";
  std::filesystem::create_directories(blobs);
  // resize_file needs an existing file, so an empty one is made first and then extended to the
  // tier's full size without its bytes being written.
  std::ofstream(blobs / "present").close();
  std::filesystem::resize_file(blobs / "present", uintmax_t(quick.bytes));
  SharedSettings::defaults()->set("lookDetail", std::string("quick"));

  KitView view(groupScene, QSize(600, 400), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.runUntil([&] { return view.get("localDetailRow", "visible").toBool(); }));
  // The downloads are shared by the whole process, so this one must have ended before the test
  // returns; the wait after the release sees to that.
  VisionDownloads::shared().start(quick);
  auto* row = qobject_cast<QQuickItem*>(view.object("localDetailRow"));
  ASSERT_TRUE(row);
  const QPointF at = row->mapToScene(QPointF(30, row->height() / 2));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, at.toPoint());
  view.run();
  QQuickItem* entry = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    // Searched from the window's content item, not the scene's root, so a menu placed over the
    // scene is found too. A match is only stored, so the caller must clear entry before searching
    // again.
    if (item->isVisible() && item->property("text").toString() == "Cancel Download") entry = item;
    for (auto* c : item->childItems()) find(c);
  };
  find(view.window().contentItem());
  ASSERT_TRUE(entry) << "no Cancel Download in the menu";
  // At the pointer, as wide as its entry.
  QQuickItem* list = shownMenu(view.window());
  ASSERT_TRUE(list);
  // The click went to at.toPoint(), rounded to whole pixels and so up to half a pixel off, hence
  // the tolerance.
  EXPECT_NEAR(list->x(), at.x(), 1.0);
  EXPECT_LT(list->width(), row->width() / 2);
  view.click(entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)));
  // Released only after the click, so the download cannot have completed by itself before it was
  // cancelled.
  stand.release();
  EXPECT_TRUE(spinUntil([] { return !VisionDownloads::shared().running("quick"); }));
  // A cancelled download must not be recorded as a failed one.
  EXPECT_FALSE(VisionDownloads::shared().failure().count("quick"));
  // Nothing downloads: the row's menu is empty.
  EXPECT_TRUE(view.runUntil([&] {
    entry = nullptr;
    find(view.window().contentItem());
    return entry == nullptr;
  }));
}

}  // namespace
// Once a download of the chosen tier ends, the row reads "Downloaded." at
// once, not the old "Downloads … the first time it’s used." while the whole
// check, slow here, looks again.
TEST_F(FootageLookingGroupView, AFinishedDownloadReadsDownloadedAtOnce) {
  // The install test answers at once until the model is in; then it takes its time.
  SharedSettings::LookDetail quick = SharedSettings::lookDetails().front();
  const auto snapshots = HubCache::repository(quick.repo) / "snapshots";
  const std::filesystem::path python = places.root / "uv" / "mlx-vlm" / "bin" / "python";
  std::filesystem::create_directories(python.parent_path());
  // The snapshots folder is the switch: without it the import test exits 0 at once, with it the
  // script sleeps three seconds first. The semicolon before exit 0 makes it succeed either way.
  std::ofstream(python) << "#!/bin/sh\n"
                           "case \"$3\" in 'import mlx_vlm') [ -d '"
                        << snapshots.string()
                        << "' ] && sleep 3; exit 0 ;; esac\n"
                           "exit 9\n";
  ::chmod(python.c_str(), 0755);
  HubStandIn stand({{quick.repo, {{"config.json", "{}"}, {"model.safetensors", std::string(4096, 'w')}}}});
  ScopedEnv endpoint("HF_ENDPOINT", stand.endpoint());
  const auto blobs = HubCache::repository(quick.repo) / "blobs";
  std::filesystem::create_directories(blobs);
  std::ofstream(blobs / "present").close();
  std::filesystem::resize_file(blobs / "present", uintmax_t(quick.bytes));
  SharedSettings::defaults()->set("lookDetail", std::string("quick"));

  KitView view(groupScene, QSize(600, 400), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  // Serves twice: as the text to wait for before the click, and as the old text whose change is
  // awaited after the download.
  const std::string willDownload = quick.name + ". Downloads 3.1 GB the first time it\u2019s used.";
  ASSERT_TRUE(view.runUntil([&] {
    return view.get("localDetailRow", "detail").toString().toStdString() == willDownload;
  })) << view.get("localDetailRow", "detail").toString().toStdString();
  auto* group = qobject_cast<FootageLookingGroup*>(view.get("footageLookingGroup", "looking").value<QObject*>());
  ASSERT_TRUE(group);
  auto* download = qobject_cast<QQuickItem*>(view.object("downloadButton"));
  ASSERT_TRUE(download && download->isVisible());
  // Laid out before the select once shown.
  auto* select = qobject_cast<QQuickItem*>(view.object("detailSelect"));
  ASSERT_TRUE(select);
  // Being visible does not mean being placed yet. The click is worked out from the button's
  // position, so it waits until the button's right edge is no further than the select's left.
  ASSERT_TRUE(view.runUntil([&] {
    return download->mapToScene(QPointF(download->width(), 0)).x() <= select->mapToScene(QPointF(0, 0)).x();
  }));
  view.click(download->mapToScene(QPointF(download->width() / 2, download->height() / 2)));
  ASSERT_TRUE(view.runUntil([&] { return !VisionDownloads::shared().running("quick"); }, {}, 20000));
  EXPECT_FALSE(VisionDownloads::shared().failure().count("quick"));
  // Waits for any change, not for the final words, so a wrong text in between fails the next
  // comparison.
  ASSERT_TRUE(view.runUntil(
      [&] { return view.get("localDetailRow", "detail").toString().toStdString() != willDownload; }, {}, 20000));
  EXPECT_EQ(view.get("localDetailRow", "detail").toString().toStdString(), quick.name + ". Downloaded.");
  // The script's three-second sleep keeps the check running here, which proves the new text did
  // not come from its result.
  EXPECT_TRUE(group->checking()) << "the row waited for the whole check";
  EXPECT_TRUE(view.runUntil([&] { return !group->checking(); }, {}, 20000));
  // Read again once the check has ended, since its own result must not change the words back.
  EXPECT_EQ(view.get("localDetailRow", "detail").toString().toStdString(), quick.name + ". Downloaded.");
}

}  // namespace korvessan::testing::footagelookinggroupviewtests
