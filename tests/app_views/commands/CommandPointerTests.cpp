// The palette's rows under the pointer: a pointer that moves picks the row
// it is over; rows that come under a pointer at rest, as the results change
// with each letter typed, leave the choice where the typing put it.
#include "app/commands/CommandPalette.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace korvessan::testing {
namespace {

const char* paletteScene = R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    Loader {
        anchors.fill: parent
        active: parent.film !== null
        sourceComponent: CommandMenuOverlay { film: parent.parent.film }
    }
}
)";

std::vector<QQuickItem*> rows(QQuickItem* root) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName() == "commandRow") out.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

std::string title(QQuickItem* row) {
  return row->property("title").toString().toStdString();
}

std::string selectedTitle(QQuickItem* root) {
  for (QQuickItem* row : rows(root))
    if (row->property("selected").toBool()) return title(row);
  return {};
}

QQuickItem* rowAt(QQuickItem* root, QPointF at) {
  for (QQuickItem* row : rows(root))
    if (row->contains(row->mapFromScene(at))) return row;
  return nullptr;
}

void type(QWindow& window, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
}

TEST(CommandPalettePointer, OnlyAMovingPointerPicksARow) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(paletteScene, QSize(1200, 800), "commands");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto frames = [&] { view.runUntil([] { return false; }, {}, 250); };
  type(view.window(), "footage");
  frames();
  const std::vector<QQuickItem*> found = rows(view.root());
  ASSERT_GE(found.size(), 3u);
  const std::string first = selectedTitle(view.root());
  ASSERT_FALSE(first.empty());

  // Moved onto the third row: it is picked.
  const QPointF third = found[2]->mapToScene(QPointF(found[2]->width() / 2, found[2]->height() / 2));
  view.move(third - QPointF(0, 3));
  view.move(third);
  frames();
  EXPECT_EQ(selectedTitle(view.root()), title(found[2]));

  // Letters typed with the pointer at rest: every row is made anew, one of
  // them under the pointer, and the typing's choice stands.
  QTest::keyClick(&view.window(), Qt::Key_Backspace);
  frames();
  type(view.window(), "e");
  frames();
  QQuickItem* under = rowAt(view.root(), third);
  ASSERT_TRUE(under) << "no row came under the pointer";
  EXPECT_EQ(selectedTitle(view.root()), first);
  EXPECT_NE(title(under), first) << "the row under the pointer is the typing's choice";
}

// A help card's body stands indented under its title, a column's own
// placing notwithstanding: 18 in from the card and 25 more, its lines
// wrapped within what is left.
TEST(CommandPaletteHelp, TheCardsBodyStartsUnderItsTitle) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(paletteScene, QSize(1200, 800), "commands");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* palette = view.root()->findChild<CommandPalette*>();
  ASSERT_TRUE(palette);
  palette->setFilter(CommandSection::help);
  palette->runRow(0, false);
  view.runUntil([] { return false; }, {}, 250);
  ASSERT_TRUE(palette->hasHelp());
  auto* card = qobject_cast<QQuickItem*>(view.object("commandHelp"));
  auto* body = qobject_cast<QQuickItem*>(view.object("commandHelpBody"));
  ASSERT_TRUE(card && body && card->isVisible());
  const QPointF cardAt = card->mapToScene(QPointF(0, 0));
  const QPointF bodyAt = body->mapToScene(QPointF(0, 0));
  EXPECT_DOUBLE_EQ(bodyAt.x() + body->property("leftPadding").toDouble() - cardAt.x(), 18 + 25);
  EXPECT_DOUBLE_EQ(bodyAt.x() + body->width(), cardAt.x() + card->width() - 18);
  EXPECT_LE(body->property("contentWidth").toDouble(), body->width() - 25);
  EXPECT_EQ(body->property("text").toString(), palette->helpBody());
  // Its lines 3.38 further apart than its size's own, the spacing counted
  // once: as high as its lines stand apart.
  const double own = body->property("sizeLine").toDouble();
  ASSERT_GT(own, 10);
  const int lines = body->property("lineCount").toInt();
  ASSERT_GT(lines, 0);
  EXPECT_NEAR(body->height(), lines * (own + 3.38), 0.01);
  // The title's row centres its symbol on the title's line, whatever the
  // icon font's own height (to the pixel Qt's centring snaps to).
  auto* symbol = qobject_cast<QQuickItem*>(view.object("commandHelpSymbol"));
  auto* title = qobject_cast<QQuickItem*>(view.object("commandHelpTitle"));
  ASSERT_TRUE(symbol && title);
  ASSERT_NE(symbol->height(), title->height()) << "the case shows nothing where both are one height";
  const double symbolMiddle = symbol->mapToScene(QPointF(0, symbol->height() / 2)).y();
  const double titleMiddle = title->mapToScene(QPointF(0, title->height() / 2)).y();
  EXPECT_NEAR(symbolMiddle, titleMiddle, 0.5);
  EXPECT_NEAR(title->mapToScene(QPointF(0, 0)).x() - symbol->mapToScene(QPointF(symbol->width(), 0)).x(), 10, 0.01);
}

// Nothing matched: the magnifying glass of the no-matches line stands in
// medium weight before the query.
TEST(CommandPaletteHelp, TheNoMatchesLineLeadsWithAMediumMagnifyingGlass) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(paletteScene, QSize(1200, 800), "commands");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  type(view.window(), "qqxzzq");
  auto* symbol = qobject_cast<QQuickItem*>(view.object("noMatchesSymbol"));
  ASSERT_TRUE(symbol);
  EXPECT_TRUE(view.runUntil([&] { return symbol->isVisible(); })) << "the query matched something";
  EXPECT_EQ(symbol->property("font").value<QFont>().weight(), QFont::Medium);
}

// Assistive technology hears which row is the chosen one: the selected row
// alone carries the selected state, and it moves with the choice.
TEST(CommandPalettePointer, TheChosenRowCarriesTheSelectedState) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(paletteScene, QSize(1200, 800), "commands");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto frames = [&] { view.runUntil([] { return false; }, {}, 250); };
  type(view.window(), "footage");
  frames();
  auto spokenSelected = [&] {
    std::vector<std::string> out;
    for (QQuickItem* row : rows(view.root())) {
      QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
      if (spoken && spoken->state().selected) out.push_back(title(row));
    }
    return out;
  };
  const std::string first = selectedTitle(view.root());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(spokenSelected(), std::vector<std::string>{first});
  // A moving pointer picks the third row; the state moves with the choice.
  const std::vector<QQuickItem*> found = rows(view.root());
  ASSERT_GE(found.size(), 3u);
  const QPointF third = found[2]->mapToScene(QPointF(found[2]->width() / 2, found[2]->height() / 2));
  view.move(third - QPointF(0, 3));
  view.move(third);
  frames();
  const std::string second = selectedTitle(view.root());
  ASSERT_EQ(second, title(found[2]));
  ASSERT_NE(second, first);
  EXPECT_EQ(spokenSelected(), std::vector<std::string>{second});
}

}  // namespace
}  // namespace korvessan::testing
