// The breakdown room on screen over a preview film: its empty state, the nav
// of setups with their counts, a click on a setup selecting its first shot by
// code, and a reload that takes the selected shot away.
#include "app/fixtures/SampleFilm.hpp"
#include "app/kit/Gate.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/breakdown/BreakdownRoomView.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QFont>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* breakdownRoomScene = R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    Loader {
        anchors.fill: parent
        active: parent.film !== null
        sourceComponent: BreakdownRoom { objectName: "room"; film: parent.parent.film }
    }
}
)";

BreakdownShot roomShot(std::string id, std::string code, std::string setup) {
  BreakdownShot s;
  s.id = std::move(id);
  s.code = std::move(code);
  s.setupID = std::move(setup);
  s.what = "A shot";
  return s;
}

Breakdown roomBreakdown() {
  Breakdown b;
  b.setups = {{"s2", 2, "Desk at night", std::nullopt, std::nullopt},
              {"s1", 1, "Narration", std::nullopt, true},
              {"s3", 3, "Whiteboard", std::nullopt, std::nullopt}};
  b.shots = {roomShot("shot-10a", "10A", "s2"), roomShot("shot-2b", "2B", "s2"), roomShot("shot-2a", "2A", "s2"),
             roomShot("shot-1a", "1A", "s1")};
  return b;
}

QStringList roomTexts(QQuickItem* root) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (QVariant t = item->property("text"); t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
      out << t.toString();
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return out;
}

TEST(BreakdownRoom, WithoutShotsItOffersTheScript) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  film->state().setBreakdown(std::nullopt);
  KitView view(breakdownRoomScene, QSize(1440, 860), "rooms/breakdown");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QStringList shown = roomTexts(view.root());
  EXPECT_TRUE(shown.contains("No breakdown yet")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("OK the script and the editor breaks it down into shots by setup."));
  EXPECT_TRUE(shown.contains("Open Script"));
  EXPECT_FALSE(view.object("breakdownNav")->property("visible").toBool());
}

TEST(BreakdownRoom, TheNavSelectsASetupsFirstShotAndAReloadCanTakeItAway) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  film->state().setBreakdown(roomBreakdown());
  KitView view(breakdownRoomScene, QSize(1440, 860), "rooms/breakdown");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.object("breakdownNav"));
  QStringList shown =
      roomTexts(view.object("breakdownNav") ? qobject_cast<QQuickItem*>(view.object("breakdownNav")) : view.root());
  // By number, the camera setups first; the first shot stored is selected.
  const QStringList expected = {"2  Desk at night", "3", "3  Whiteboard", "0", "1  Narration", "1"};
  for (const QString& t : expected)
    EXPECT_TRUE(shown.contains(t)) << t.toStdString() << " in " << shown.join(" | ").toStdString();
  EXPECT_LT(shown.indexOf("2  Desk at night"), shown.indexOf("3  Whiteboard"));
  EXPECT_LT(shown.indexOf("3  Whiteboard"), shown.indexOf("1  Narration"));
  EXPECT_TRUE(shown.contains("Grouped by place and light, so you set each one up once."));
  EXPECT_FALSE(shown.contains("Print shoot list…"));
  EXPECT_FALSE(view.object("pickups")->property("visible").toBool());

  // The list: the head, then each setup's head and its shots by code.
  QStringList list = roomTexts(qobject_cast<QQuickItem*>(view.object("breakdownList")));
  EXPECT_TRUE(list.contains("4 shots from the script you OK’d · OK it and the numbers become slates"))
      << list.join(" | ").toStdString();
  EXPECT_TRUE(list.contains("Shoot 4"));
  for (const char* count : {"1 shot", "3 shots", "0 shots"}) EXPECT_TRUE(list.contains(count)) << count;
  EXPECT_LT(list.indexOf("2A"), list.indexOf("2B"));
  EXPECT_LT(list.indexOf("2B"), list.indexOf("10A"));

  auto* page = view.object("room")->findChild<BreakdownRoomView*>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->selected(), "shot-10a");
  page->setOrder("script");
  view.click(view.centre("setup-s2"));
  EXPECT_EQ(page->order(), "setup");
  EXPECT_EQ(page->selected(), "shot-2a");
  EXPECT_EQ(page->jump(), "") << "the list took the jump";
  EXPECT_TRUE(view.object("setup-s2")->property("on").toBool());
  EXPECT_TRUE(view.object("shotInspector")->property("visible").toBool());

  // A reload keeps the order and selection while the shot is there ...
  Breakdown kept = roomBreakdown();
  kept.okAt = 100;
  film->state().setBreakdown(kept);
  view.runUntil([&] { return page->canPrint(); });
  EXPECT_EQ(page->selected(), "shot-2a");
  // ... and shows no inspector once it is gone.
  Breakdown without = kept;
  without.shots.erase(without.shots.begin() + 2);
  film->state().setBreakdown(without);
  view.runUntil([&] { return !view.object("shotInspector")->property("visible").toBool(); });
  EXPECT_FALSE(view.object("shotInspector")->property("visible").toBool());
  EXPECT_FALSE(view.object("setup-s2")->property("on").toBool());
}

