// The system banners in a real Qt Quick window: a banner comes down from the
// top edge and fades in with the kit's settle, the strip growing with it, and
// goes back up as it fades when it no longer holds.

#include "app/fixtures/SampleFilm.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* bannersScene = R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    Loader {
        width: parent.width
        active: parent.film !== null
        sourceComponent: SystemBannersView { film: parent.parent.film }
    }
}
)";

TEST(SystemBannersView, TheOfflineBannerComesDownAndFadesInThenGoesBackUp) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(bannersScene, QSize(1440, 200), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* slot = qobject_cast<QQuickItem*>(view.object("offlineSlot"));
  ASSERT_TRUE(slot);
  EXPECT_FALSE(slot->isVisible());
  EXPECT_EQ(slot->height(), 0);
  EXPECT_EQ(view.object("offlineBanner"), nullptr) << "no banner while online";

  // The row inside the slot: its opacity and how far above its place it stands.
  auto row = [&]() -> QQuickItem* {
    QObject* banner = view.object("offlineBanner");
    auto* item = qobject_cast<QQuickItem*>(banner);
    return item ? item->parentItem() : nullptr;
  };
  auto presence = [&]() -> QQuickItem* { return row() ? row()->parentItem() : nullptr; };
  auto standing = [&] { return presence()->mapToItem(slot, QPointF(0, 0)).y(); };

  // The motion is read on a clock the case steps itself, 16 ms a frame: a
  // busy machine can draw a whole settle in one frame of the real clock.
  SteppedAnimationTime time;
  auto frame = [&] {
    time.step(16);
    view.run();
  };
  for (const bool going : {false, true}) {
    SCOPED_TRACE(going ? "going" : "coming");
    film->layers().setOffline(!going);
    view.run();
    time.step(0);
    frame();
    frame();
    // Read inside the change, at a frame between the two places.
    ASSERT_TRUE(row());
    EXPECT_GT(slot->height(), 0);
    EXPECT_LT(slot->height(), 36) << "the banner moved in one frame";
    const double opacity = presence()->opacity(), y = standing();
    EXPECT_GT(opacity, 0);
    EXPECT_LT(opacity, 1);
    EXPECT_LT(y, 0) << "it stands above its place, coming from the top edge";
    EXPECT_GT(y, -36);
    for (int i = 0; i < 60; ++i) frame();
    if (!going) {
      EXPECT_EQ(slot->height(), 36);
      EXPECT_DOUBLE_EQ(presence()->opacity(), 1);
      EXPECT_DOUBLE_EQ(standing(), 0);
    } else {
      EXPECT_EQ(view.object("offlineBanner"), nullptr);
      EXPECT_EQ(slot->height(), 0);
      EXPECT_FALSE(slot->isVisible());
    }
  }
}

// While reduce motion holds, the banner is there and gone at once.
TEST(SystemBannersView, WithReducedMotionTheBannerComesAndGoesAtOnce) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("on"));
  auto film = SampleFilm::make(Room::cut);
  {
    KitView view(bannersScene, QSize(1440, 200), "rooms/system");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    auto* slot = qobject_cast<QQuickItem*>(view.object("offlineSlot"));
    ASSERT_TRUE(slot);
    film->layers().setOffline(true);
    view.run();
    EXPECT_EQ(slot->height(), 36);
    film->layers().setOffline(false);
    view.run();
    EXPECT_EQ(slot->height(), 0);
    EXPECT_EQ(view.object("offlineBanner"), nullptr);
  }
  AppPreferences::set("reduceMotion", std::string("off"));
}

// The banner's row: every item 10 apart with the flexible spacer of at
// least 8 before the controls, the words beside the spinner that
// stands in the symbol's place while a retry runs.
TEST(SystemBannersView, TheBannersItemsStandTenApartAndTheWordsBesideTheSpinner) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    property bool busy: false
    Banner {
        objectName: "banner"
        width: 1000
        icon: "wifi.slash"
        busy: parent.busy
        title: "Reconnecting…"
        Text { objectName: "first"; text: "Last connected 14:02" }
        GateButton { objectName: "second"; text: "Try again"; size: "small" }
    }
}
)"),
               QSize(1000, 60), "kit");
  ASSERT_TRUE(view.root());
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "reconnecting" : "offline");
    view.set("busy", busy);
    auto* line = qobject_cast<QQuickItem*>(view.object("bannerLine"));
    auto* lead = qobject_cast<QQuickItem*>(view.object(busy ? "bannerSpinner" : "icon"));
    auto* first = qobject_cast<QQuickItem*>(view.object("first"));
    auto* second = qobject_cast<QQuickItem*>(view.object("second"));
    ASSERT_TRUE(line && lead && first && second);
    EXPECT_TRUE(lead->isVisible());
    EXPECT_DOUBLE_EQ(line->x(), lead->x() + lead->width() + 10);
    EXPECT_DOUBLE_EQ(second->x(), first->x() + first->width() + 10);
    // The words end at least 28 before the controls: 10, the spacer's 8, 10.
    EXPECT_DOUBLE_EQ(first->parentItem()->x() + first->x(), line->x() + line->width() + 28);
  }
}

// The offline banner's symbol in medium weight, its rule along the bottom.
TEST(SystemBannersView, TheOfflineSymbolStandsInMediumWeight) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(bannersScene, QSize(1440, 200), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  film->layers().setOffline(true);
  ASSERT_TRUE(view.runUntil([&] { return view.object("offlineBanner") != nullptr; }));
  QObject* banner = view.object("offlineBanner");
  QQuickItem* symbol = nullptr;
  for (QQuickItem* child : qobject_cast<QQuickItem*>(banner)->childItems())
    if (child->objectName() == QStringLiteral("icon")) symbol = child;
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->property("font").value<QFont>().weight(), QFont::Medium);
  film->layers().setOffline(false);
}

}  // namespace
}  // namespace korvessan::testing
