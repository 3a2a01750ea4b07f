// The Dailies search panel on screen over a film in a temporary folder, with
// the find key installed as the room installs it: the field takes the
// keyboard, Ctrl+F refocuses it without typing, Return opens the first hit
// and Escape ends the search.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/index/IndexViews.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/ProjectStore.hpp"

#include <QAccessible>
#include <QColor>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* searchScene = R"(
import QtQuick
import Korvessan
import Korvessan.Index
Item {
    id: root
    property var film: null
    DailiesFindKey { objectName: "findKey"; film: root.film; window: root.Window.window }
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: DailiesSearchView { film: root.film }
    }
}
)";

class DailiesSearchViewTest : public DirectingFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;
  void SetUp() override {
    DirectingFixture::SetUp();
    Shell::registerTypes();
    registerApplicationViews();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->state().setRoom(Room::dailies);
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
};

FootageSearch::Hit hit(std::string shot, std::string asset, double start) {
  FootageSearch::Hit h;
  h.shotID = std::move(shot);
  h.assetID = std::move(asset);
  h.text = "She laughs";
  h.matched = {"laughs"};
  h.start = start;
  h.end = start + 4;
  return h;
}

TEST_F(DailiesSearchViewTest, TheFieldTakesTheKeysAndCtrlFRefocusesItWithoutTyping) {
  const DailiesScene kitchen = store->dailies().addScene("Kitchen");
  store->dailies().setTakeScene("asset-1", kitchen.id);
  film->refresh(true);
  film->state().setRoom(Room::dailies);
  film->state().setSheet(std::nullopt);  // a new film opens on its brief
  film->index().setSearching(true);
  KitView view(searchScene, QSize(900, 600), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  EXPECT_TRUE(view.get("findKey", "installed").toBool());
  auto* field = qobject_cast<QQuickItem*>(view.object("searchField"));
  ASSERT_TRUE(field);
  ASSERT_TRUE(view.runUntil([&] { return field->hasActiveFocus(); }));

  for (char c : std::string("laughs")) QTest::keyClick(&view.window(), c);
  view.run();
  EXPECT_EQ(film->index().query(), "laughs");
  ASSERT_TRUE(view.runUntil([&] { return !film->index().searchPending(); }));
  EXPECT_EQ(film->index().searchedQuery(), "laughs");

  // The key is swallowed before the field sees it.
  QTest::keyClick(&view.window(), Qt::Key_F, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(film->index().query(), "laughs");
  EXPECT_EQ(film->index().searchFocus(), 1);
  EXPECT_TRUE(field->hasActiveFocus());
  // With a modifier more it reaches the field as any key would.
  QTest::keyClick(&view.window(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
  view.run();
  EXPECT_EQ(film->index().searchFocus(), 1);

  film->index().setResults({hit("shot-x", "asset-x", 2), hit("shot-1", "asset-1", 7.5)}, "laughs");
  view.run();
  EXPECT_EQ(view.get("countLine", "text").toString().toStdString(), "2 shots for \u201Claughs\u201D");
  QTest::keyClick(&view.window(), Qt::Key_Return);
  view.run();
  // The first group is the scene's; the hit in no scene comes after it.
  EXPECT_EQ(film->layers().openTakeID(), std::optional<std::string>("asset-1"));
  EXPECT_EQ(film->index().openAt()->time, 7.5);

  film->layers().setOpenTakeID(std::nullopt);
  field->forceActiveFocus();
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  view.run();
  EXPECT_FALSE(film->index().searching());
  EXPECT_EQ(film->index().query(), "");
  EXPECT_EQ(film->index().searchedQuery(), "");
}

// Two films' windows in Dailies, each with its find key: Ctrl+F acts on the
// film of the window it was typed in, whichever key was installed last.
TEST_F(DailiesSearchViewTest, CtrlFOpensTheSearchOfTheFilmWhoseWindowItWasTypedIn) {
  auto other = ProjectStore::create(temp / "Other.korvessan", "Other");
  FilmModel second{temp / "Other.korvessan"};
  for (FilmModel* f : {film.get(), &second}) {
    f->state().setRoom(Room::dailies);
    f->state().setSheet(std::nullopt);
  }
  KitView first(searchScene, QSize(600, 400), QStringLiteral("rooms/index"));
  first.set("film", QVariant::fromValue<QObject*>(film.get()));
  KitView next(searchScene, QSize(600, 400), QStringLiteral("rooms/index"));
  next.set("film", QVariant::fromValue<QObject*>(&second));
  ASSERT_TRUE(first.get("findKey", "installed").toBool());
  ASSERT_TRUE(next.get("findKey", "installed").toBool());
  struct Case {
    const char* name;
    KitView* typedIn;
    int firstFocus, secondFocus;
  } cases[] = {{"in the first film's window", &first, 1, 0}, {"in the second film's window", &next, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::keyClick(&c.typedIn->window(), Qt::Key_F, Qt::ControlModifier);
    c.typedIn->run();
    EXPECT_EQ(film->index().searchFocus(), c.firstFocus);
    EXPECT_EQ(second.index().searchFocus(), c.secondFocus);
    EXPECT_EQ(film->index().searching(), c.firstFocus > 0);
    EXPECT_EQ(second.index().searching(), c.secondFocus > 0);
  }
}

// A result card's take label casts a soft black shadow 1 down: blurred by
// 1.5, not a sharp copy of the letters under them.
TEST_F(DailiesSearchViewTest, AResultsTakeLabelCastsASoftShadowOneDown) {
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    DailiesSearchResult {
        width: 240
        card: ({ "shotID": "s1", "assetID": "a1", "label": "2A T3", "keyframe": "", "art": "room", "circled": true,
                 "suggested": false, "tag": "00:00:01:00–00:00:03:00", "runs": [], "why": "picture",
                 "tooltip": "Open 2A T3 at 00:00:01:00", "accessibleName": "2A T3" })
    }
}
)",
               QSize(300, 260), QStringLiteral("rooms/index"));
  ASSERT_TRUE(view.root());
  auto* label = qobject_cast<QQuickItem*>(view.object("takeLabel"));
  QObject* shadow = view.object("takeLabelShadow");
  ASSERT_TRUE(label);
  ASSERT_TRUE(shadow) << "no soft shadow under the label";
  EXPECT_EQ(label->property("style").toInt(), 0) << "the label still draws a sharp shadow of its own";
  EXPECT_EQ(shadow->property("text").toString(), label->property("text").toString());
  EXPECT_DOUBLE_EQ(shadow->property("blur").toDouble(), 1.5);
  // It stands a point below the label's line, as wide as the label.
  auto* drawn = qobject_cast<QQuickItem*>(shadow);
  ASSERT_TRUE(drawn);
  const double margin = shadow->property("margin").toDouble();
  EXPECT_GT(margin, 0);
  EXPECT_DOUBLE_EQ(drawn->x() + margin, label->x());
  EXPECT_DOUBLE_EQ(drawn->y() + margin,
                   label->y() + (label->height() - label->property("contentHeight").toDouble()) / 2 + 1);
  EXPECT_DOUBLE_EQ(shadow->property("textWidth").toDouble(), label->width());
  EXPECT_EQ(shadow->property("color").value<QColor>().rgba(), QColor(Qt::black).rgba());
}

// "Circled only" is one element, its switch and label together, that a
// reader can turn on and off as the switch does.
TEST_F(DailiesSearchViewTest, CircledOnlyIsOneElementAReaderFlips) {
  film->index().setSearching(true);
  KitView view(searchScene, QSize(900, 600), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* row = qobject_cast<QQuickItem*>(view.object("circledOnly"));
  ASSERT_TRUE(row);
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
  ASSERT_TRUE(spoken);
  EXPECT_EQ(spoken->role(), QAccessible::CheckBox);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Circled only");
  EXPECT_EQ(spoken->childCount(), 0);
  ASSERT_TRUE(spoken->actionInterface());
  EXPECT_TRUE(spoken->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  spoken->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  view.run();
  EXPECT_TRUE(film->index().circledOnly());
  EXPECT_TRUE(spoken->state().checked);
  spoken->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  view.run();
  EXPECT_FALSE(film->index().circledOnly());
}

}  // namespace
