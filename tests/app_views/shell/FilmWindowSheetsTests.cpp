// Every sheet the film window presents, drawn at the width its own page
// gives it: the card it hangs in and the sheet's content alike.
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

constexpr const char* filmWindowScene = R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: FilmWindow { film: root.film }
    }
}
)qml";

QQuickItem* shownNamed(QQuickItem* from, const QString& name) {
  if (!from->isVisible()) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = shownNamed(child, name)) return found;
  return nullptr;
}

TEST(FilmWindowSheets, EachSheetIsAsWideAsItsOwnPage) {
  registerApplicationViews();
  struct Case {
    ActiveSheet sheet;
    const char* content;
    double width;
  };
  const Case cases[] = {
      {ActiveSheet::turnover, "turnoverSheet", 600},
      {ActiveSheet::lockPicture, "lockPictureSheet", 540},
      {ActiveSheet::deliver, "deliverSheet", 640},
      {ActiveSheet::share, "shareSheet", 580},
      {ActiveSheet::relink, "relinkSheet", 620},
      {ActiveSheet::brief, "briefSheet", 720},
      {ActiveSheet::look, "lookSheet", 1120},
      {ActiveSheet::editorSetup, "editorSetupSheet", 560},
      {ActiveSheet::learnTechnique, "learnTechniqueSheet", 520},
      {ActiveSheet::styleFromVideo, "styleFromVideoSheet", 540},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto film = SampleFilm::make(Room::cut);
    film->state().setSheet(c.sheet);
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* layer = nullptr;
    QQuickItem* content = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      layer = qobject_cast<QQuickItem*>(view.object(QStringLiteral("sheetLayer")));
      content = layer ? shownNamed(layer, QString::fromLatin1(c.content)) : nullptr;
      return content != nullptr;
    })) << "the sheet never showed";
    QQuickItem* panel = shownNamed(layer, QStringLiteral("panel"));
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->width(), c.width) << "the card";
    if (content != panel->parentItem()) {
      EXPECT_DOUBLE_EQ(content->width(), c.width) << "the content";
    }
  }
}

// How strongly the sheet whose content bears `name` is drawn: its place's
// opacity, or -1 while no place draws it.
double drawnAt(QQuickItem* root, const char* name) {
  QQuickItem* at = shownNamed(root, QString::fromLatin1(name));
  while (at && at->objectName() != QLatin1String("presence")) at = at->parentItem();
  return at ? at->opacity() : -1;
}

// A sheet asked for in place of another comes in over it while the other
// fades out where it stood, frame by frame on the glide's curve (a straight
// 0.22 s under reduce motion): neither goes nor comes at once, and the sheet
// asked for ends alone at full strength.
TEST(FilmWindowSheets, ASheetThatReplacesAnotherComesInWhileTheOtherFadesOut) {
  registerApplicationViews();
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduce motion" : "motion");
    AppPreferences::set("reduceMotion", std::string(reduced ? "on" : "off"));
    SteppedAnimationTime time;
    auto film = SampleFilm::make(Room::cut);
    film->state().setSheet(ActiveSheet::lockPicture);
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    ASSERT_TRUE(view.runUntil([&] { return drawnAt(view.root(), "lockPictureSheet") == 1; }, [&] { time.step(16); }))
        << "the first sheet never stood";

    film->state().setSheet(ActiveSheet::deliver);
    view.run();
    time.step(0);
    const int length = reduced ? 220 : 360;
    double lastOut = 1, lastIn = 0;
    int between = 0;
    for (int ms = 16; ms < length; ms += 16) {
      SCOPED_TRACE(ms);
      time.step(16);
      view.run();
      const double out = drawnAt(view.root(), "lockPictureSheet");
      const double in = drawnAt(view.root(), "deliverSheet");
      ASSERT_GE(in, 0) << "the sheet asked for is not drawn";
      ASSERT_GE(out, 0) << "the sheet replaced went at once";
      EXPECT_LE(out, lastOut);
      EXPECT_GE(in, lastIn);
      // One curve both ways, begun together.
      EXPECT_NEAR(out + in, 1, 0.02);
      const double progress = double(ms) / length;
      EXPECT_NEAR(in, reduced ? progress : glided(progress), 0.02) << "off the motion's curve";
      if (in > 0 && in < 1) ++between;
      lastOut = out;
      lastIn = in;
    }
    EXPECT_GE(between, length / 16 - 1) << "the sheet asked for came without fading in";
    ASSERT_TRUE(view.runUntil([&] { return drawnAt(view.root(), "lockPictureSheet") < 0; }, [&] { time.step(16); }))
        << "the sheet replaced stayed";
    EXPECT_EQ(drawnAt(view.root(), "deliverSheet"), 1);
  }
  AppPreferences::remove("reduceMotion");
}

// The keyboard follows the sheets: the one asked for in place of another
// takes it and keeps it while the other fades out, and once the last goes
// it is back where it was before the first came.
TEST(FilmWindowSheets, TheKeyboardGoesBackWhereItWasAfterASheetThatReplacedAnother) {
  registerApplicationViews();
  SteppedAnimationTime time;
  auto film = SampleFilm::make(Room::cut);
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* before = nullptr;
  ASSERT_TRUE(
      view.runUntil([&] { return (before = view.window().activeFocusItem()) != nullptr; }, [&] { time.step(16); }))
      << "nothing in the window holds the keyboard";
  const auto inside = [&](const char* name) {
    for (QQuickItem* at = view.window().activeFocusItem(); at; at = at->parentItem())
      if (at->objectName() == QString::fromUtf8(name)) return true;
    return false;
  };
  const auto settle = [&] {
    for (int i = 0; i < 40; ++i) {
      time.step(16);
      view.run();
    }
  };
  film->state().setSheet(ActiveSheet::lockPicture);
  settle();
  EXPECT_TRUE(inside("sheet-lockPicture")) << "the first sheet hasn't the keyboard";
  film->state().setSheet(ActiveSheet::deliver);
  for (int ms = 0; ms <= 640; ms += 16) {
    time.step(16);
    view.run();
    ASSERT_FALSE(inside("sheet-lockPicture")) << "the sheet going holds the keyboard at " << ms << " ms";
  }
  EXPECT_TRUE(inside("sheet-deliver")) << "the sheet asked for hasn't the keyboard";
  film->state().setSheet(std::nullopt);
  settle();
  EXPECT_EQ(view.window().activeFocusItem(), before) << "the keyboard didn't go back where it was";
}

}  // namespace
}  // namespace korvessan::testing
