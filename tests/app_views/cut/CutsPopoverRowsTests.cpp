// The cuts popover's rows as drawn: an event's symbol at 10 points, medium,
// level with its label, and the watched cut's edge drawn over its raised fill.
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QFont>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

QQuickItem* cutsPart(QQuickItem* at, const QString& name) {
  if (at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = cutsPart(c, name)) return found;
  return nullptr;
}

// The first item whose text is this, the head's label and words among them.
QQuickItem* cutsText(QQuickItem* at, const QString& text) {
  if (at->property("text").toString() == text) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = cutsText(c, text)) return found;
  return nullptr;
}

TEST(CutsPopoverRows, AnEventsSymbolIsMediumBesideItsLabelAndTheWatchedEdgeLiesOverItsFill) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Cut
CutsPopover {
    view: ({
        cutsList: [
            { kind: "cut", id: "cut-2", name: "Cut 2", time: "Oct 22 · 17:05", duration: "3:52",
              summary: "Answered 2 notes · 3:52 · −20 s", watched: true, latest: true, compareTitle: "" },
            { kind: "event", id: "event-7", label: "Scene locked", icon: "lock.fill", time: "Oct 22 · 17:00" }
        ],
        watchCut: function(id) {}
    })
}
)",
               QSize(400, 300), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.run();

  QQuickItem* icon = cutsPart(view.root(), "eventIcon");
  ASSERT_TRUE(icon);
  const QFont font = icon->property("font").value<QFont>();
  EXPECT_EQ(font.weight(), QFont::Medium);
  QQuickItem* row = icon->parentItem();
  QQuickItem* label = nullptr;
  for (auto* c : row->childItems())
    if (c->property("text").toString() == "Scene locked") label = c;
  ASSERT_TRUE(label);
  const double iconMiddle = icon->mapToItem(row, QPointF(0, icon->height() / 2)).y();
  const double labelMiddle = label->mapToItem(row, QPointF(0, label->height() / 2)).y();
  EXPECT_NEAR(iconMiddle, labelMiddle, 0.5) << "the symbol sits level with its label";

  // The watched row's edge, white at 8 % over the raised fill, is opaque:
  // drawn over the fill rather than beside it.
  QQuickItem* watched = cutsPart(view.root(), "cut-cut-2");
  ASSERT_TRUE(watched);
  QQuickItem* background = watched->childItems().front();
  ASSERT_TRUE(background->isVisible());
  QObject* border = background->property("border").value<QObject*>();
  ASSERT_TRUE(border);
  const QColor edge = border->property("color").value<QColor>();
  const QColor fill = background->property("color").value<QColor>();
  EXPECT_EQ(edge.alpha(), 255);
  EXPECT_GT(edge.lightness(), fill.lightness());
}

// The head's label and "Newest first" stand centred on one line, where the
// label's shorter line left at the top stood half a point high.
TEST(CutsPopoverRows, TheHeadCentresItsLabelOnTheNewestFirstLine) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Cut
CutsPopover {
    view: ({ cutsList: [], watchCut: function(id) {} })
}
)",
               QSize(400, 200), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.run();

  QQuickItem* caption = cutsText(view.root(), "Cuts");
  QQuickItem* newest = cutsText(view.root(), "Newest first");
  ASSERT_TRUE(caption);
  ASSERT_TRUE(newest);
  ASSERT_NE(caption->height(), newest->height()) << "the two lines differ, or centring shows nothing";
  const double captionMiddle = caption->mapToScene(QPointF(0, caption->height() / 2)).y();
  const double newestMiddle = newest->mapToScene(QPointF(0, newest->height() / 2)).y();
  EXPECT_NEAR(captionMiddle, newestMiddle, 0.01);
  // The head keeps its 12 above and 8 below the taller line.
  EXPECT_NEAR(newest->mapToScene(QPointF(0, 0)).y(), 12, 0.01);
}

// Shown again, the popover starts with no row under the pointer: a row the
// pointer rested on when it went shows no actions of its own.
TEST(CutsPopoverRows, ShownAgainNoRowIsHovered) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Cut
Item {
    CutsPopover {
        objectName: "popover"
        view: ({
            cutsList: [
                { kind: "cut", id: "cut-2", name: "Cut 2", time: "Oct 22 · 17:05", duration: "3:52",
                  summary: "Answered 2 notes", watched: true, latest: true, compareTitle: "Compare with Cut 1" },
                { kind: "cut", id: "cut-1", name: "Cut 1", time: "Oct 20 · 09:12", duration: "4:12",
                  summary: "From 7 circles", watched: false, latest: false, compareTitle: "" }
            ],
            watchCut: function(id) {}
        })
    }
}
)",
               QSize(400, 300), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.run();
  QQuickItem* popover = cutsPart(view.root(), "popover");
  ASSERT_TRUE(popover);
  view.move(view.centre("cut-cut-1"));
  ASSERT_TRUE(view.runUntil([&] { return popover->property("hovered").toString() == "cut-1"; }));
  // Taken down and shown again, as the titlebar's popover does it.
  popover->setProperty("live", false);
  popover->setVisible(false);
  view.run();
  popover->setVisible(true);
  popover->setProperty("live", true);
  view.run();
  EXPECT_EQ(popover->property("hovered").toString(), QString());
}

}  // namespace
}  // namespace korvessan::testing
