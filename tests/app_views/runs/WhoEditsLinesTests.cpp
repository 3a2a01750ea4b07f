// The "Editor runs on" row of the Who edits group in a window of its own:
// its title and its status on web-style lines, with the editor on a program
// not yet looked for and on the director's own session, whose "How to
// connect" asks for the alert that tells how.
#include "app/AppTestSupport.hpp"
#include "app/models/EditorConnection.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* whoEditsView = R"(
import QtQuick
import Korvessan
Item {
    EditorWhoEditsGroup { preview: true }
}
)";

// Puts the application's choice of editor back however the test ends.
struct WhoEditsChoiceKept {
  ~WhoEditsChoiceKept() { EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt); }
};

TEST(WhoEditsLines, TheTitleAndTheStatusStandOnLinesOf1_26And1_21) {
  WhoEditsChoiceKept kept;
  registerApplicationViews();
  for (const char* runsOn : {"claudeCode", "yourOwn"}) {
    SCOPED_TRACE(runsOn);
    EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::string(runsOn));
    KitView view(whoEditsView, QSize(560, 200), QStringLiteral("rooms/runs"));
    auto* status = qobject_cast<QQuickItem*>(view.object(QStringLiteral("whoEditsStatus")));
    ASSERT_TRUE(status);
    // Every status but "Not installed" (a program looked for and not found)
    // stands on the 1.21 line.
    const bool missing = status->property("text").toString().startsWith(QStringLiteral("Not installed."));
    // Each line the font's own and the part over 1 of the line height
    // more, half of that above the first line and half below the last.
    struct Case {
      const char* name;
      double spacing;  // 13 × 0.26 and 11.5 × 0.21
    };
    for (const Case& c : {Case{"runsOnTitle", 3.38}, Case{"whoEditsStatus", missing ? 0 : 2.415}}) {
      SCOPED_TRACE(c.name);
      auto* text = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(c.name)));
      ASSERT_TRUE(text);
      ASSERT_FALSE(text->property("text").toString().isEmpty());
      const double natural = text->property("sizeLine").toDouble();
      const int lines = text->property("lineCount").toInt();
      ASSERT_GT(natural, 10);
      ASSERT_GE(lines, 1);
      EXPECT_NEAR(text->implicitHeight(), lines * (natural + c.spacing), 0.02);
      EXPECT_NEAR(text->property("topPadding").toDouble(), c.spacing / 2, 1e-9);
    }
  }
}

QQuickItem* whoEditsPart(QQuickItem* at, const QString& name) {
  if (at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = whoEditsPart(c, name)) return found;
  return nullptr;
}

TEST(WhoEditsLines, StartWorkIsASettingsRowDimmedForYourOwnSession) {
  WhoEditsChoiceKept kept;
  registerApplicationViews();
  for (const char* runsOn : {"claudeCode", "yourOwn"}) {
    SCOPED_TRACE(runsOn);
    EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::string(runsOn));
    KitView view(whoEditsView, QSize(560, 200), QStringLiteral("rooms/runs"));
    auto* row = qobject_cast<QQuickItem*>(view.object(QStringLiteral("startWorkRow")));
    ASSERT_TRUE(row);
    QQuickItem* label = whoEditsPart(row, QStringLiteral("rowLabel"));
    QQuickItem* detail = whoEditsPart(row, QStringLiteral("rowDetail"));
    ASSERT_TRUE(label && detail) << "the row is no settings row";
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Start work"));
    EXPECT_EQ(detail->property("text").toString(), QStringLiteral("When notes are turned over or footage arrives."));
    // The settings rows' web-style lines of 1.45 times 13 points and 1.4
    // times 11.5: each size's line (16, 14) and size × (factor − 1.19) more.
    EXPECT_NEAR(label->height(), 16 + 13 * (1.45 - 1.19), 0.01);
    EXPECT_NEAR(detail->height(), 14 + 11.5 * (1.4 - 1.19), 0.01);
    EXPECT_TRUE(whoEditsPart(row, QStringLiteral("rowHairline"))->isVisible());
    const bool own = std::string(runsOn) == "yourOwn";
    EXPECT_EQ(row->isEnabled(), !own);
    EXPECT_DOUBLE_EQ(row->opacity(), own ? 0.5 : 1);
  }
}

