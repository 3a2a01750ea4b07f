// A script row in the film window: the pointer over a row's cells, whose
// text fields take the hover, still lights the row, and a beat line is a
// button named by its words.
#include "app/models/FilmModel.hpp"
#include "app/rooms/prep/PrepFixtures.hpp"
#include "app/rooms/prep/PrepSamples.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace korvessan::testing {
namespace {

const char* filmWindowScene = R"qml(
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

QQuickItem* findItem(QQuickItem* at, const std::function<bool(QQuickItem*)>& wanted) {
  if (wanted(at)) return at;
  for (QQuickItem* child : at->childItems())
    if (QQuickItem* found = findItem(child, wanted)) return found;
  return nullptr;
}

// The first cell of a row drawn on the page (with words in it, if asked),
// once the page shows one.
QQuickItem* shownCell(KitView& view, bool withWords) {
  QQuickItem* cell = nullptr;
  view.runUntil([&] {
    cell = findItem(view.root(), [&](QQuickItem* i) {
      return i->objectName().startsWith(QLatin1String("cell-")) && i->isVisible() && i->width() > 0 &&
             i->mapToScene(QPointF()).y() > 0 && (!withWords || !i->property("text").toString().isEmpty());
    });
    return cell != nullptr;
  });
  return cell;
}

// The row a cell stands in.
QQuickItem* rowOf(QQuickItem* cell) {
  QQuickItem* row = cell;
  while (row && !row->objectName().startsWith(QLatin1String("row-"))) row = row->parentItem();
  return row;
}

TEST(ScriptRowHover, ThePointerOverARowsCellsKeepsTheRowLit) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = PrepFixtures::film(Room::script, PrepFixtures::script(INT_MAX, 1), std::nullopt);
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* cell = shownCell(view, false);
  ASSERT_TRUE(cell);
  QQuickItem* row = rowOf(cell);
  ASSERT_TRUE(row);
  QObject* page = row->property("page").value<QObject*>();
  ASSERT_TRUE(page);
  const QString id = row->objectName().mid(4);
  // Onto the row's edge first, then over the cell's words.
  view.move(row->mapToScene(QPointF(4, 4)));
  ASSERT_TRUE(view.runUntil([&] { return page->property("hovered").toString() == id; }));
  view.move(cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)));
  view.run();
  EXPECT_EQ(page->property("hovered").toString(), id) << "the row went dark under its own cell";
}

// Another window coming to the front takes the keyboard from a cell being
// written, not the page's focus: the words typed stay a draft, the edit goes
// on when the window comes back, and Escape still puts back what was stored.
TEST(ScriptRowHover, ACellBeingWrittenKeepsItsEditWhileAnotherWindowIsInFront) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = PrepFixtures::film(Room::script, PrepFixtures::script(INT_MAX, 1), std::nullopt);
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* cell = shownCell(view, true);
  ASSERT_TRUE(cell);
  QQuickItem* row = rowOf(cell);
  ASSERT_TRUE(row);
  QObject* page = row->property("page").value<QObject*>();
  ASSERT_TRUE(page);
  const QString stored = cell->property("text").toString();
  view.click(cell->mapToScene(QPointF(cell->width() / 2, 4)));
  ASSERT_TRUE(view.runUntil([&] { return cell->hasActiveFocus(); }));
  const QString focusCell = page->property("focusCell").toString();
  ASSERT_FALSE(focusCell.isEmpty());
  QTest::keyClick(&view.window(), Qt::Key_End, Qt::ControlModifier);
  for (const QChar c : QStringLiteral(" More")) QTest::keyClick(&view.window(), c.toLatin1());
  view.run();
  ASSERT_EQ(cell->property("text").toString(), stored + " More");

  QQuickWindow other;
  other.resize(200, 200);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(view.runUntil([&] { return QGuiApplication::focusWindow() == &other; }));
  view.run();
  EXPECT_EQ(page->property("focusCell").toString(), focusCell) << "the page's focus went with the window";
  EXPECT_EQ(cell->property("text").toString(), stored + " More");

  view.window().requestActivate();
  ASSERT_TRUE(view.runUntil([&] { return QGuiApplication::focusWindow() == &view.window(); }));
  ASSERT_TRUE(view.runUntil([&] { return cell->hasActiveFocus(); })) << "the keys did not come back to the cell";
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  view.run();
  EXPECT_EQ(cell->property("text").toString(), stored) << "Escape no longer put back what was stored";
  EXPECT_TRUE(page->property("focusCell").toString().isEmpty());
}

TEST(ScriptRowHover, AWritersBeatLineIsAButtonNamedByItsWords) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = PrepFixtures::film(Room::script, PrepFixtures::treatmentScript(), std::nullopt);
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* title = nullptr;
  view.runUntil([&] {
    title = findItem(view.root(), [](QQuickItem* i) {
      return i->objectName() == QLatin1String("beatTitle") && i->isVisible() &&
             !i->property("text").toString().isEmpty();
    });
    return title != nullptr;
  });
  ASSERT_TRUE(title) << "no closed beat with a title on the page";
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(title->parentItem());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->role(), QAccessible::Button);
  EXPECT_EQ(line->text(QAccessible::Name), title->property("text").toString());
}

}  // namespace
}  // namespace korvessan::testing
