// The Library window on screen over shelves of the test's own: its header's
// folder button asks for a folder panel, and the folder picked there brings
// in the sounds and images of its whole tree, the first of them chosen.
#include "app/AppTestSupport.hpp"
#include "app/models/LibraryModel.hpp"
#include "app/models/PanelLink.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <QMetaObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

const char* libraryWindow = R"(
import QtQuick
import Korvessan
LibraryWindow { still: true }
)";

void ffmpeg(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v", "error", "-y"};
  how.arguments.insert(how.arguments.end(), arguments.begin(), arguments.end());
  const ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.path().filename() != ".library.json") out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LibraryWindowView, TheFolderButtonBringsInTheSoundsAndImagesOfTheFolderPicked) {
  registerApplicationViews();
  TestFolder root;
  AppPlaces places;
  ScopedEnv sounds("KORVESSAN_SOUNDS_PATH", (root / "Sounds").string());
  ScopedEnv images("KORVESSAN_IMAGES_PATH", (root / "Images").string());
  ScopedEnv techniques("KORVESSAN_TECHNIQUES_PATH", (root / "Techniques").string());
  // The panel the window asks for, answered with the folder as a director
  // would pick it; the shared library's entries put back however it ends.
  std::vector<PanelRequest> asked;
  struct Kept {
    std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
    ~Kept() {
      // The files' measuring ends before their folders go.
      spinUntil([] { return !LibraryModel::shared().measuring(); }, 240'000);
      LibraryModel::shared().setEntries(saved);
      LibraryModel::shared().setProblem(std::nullopt);
      PanelLink::setOpen({});
    }
  } kept;
  const fs::path rushes = root / "Rushes";
  PanelLink::setOpen([&](QObject* asker, const PanelRequest& request, PanelLink::Done done) {
    asked.push_back(request);
    QMetaObject::invokeMethod(
        asker, [done, rushes] { done({rushes}); }, Qt::QueuedConnection);
    return true;
  });
  fs::create_directories(rushes / "Cues");
  fs::create_directories(rushes / "Stills");
  ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", (rushes / "Cues" / "Bell 10.wav").string()});
  ffmpeg({"-f", "lavfi", "-i", "sine=frequency=660:duration=1", (rushes / "Cues" / "Bell 2.wav").string()});
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x16:d=1", "-frames:v", "1", (rushes / "Stills" / "Mark.png").string()});
  std::ofstream(rushes / "Cues" / "cue sheet.txt") << "not a sound";

  KitView view(QString::fromUtf8(libraryWindow), QSize(1180, 760), QStringLiteral("rooms/library"));
  QObject* button = view.object(QStringLiteral("libraryAddFolder"));
  ASSERT_TRUE(button) << "the header has no way in for a folder";
  EXPECT_EQ(button->property("icon").toString(), QStringLiteral("folder"));
  EXPECT_EQ(button->property("help").toString(),
            QStringLiteral("Add a folder: every sound and image in it and in the folders inside it."));
  view.click(view.centre(QStringLiteral("libraryAddFolder")));
  ASSERT_EQ(asked.size(), 1u) << "the button asked for no panel";
  EXPECT_EQ(asked[0].mode, PanelRequest::Mode::openFolder);
  EXPECT_EQ(asked[0].title, "Add a Folder of Sounds or Images");
  EXPECT_EQ(asked[0].acceptLabel, "Add");
  EXPECT_EQ(asked[0].kind, "library");

  // The first of the tree in the file browser's order is the one chosen.
  EXPECT_TRUE(view.runUntil([&] { return view.get("chosen").toString() == QStringLiteral("sound:Bell 2.wav"); }))
      << view.get("chosen").toString().toStdString();
  EXPECT_EQ(filesIn(root / "Sounds"), (std::vector<std::string>{"Bell 10.wav", "Bell 2.wav"}));
  EXPECT_EQ(filesIn(root / "Images"), (std::vector<std::string>{"Mark.png"}));
  EXPECT_EQ(LibraryModel::shared().problem(), std::nullopt) << "a file that is neither is left out without a word";
}

// A problem longer than the line is shown whole, over as many lines as it
// takes, the line 8 taller above and below than its words.
TEST(LibraryWindowView, ALongProblemWrapsAndIsShownWhole) {
  registerApplicationViews();
  struct Kept {
    ~Kept() { LibraryModel::shared().setProblem(std::nullopt); }
  } kept;
  KitView view(QString::fromUtf8(libraryWindow), QSize(900, 600), QStringLiteral("rooms/library"));
  ASSERT_TRUE(view.root());
  std::string names;
  for (int i = 1; i <= 24; ++i)
    names += (names.empty() ? "" : ", ") + std::string("Cue sheet ") + std::to_string(i) + ".txt";
  LibraryModel::shared().setProblem(names + " aren’t a sound or an image.");
  auto* line = qobject_cast<QQuickItem*>(view.object("libraryProblem"));
  auto* words = qobject_cast<QQuickItem*>(view.object("libraryProblemText"));
  ASSERT_TRUE(line && words);
  ASSERT_TRUE(view.runUntil([&] { return line->isVisible(); }));
  EXPECT_GT(words->property("lineCount").toInt(), 1);
  EXPECT_FALSE(words->property("truncated").toBool()) << "the problem is cut short";
  EXPECT_DOUBLE_EQ(words->y(), 8);
  EXPECT_DOUBLE_EQ(line->height(), words->height() + 16);
}

// The Library's window with no cards on any shelf; the shared library's
// entries put back however a case ends.
class EmptyLibraryWindow : public ::testing::Test {
protected:
  ~EmptyLibraryWindow() override { LibraryModel::shared().setEntries(saved); }
  void SetUp() override { ASSERT_TRUE(view.root()); }

  // In this order: the entries kept, then emptied, and only then the view.
  std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  bool emptied = (registerApplicationViews(), LibraryModel::shared().setEntries({}), true);
  KitView view{QString::fromUtf8(libraryWindow), QSize(1180, 760), QStringLiteral("rooms/library")};
};

// With no cards, the grid still keeps its 20 of padding above and below, and
// the notice stands its 40 (a line) or 60 (a shelf's heading) below that.
TEST_F(EmptyLibraryWindow, TheEmptyNoticesStandBelowTheGridsPadding) {
  auto* area = qobject_cast<QQuickItem*>(view.object("libraryCardsScroll"));
  ASSERT_TRUE(area);
  auto* content = area->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(content);
  struct Case {
    const char* kind;
    const char* query;
    const char* shown;
    double top;
  };
  for (const Case& c : {Case{"", "xyz", "libraryNothing", 80}, Case{"yours", "", "libraryNothing", 80},
                        Case{"sounds", "", "libraryEmptyTitle", 100}, Case{"images", "", "libraryEmptyTitle", 100},
                        Case{"sounds", "bell", "libraryNothing", 80}}) {
    SCOPED_TRACE(std::string(c.kind) + " / " + c.query);
    view.set("kind", QString::fromUtf8(c.kind));
    view.set("query", QString::fromUtf8(c.query));
    auto* text = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(c.shown)));
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->isVisible());
    EXPECT_NEAR(text->mapToItem(content, QPointF()).y(), c.top, 0.01);
    // The view scrolls down to the notice's end and no further.
    QQuickItem* notice = text;
    while (notice->parentItem() && notice->parentItem() != content) notice = notice->parentItem();
    EXPECT_NEAR(area->property("contentHeight").toDouble(), notice->y() + notice->height(), 0.01);
  }
}

// A query longer than the card area leaves its one line ending in an
// ellipsis inside the area, where the whole line ran past both its edges.
TEST_F(EmptyLibraryWindow, ANoMatchLineForALongQueryStaysOneLineInsideTheArea) {
  auto* area = qobject_cast<QQuickItem*>(view.object("libraryCardsScroll"));
  auto* line = qobject_cast<QQuickItem*>(view.object("libraryNothing"));
  ASSERT_TRUE(area && line);
  for (const int words : {1, 60}) {
    SCOPED_TRACE(words);
    view.set("query", QString("a slow push in on the desk ").repeated(words).trimmed());
    ASSERT_TRUE(line->isVisible());
    const QRectF shown = line->mapRectToItem(area, QRectF(0, 0, line->width(), line->height()));
    EXPECT_GE(shown.left(), -0.01);
    EXPECT_LE(shown.right(), area->width() + 0.01);
    EXPECT_NEAR(shown.center().x(), area->width() / 2, 0.5) << "the line is not centred";
    EXPECT_EQ(line->property("lineCount").toInt(), 1);
    EXPECT_EQ(line->property("truncated").toBool(), words > 1);
  }
}

}  // namespace
}  // namespace korvessan::testing