// A nav click on a setup further down glides it there with the kit's glide, not
// in one jump: inside the change the list stands between where it was and
// where it goes, and it ends with the setup's head at the top. The glide runs
// on the test's own clock: on the real one, a loaded machine let it end
// before it was looked at.
TEST(BreakdownRoom, ANavClickGlidesTheListToItsSetup) {
  registerApplicationViews();
  SteppedAnimationTime time;
  auto film = SampleFilm::make(Room::breakdown);
  Breakdown b;
  for (int n = 1; n <= 8; ++n) {
    const std::string setup = "s" + std::to_string(n);
    b.setups.push_back({setup, n, "Setup " + std::to_string(n), std::nullopt, std::nullopt});
    for (char c : std::string("ABCD"))
      b.shots.push_back(roomShot("shot-" + std::to_string(n) + c, std::to_string(n) + c, setup));
  }
  film->state().setBreakdown(b);
  KitView view(breakdownRoomScene, QSize(1440, 860), "rooms/breakdown");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* list = qobject_cast<QQuickItem*>(view.object("breakdownList"));
  QObject* glide = view.object("jumpGlide");
  ASSERT_TRUE(list && glide && view.object("setup-s4"));
  const double from = list->property("contentY").toDouble();

  view.click(view.centre("setup-s4"));
  ASSERT_TRUE(glide->property("running").toBool()) << "the list jumped";
  const int duration = glide->property("duration").toInt();
  EXPECT_GT(duration, 0);
  const double to = glide->property("to").toDouble();
  EXPECT_GT(to, from + 300);
  time.step(0);
  time.step(duration / 2);
  const double midway = list->property("contentY").toDouble();
  EXPECT_GT(midway, from);
  EXPECT_LT(midway, to);
  time.step(duration);
  view.run();
  ASSERT_FALSE(glide->property("running").toBool()) << "the glide ran past its length";
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), to);
  auto* head = qobject_cast<QQuickItem*>(view.object("group-s4"));
  ASSERT_TRUE(head);
  EXPECT_NEAR(head->mapToItem(list, QPointF(0, 0)).y(), 0, 1) << "the setup's head at the top";

  // The list's indicator runs in its padding, beside the rows, not over their ends.
  QQuickItem* indicator = nullptr;
  for (auto* item : list->parentItem()->findChildren<QQuickItem*>())
    if (item->inherits("QQuickScrollBar") && item->isVisible()) indicator = item;
  ASSERT_TRUE(indicator) << "no indicator shows";
  const double rowsEnd = head->mapToItem(list, QPointF(head->width(), 0)).x();
  EXPECT_GE(indicator->mapToItem(list, QPointF(0, 0)).x(), rowsEnd);
  EXPECT_NEAR(list->width() - rowsEnd, 32, 1) << "the padding is inside the list";
}

