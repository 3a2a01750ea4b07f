// The system banners in a real Qt Quick window: a banner comes down from the
// top edge and fades in with the kit's settle, the strip growing with it, and
// goes back up as it fades when it no longer holds.

#include "app/fixtures/SampleFilm.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app_views/KitViewHarness.hpp"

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

  for (const bool going : {false, true}) {
    SCOPED_TRACE(going ? "going" : "coming");
    film->layers().setOffline(!going);
    // Read inside the change, at its first frame between the two places.
    ASSERT_TRUE(view.runUntil([&] { return row() && slot->height() > 0 && slot->height() < 36; }))
        << "the banner moved in one frame";
    const double opacity = presence()->opacity(), y = standing();
    EXPECT_GT(opacity, 0);
    EXPECT_LT(opacity, 1);
    EXPECT_LT(y, 0) << "it stands above its place, coming from the top edge";
    EXPECT_GT(y, -36);
    if (!going) {
      ASSERT_TRUE(view.runUntil([&] { return slot->height() == 36; }));
      EXPECT_DOUBLE_EQ(presence()->opacity(), 1);
      EXPECT_DOUBLE_EQ(standing(), 0);
    } else {
      ASSERT_TRUE(view.runUntil([&] { return view.object("offlineBanner") == nullptr; }));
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

}  // namespace
}  // namespace korvessan::testing
