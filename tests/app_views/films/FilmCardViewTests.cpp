// A locked film's card greys its poster whatever the poster is: the painted
// placeholder of a film with no picture yet takes the same tone as a picture.
#include "app/rooms/films/FilmsTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

QImage poster(double greyscale, double multiply) {
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Rectangle {
    color: "black"
    FilmMarkPoster { width: 320; height: 180; seed: "/films/Night walk.korvessan"; greyscale: %1; multiply: %2 }
}
)qml")
                   .arg(greyscale)
                   .arg(multiply),
               QSize(320, 180), QStringLiteral("rooms/films"));
  return view.window().grabWindow();
}

TEST(FilmCardPoster, ALockedFilmsPlaceholderIsGreyedAsAPictureIs) {
  Films::registerTypes();
  registerApplicationViews();
  const QImage plain = poster(0, 1);
  const QImage locked = poster(0.6, 0.8);
  ASSERT_EQ(plain.size(), locked.size());
  int coloured = 0, looked = 0;
  for (int y = 3; y < 180; y += 6)
    for (int x = 3; x < 320; x += 6) {
      const QRgb a = plain.pixel(x, y), b = locked.pixel(x, y);
      const double luma = (11.0 * qRed(a) + 16.0 * qGreen(a) + 5.0 * qBlue(a)) / 32;
      coloured += std::max({qRed(a), qGreen(a), qBlue(a)}) - std::min({qRed(a), qGreen(a), qBlue(a)}) > 4;
      ++looked;
      for (auto [from, to] : {std::pair{qRed(a), qRed(b)}, {qGreen(a), qGreen(b)}, {qBlue(a), qBlue(b)}})
        // Rounded at each layer, and the mark's edge at each scaling.
        ASSERT_NEAR(to, (from + (luma - from) * 0.6) * 0.8, 4) << x << "," << y;
    }
  EXPECT_GT(coloured, looked / 40) << "the placeholder has colour to drain";
}

// The card hands the placeholder a locked film's tone, and no tone otherwise.
TEST(FilmCardPoster, TheCardTonesThePlaceholderOfALockedFilm) {
  Films::registerTypes();
  registerApplicationViews();
  struct Case {
    bool locked;
    double greyscale, multiply;
  };
  for (const auto& c : std::vector<Case>{{true, 0.6, 0.8}, {false, 0, 1}}) {
    SCOPED_TRACE(c.locked ? "locked" : "not locked");
    KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    FilmCardView { width: 320; film: ({ "name": "Night walk", "path": "/films/Night walk.korvessan", "status": "Brief", "locked": %1 }) }
}
)qml")
                     .arg(c.locked ? "true" : "false"),
                 QSize(360, 300), QStringLiteral("rooms/films"));
    auto* placeholder = view.object(QStringLiteral("placeholderPoster"));
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(qobject_cast<QQuickItem*>(placeholder)->isVisible());
    EXPECT_DOUBLE_EQ(placeholder->property("greyscale").toDouble(), c.greyscale);
    EXPECT_DOUBLE_EQ(placeholder->property("multiply").toDouble(), c.multiply);
  }
}

// A busy film's long status ends in an ellipsis inside the card, after the
// editor's gem and its gap of 7.
TEST(FilmCardStatus, ABusyFilmsLongStatusEndsInsideTheCard) {
  Films::registerTypes();
  registerApplicationViews();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    FilmCardView {
        objectName: "card"
        width: 260
        film: ({ "name": "Night walk", "path": "/films/Night walk.korvessan", "editorBusy": true,
                 "status": "Editor is cutting Cut 12 \u00B7 14 of 27 notes, and then the long scene by the sea" })
    }
}
)qml"),
               QSize(300, 300), QStringLiteral("rooms/films"));
  auto* card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("card")));
  auto* status = qobject_cast<QQuickItem*>(view.object(QStringLiteral("status")));
  ASSERT_TRUE(card && status);
  EXPECT_TRUE(status->property("truncated").toBool());
  // With the pointer over the card its "Open ↩" follows, 7 on: it too ends inside.
  auto* hint = qobject_cast<QQuickItem*>(view.object(QStringLiteral("openHint")));
  ASSERT_TRUE(hint);
  QQuickItem* last = hint->isVisible() ? hint : status;
  const QRectF shown = last->mapRectToItem(card, QRectF(0, 0, last->width(), last->height()));
  EXPECT_LE(shown.right(), card->width() + 1e-9) << (hint->isVisible() ? "with the hint" : "without it");
  EXPECT_GE(status->mapToItem(card, QPointF(0, 0)).x(), 8 + 7 - 1e-9) << "clear of the gem and its gap";
}

// The status row is gem, status, a space of at least 0 and, under the
// pointer, "Open ↩", 7 apart: the hint stands at the card's end whatever the
// status's length, and a long status ends 7 short of the space, so 14 short
// of the hint, or 7 short of the card's end without it.
TEST(FilmCardStatus, TheOpenHintStandsAtTheEndAndALongStatusEndsBeforeTheSpace) {
  Films::registerTypes();
  registerApplicationViews();
  struct Case {
    const char* name;
    const char* status;
    bool hovered;
  };
  const char* longStatus = "Editor is cutting Cut 12 \u00B7 14 of 27 notes, and then the long scene by the sea";
  for (const Case& c : {Case{"a long status", longStatus, false}, Case{"a long status, hovered", longStatus, true},
                        Case{"a short status, hovered", "Brief", true}}) {
    SCOPED_TRACE(c.name);
    KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    FilmCardView {
        objectName: "card"
        x: 20
        y: 20
        width: 260
        film: ({ "name": "Night walk", "path": "/films/Night walk.korvessan", "editorBusy": true, "status": "%1" })
    }
}
)qml")
                     .arg(QString::fromUtf8(c.status)),
                 QSize(300, 300), QStringLiteral("rooms/films"));
    auto* card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("card")));
    auto* status = qobject_cast<QQuickItem*>(view.object(QStringLiteral("status")));
    auto* hint = qobject_cast<QQuickItem*>(view.object(QStringLiteral("openHint")));
    ASSERT_TRUE(card && status && hint);
    if (c.hovered) {
      // From outside the card first: a pointer already standing there moves nowhere.
      view.move(QPointF(2, 2));
      view.move(card->mapToScene(QPointF(100, 60)));
      ASSERT_TRUE(view.runUntil([&] { return hint->isVisible(); }));
    }
    view.run();
    const auto right = [&](QQuickItem* item) { return item->mapToItem(card, QPointF(item->width(), 0)).x(); };
    if (c.hovered) {
      EXPECT_NEAR(right(hint), card->width(), 0.01) << "the hint stands off the card's end";
      if (status->property("truncated").toBool()) {
        EXPECT_NEAR(hint->mapToItem(card, QPointF(0, 0)).x() - right(status), 14, 0.01);
      }
    } else {
      EXPECT_TRUE(status->property("truncated").toBool());
      EXPECT_NEAR(card->width() - right(status), 7, 0.01);
    }
  }
}

}  // namespace
