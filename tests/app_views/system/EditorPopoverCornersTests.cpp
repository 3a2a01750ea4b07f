// The editor popover's idle page in the kit's popover, as the titlebar shows
// it: the page's panel takes the card's rounded corners, so no square corner
// of it stands out past the card's curve.
#include "app/fixtures/SampleFilm.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>

#include <cmath>

namespace korvessan::testing {
namespace {

const char* cornersScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    property var film: null
    property color panel: Gate.surface.panel
    Rectangle { anchors.fill: parent; color: "white" }
    Item {
        x: 200
        y: 30
        width: 40
        height: 20
        KitPopover {
            presented: parent.parent.film !== null
            edge: "bottom"
            Loader {
                active: parent !== null
                sourceComponent: EditorPopover { film: popoverScene.film }
            }
        }
    }
    id: popoverScene
}
)";

double colourDistance(QColor a, QColor b) {
  return std::abs(a.redF() - b.redF()) + std::abs(a.greenF() - b.greenF()) + std::abs(a.blueF() - b.blueF());
}

TEST(EditorPopoverCorners, TheIdlePageTakesTheCardsRoundedCorners) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(cornersScene, QSize(700, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* card = nullptr;
  QQuickItem* page = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("card")));
    page = qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorIdlePage")));
    return card && page && card->isVisible() && page->height() > 100 && card->window() &&
           card->window()->property("visible").toBool();
  }));
  // Past the opening's fade and scale.
  view.runUntil([] { return false; }, {}, 400);
  const QImage shot = card->window()->grabWindow();
  ASSERT_FALSE(shot.isNull());
  const double ratio = shot.width() / double(card->window()->width());
  const QColor panel = view.get("panel").value<QColor>();
  const auto at = [&](QPointF p) {
    const QPointF s = card->mapToScene(p);
    return shot.pixelColor(int(s.x() * ratio), int(s.y() * ratio));
  };
  // Along the top, clear of the words: the panel.
  EXPECT_LT(colourDistance(at(QPointF(card->width() / 2, 5)), panel), 0.1);
  // The corners, a point and a half in: outside the radius-10 curve.
  for (const QPointF corner : {QPointF(1.5, card->height() - 1.5), QPointF(card->width() - 1.5, card->height() - 1.5)})
    EXPECT_GT(colourDistance(at(corner), panel), 0.3) << corner.x() << "," << corner.y();
}

}  // namespace
}  // namespace korvessan::testing