// A click on the director's own session's line, or on its "How to
// connect", asks the film's desktop for the alert, or the application's with
// no film; a click beside the line asks nothing.
TEST(WhoEditsLines, HowToConnectAsksForTheConnectAlert) {
  WhoEditsChoiceKept kept;
  registerApplicationViews();
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::string("yourOwn"));
  FakePlatform filmDesktop;
  FakePlatform appDesktop;
  // The alert answered with its last button, Done.
  filmDesktop.alertAnswer = appDesktop.alertAnswer = 2;
  FilmModel film;
  film.platform = &filmDesktop;
  EditorConnection::setDesktop(&appDesktop);
  struct DesktopKept {
    ~DesktopKept() { EditorConnection::setDesktop(nullptr); }
  } desktopKept;
  struct Case {
    const char* what;
    FilmModel* film;
    const char* at;  // the part clicked
    FakePlatform* asked;
  };
  const Case cases[] = {{"on the words, a film open", &film, "howToConnect", &filmDesktop},
                        {"on the line before them", &film, "whoEditsStatus", &filmDesktop},
                        {"no film", nullptr, "howToConnect", &appDesktop}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    filmDesktop.alerts.clear();
    appDesktop.alerts.clear();
    KitView view(R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    EditorWhoEditsGroup { width: 560; preview: true; film: parent.film }
}
)",
                 QSize(560, 200), QStringLiteral("rooms/runs"));
    view.set("film", QVariant::fromValue<QObject*>(c.film));
    // One text, its last words "How to connect", wrapping with it.
    auto* words = qobject_cast<QQuickItem*>(view.object(QStringLiteral("whoEditsStatus")));
    ASSERT_TRUE(words);
    ASSERT_TRUE(words->isVisible());
    EXPECT_TRUE(words->property("text").toString().endsWith(QStringLiteral("How to connect</font>")))
        << words->property("text").toString().toStdString();
    EXPECT_TRUE(view.object(QStringLiteral("howToConnect")));
    view.click(view.centre(QString::fromLatin1(c.at)));
    ASSERT_EQ(c.asked->alerts.size(), 1u) << "the click asked for no alert";
    EXPECT_EQ(c.asked->alerts[0].message, "Connect an editor");
    EXPECT_EQ(c.asked->alerts[0].buttons,
              (std::vector<std::string>{"Copy Configuration", "Copy Claude Code Command", "Done"}));
    EXPECT_EQ(filmDesktop.alerts.size() + appDesktop.alerts.size(), 1u) << "both desktops were asked";
    // Done copies nothing.
    EXPECT_TRUE(c.asked->clipboard.empty());
  }
  // Beside the line, under the title, nothing is asked.
  KitView view(R"(
import QtQuick
import Korvessan
Item { EditorWhoEditsGroup { width: 560; preview: true } }
)",
               QSize(560, 200), QStringLiteral("rooms/runs"));
  appDesktop.alerts.clear();
  view.click(view.centre(QStringLiteral("runsOnTitle")));
  EXPECT_TRUE(appDesktop.alerts.empty());
}

// The status line is a row centred on its words: the ghost button after
// "Not installed." and after a found program's sign-in stands level with
// the text, not on its top.
TEST(WhoEditsLines, TheStatusLinesButtonStandsCentredOnItsWords) {
  WhoEditsChoiceKept kept;
  registerApplicationViews();
  EditorPrograms& programs = applicationEditorPrograms();
  struct Kept {
    EditorPrograms& programs;
    std::map<EditorProgram::Value, EditorInstall> installs = programs.installs;
    bool checked = programs.checked;
    ~Kept() {
      programs.installs = installs;
      programs.checked = checked;
    }
  } restore{programs};
  EditorSetup::put(programs, "editorRunsOn", std::string("claudeCode"));
  struct Case {
    const char* what;
    bool installed;
    const char* button;
  };
  for (const Case& c : {Case{"not installed", false, "Copy install command"}, Case{"found", true, "Check again"}}) {
    SCOPED_TRACE(c.what);
    programs.installs.clear();
    if (c.installed)
      programs.installs[EditorProgram::claudeCode] =
          EditorInstall{EditorProgram::claudeCode, "/bin/true", "2.1.358", std::nullopt};
    programs.checked = true;
    programs.signingIn.clear();
    KitView view(whoEditsView, QSize(560, 200), QStringLiteral("rooms/runs"));
    auto* status = qobject_cast<QQuickItem*>(view.object(QStringLiteral("whoEditsStatus")));
    ASSERT_TRUE(status);
    QQuickItem* button = nullptr;
    for (QQuickItem* sibling : status->parentItem()->childItems())
      if (sibling->isVisible() && sibling->property("text").toString() == QLatin1String(c.button)) button = sibling;
    ASSERT_TRUE(button) << status->property("text").toString().toStdString();
    EXPECT_GT(button->height(), status->height());
    auto middle = [](QQuickItem* item) { return item->mapToScene(QPointF(0, item->height() / 2)).y(); };
    EXPECT_NEAR(middle(button), middle(status), 0.5);
  }
}

}  // namespace