// The page opens at its head, padded 22 above, also where the head's lines
// come only after the list has laid out, and stays there when a reload
// brings the script's banner into the head; a list the director scrolled
// down stays where it is when the head changes height.
TEST(BreakdownRoom, TheListOpensAtItsHeadAndKeepsAScrolledPlace) {
  registerApplicationViews();
  const auto withBanner = [](FilmModel& film, bool on) {
    AVScript script = film.script().value_or(AVScript());
    script.revision = std::max<int64_t>(script.revision, 3);
    film.state().setScript(script);
    // Eight setups of four shots: a list taller than the page.
    Breakdown b;
    for (int n = 1; n <= 8; ++n) {
      const std::string setup = "s" + std::to_string(n);
      b.setups.push_back({setup, n, "Setup " + std::to_string(n), std::nullopt, std::nullopt});
      for (char c : std::string("ABCD"))
        b.shots.push_back(roomShot("shot-" + std::to_string(n) + c, std::to_string(n) + c, setup));
    }
    b.scriptRevision = on ? script.revision - 1 : script.revision;
    film.state().setBreakdown(b);
  };
  for (const bool banner : {false, true}) {
    SCOPED_TRACE(banner ? "opened with the script's banner" : "opened without a banner");
    auto film = SampleFilm::make(Room::breakdown);
    withBanner(*film, banner);
    KitView view(breakdownRoomScene, QSize(1440, 860), "rooms/breakdown");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    view.run();
    auto* list = qobject_cast<QQuickItem*>(view.object("breakdownList"));
    auto* bar = qobject_cast<QQuickItem*>(view.object("updateBanner"));
    ASSERT_TRUE(list && bar);
    QQuickItem* header = list->property("headerItem").value<QQuickItem*>();
    ASSERT_TRUE(header);
    const auto beginning = [&] {
      return list->property("originY").toDouble() - list->property("topMargin").toDouble();
    };
    const auto atHead = [&]() -> ::testing::AssertionResult {
      const double y = list->property("contentY").toDouble();
      const double top = header->mapToItem(list, QPointF(0, 0)).y();
      if (std::abs(y - beginning()) < 0.5 && std::abs(top - 22) < 0.5) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "contentY " << y << " where the beginning is " << beginning() << ", the head's top at " << top;
    };
    EXPECT_DOUBLE_EQ(list->property("topMargin").toDouble(), 22);
    EXPECT_TRUE(atHead()) << "the page opened scrolled";
    EXPECT_EQ(bar->isVisible(), banner);
    if (banner) continue;

    // A reload brings the banner: the head grows and the page stays at it.
    const double shortHead = header->height();
    withBanner(*film, true);
    ASSERT_TRUE(view.runUntil([&] { return bar->isVisible() && header->height() > shortHead; }));
    EXPECT_TRUE(atHead()) << "the grown head went out of sight";

    // Scrolled down, the banner going leaves the director's place alone.
    list->setProperty("contentY", beginning() + 400);
    view.run();
    const double scrolled = list->property("contentY").toDouble();
    const double tallHead = header->height();
    withBanner(*film, false);
    ASSERT_TRUE(view.runUntil([&] { return header->height() < tallHead; }));
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), scrolled);
  }
}

TEST(BreakdownRoom, AScenesShotIsSelectedInAnyLetterCase) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  film->state().setBreakdown(roomBreakdown());
  KitView view(breakdownRoomScene, QSize(1440, 860), "rooms/breakdown");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  view.object("room")->setProperty("previewShot", "2b");
  view.run();
  auto* page = view.object("room")->findChild<BreakdownRoomView*>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->selected(), "shot-2b");
  EXPECT_EQ(page->selectedCode(), "2B");
}

