// The logging page on screen over a preview film whose takes ffmpeg made:
// each row draws the take's picture as the dailies do, the arrows move the
// selection, Space and the row menu's "Preview" play the take over the page,
// and Escape and Space close it.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

const char* loggingScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        anchors.fill: parent
        sourceComponent: OnboardingLoggingView { film: root.film }
    }
}
)";

// Two seconds at 24 fps, 64 × 36, with a tone.
void makeTake(const fs::path& out) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",        "error",    "-y",      "-f",       "lavfi", "-i",        "testsrc=s=64x36:r=24:d=2",
                   "-f",        "lavfi",    "-i",      "sine=d=2", "-c:v",  "libx264",   "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a",     "aac",   "-shortest", out.string()};
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

MediaAsset take(const std::string& id, const fs::path& file) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = file.string();
  a.duration = MediaTime::fromSeconds(2);
  a.video.push_back(VideoStream{});
  a.audio.push_back(AudioStream{});
  return a;
}

TEST(LoggingPageView, RowsDrawTheTakesPictureAndSpacePlaysTheSelectedTakeOverThePage) {
  registerApplicationViews();
  TestFolder folder;
  makeTake(folder / "a.mov");
  makeTake(folder / "b.mov");
  FilmModel film;  // a preview
  Project project;
  project.name = "Untitled film";
  project.assets = {take("a", folder / "a.mov"), take("b", folder / "b.mov")};
  film.state().setProject(project);
  KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("onboardingLogging"));

  for (const char* id : {"a", "b"}) {
    SCOPED_TRACE(id);
    const QString name = QStringLiteral("loggingThumb_") + id;
    ASSERT_TRUE(view.object(name));
    EXPECT_STREQ(view.object(name)->metaObject()->className(), "korvessan::DailiesTakeThumb");
    EXPECT_EQ(view.get(name, "shows").toString(), "art") << "a preview film paints its art";
    EXPECT_EQ(view.get(name, "art").toString().toStdString(), footageArtName(FilmDailies(film).dailiesArt(id)));
    EXPECT_EQ(view.get(name, "width").toDouble(), 72);
    EXPECT_EQ(view.get(name, "height").toDouble(), 40);
  }
  EXPECT_FALSE(view.get("takePreview", "visible").toBool());

  view.click(view.centre("loggingRow_a"));
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "a");
  view.key(Qt::Key_Down);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "b");
  view.key(Qt::Key_Down);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "b") << "the last row holds";
  view.key(Qt::Key_Up);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "a");

  view.key(Qt::Key_Space);
  EXPECT_TRUE(view.get("takePreview", "visible").toBool());
  EXPECT_EQ(view.get("takePreviewName", "text").toString(), "a.mov");
  EXPECT_EQ(view.get("takePreview", "path").toString().toStdString(), (folder / "a.mov").string());
  EXPECT_TRUE(view.get("takePreview", "playing").toBool());
  EXPECT_TRUE(view.runUntil([&] { return view.get("takePreviewSurface", "framesShown").toInt() > 0; }))
      << "the take's pictures reach the panel";
  view.key(Qt::Key_Up);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "a") << "the panel holds the keys";
  view.key(Qt::Key_Escape);
  EXPECT_FALSE(view.get("takePreview", "visible").toBool());
  EXPECT_EQ(view.get("takePreview", "path").toString(), "");

  view.key(Qt::Key_Down);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "b") << "the page has its keys back";
  view.key(Qt::Key_Space);
  EXPECT_EQ(view.get("takePreviewName", "text").toString(), "b.mov");
  view.key(Qt::Key_Space);
  EXPECT_FALSE(view.get("takePreview", "visible").toBool()) << "Space closes it too";
}

// A logged row's menu as the page lists it: the file's two entries, a
// divider, the marks, and "Assign to Scene", a submenu disabled while the
// film has no scenes to file the take under.
TEST(LoggingPageView, ALoggedRowsMenuHasItsDividerAndItsSceneSubmenu) {
  registerApplicationViews();
  TestFolder folder;
  makeTake(folder / "a.mov");
  FilmModel film;  // a preview
  Project project;
  project.name = "Untitled film";
  project.assets = {take("a", folder / "a.mov")};
  film.state().setProject(project);
  KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("loggingMenu_a"));
  const QVariantList entries = view.get("loggingMenu_a", "entries").toList();
  QStringList shown;
  for (const QVariant& e : entries) {
    const QVariantMap entry = e.toMap();
    shown << (entry.value("divider").toBool() ? QStringLiteral("—") : entry.value("title").toString());
  }
  ASSERT_EQ(shown.size(), 6) << shown.join(", ").toStdString();
  EXPECT_EQ(shown, (QStringList{"Show in Files", "Preview", "—", "Skip", shown[4], "Assign to Scene"}));
  EXPECT_TRUE(shown[4] == "Mark Not Usable" || shown[4] == "Mark Usable");
  const QVariantMap assign = entries[5].toMap();
  EXPECT_TRUE(assign.contains("entries")) << "a submenu";
  EXPECT_TRUE(assign.value("entries").toList().isEmpty());
  QVariant usable;
  QMetaObject::invokeMethod(view.object("loggingMenu_a"), "usable", Q_RETURN_ARG(QVariant, usable),
                            Q_ARG(QVariant, entries[5]));
  EXPECT_FALSE(usable.toBool()) << "no scenes: the submenu is disabled";
}

}  // namespace
}  // namespace korvessan::testing