// A breakdown made before the script changed offers its update on a banner
// rounded at 10 and outlined inside in the subtle line.
TEST(BreakdownRoom, TheUpdateBannerIsRoundedAndOutlined) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  AVScript script = film->script().value_or(AVScript());
  script.revision = std::max<int64_t>(script.revision, 3);
  film->state().setScript(script);
  Breakdown b = roomBreakdown();
  b.scriptRevision = script.revision - 1;
  film->state().setBreakdown(b);
  KitView view(breakdownRoomScene, QSize(1440, 860), "rooms/breakdown");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* banner = qobject_cast<QQuickItem*>(view.object("updateBanner"));
  ASSERT_TRUE(banner);
  ASSERT_TRUE(view.runUntil([&] { return banner->isVisible(); })) << "no banner offers the update";
  EXPECT_DOUBLE_EQ(banner->property("radius").toDouble(), 10);
  // The banner cuts its own rule to its corners; a square clip would cut them off.
  EXPECT_FALSE(banner->clip());
  auto* outline = qobject_cast<QQuickItem*>(view.object("updateBannerOutline"));
  ASSERT_TRUE(outline) << "the banner is not outlined";
  EXPECT_EQ(outline->mapRectToScene(outline->boundingRect()), banner->mapRectToScene(banner->boundingRect()));
  EXPECT_DOUBLE_EQ(outline->property("radius").toDouble(), 10);
  QObject* border = outline->property("border").value<QObject*>();
  ASSERT_TRUE(border);
  EXPECT_DOUBLE_EQ(border->property("width").toDouble(), 1);
  EXPECT_EQ(border->property("color").value<QColor>(), Gate().property("line").toMap().value("subtle").value<QColor>());
}

// A shot's take codes cast a soft black shadow with no offset: the code over
// a copy of its letters blurred by 1, not a sharp outline round them.
TEST(BreakdownRoom, ATakesCodeCastsASoftShadowInPlace) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    BreakdownShotRow {
        width: 900
        item: ({ "id": "shot-2a", "code": "2A", "what": "A shot",
                 "takes": { "dash": false, "more": 0, "tiles": [ { "id": "a1", "code": "3A-2", "art": "night" } ] } })
    }
}
)",
               QSize(960, 200), "rooms/breakdown");
  ASSERT_TRUE(view.root());
  auto* code = qobject_cast<QQuickItem*>(view.object("takeCode"));
  auto* shadow = qobject_cast<QQuickItem*>(view.object("takeCodeShadow"));
  ASSERT_TRUE(code);
  ASSERT_TRUE(shadow) << "no soft shadow under the code";
  EXPECT_EQ(code->property("text").toString(), "3A-2");
  EXPECT_EQ(code->property("style").toInt(), 0) << "the code still draws a sharp outline of its own";
  EXPECT_EQ(shadow->property("text").toString(), code->property("text").toString());
  EXPECT_EQ(shadow->property("font").value<QFont>(), code->property("font").value<QFont>());
  EXPECT_DOUBLE_EQ(shadow->property("blur").toDouble(), 1);
  EXPECT_EQ(shadow->property("color").value<QColor>().rgba(), QColor(Qt::black).rgba());
  EXPECT_DOUBLE_EQ(shadow->property("textWidth").toDouble(), code->width());
  // Right under the letters, neither lower nor across, and drawn before them.
  const double margin = shadow->property("margin").toDouble();
  EXPECT_GT(margin, 0);
  EXPECT_DOUBLE_EQ(shadow->x() + margin, code->x());
  EXPECT_DOUBLE_EQ(shadow->y() + margin, code->y());
  ASSERT_EQ(shadow->parentItem(), code->parentItem());
  const auto siblings = code->parentItem()->childItems();
  EXPECT_LT(siblings.indexOf(shadow), siblings.indexOf(code)) << "the shadow lies over the code";
}

}  // namespace
}  // namespace korvessan::testing
