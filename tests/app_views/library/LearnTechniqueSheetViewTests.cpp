// The learn-a-technique sheet on a preview film: a link and a typed request
// make "Learn" pressable, by a click or by Ctrl+Return from the request's
// field, and pressing it closes the sheet.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QFont>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QUrl>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* learnSheetScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        sourceComponent: LearnTechniqueSheet { film: root.film }
    }
}
)";

// The sheet with a link typed and the keys in the request's field, after typing it.
QQuickItem* typeLinkAndRequest(KitView& view) {
  auto* link = qobject_cast<QQuickItem*>(view.object("learnLink"));
  auto* ask = qobject_cast<QQuickItem*>(view.object("learnAsk"));
  if (!link || !ask) return nullptr;
  link->forceActiveFocus();
  for (QChar c : QString("https://vimeo.com/1")) QTest::keyClick(&view.window(), c.toLatin1());
  auto* editor = ask->findChild<QQuickItem*>("editor");
  if (!editor) return nullptr;
  editor->forceActiveFocus();
  for (QChar c : QString("The grid")) QTest::keyClick(&view.window(), c.toLatin1());
  view.run();
  return editor;
}

TEST(LearnTechniqueSheetView, ATypedRequestMakesLearnPressable) {
  registerApplicationViews();
  FilmModel film;
  film.state().setSheet(ActiveSheet::learnTechnique);
  KitView view(learnSheetScene, QSize(560, 500), "rooms/library");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(typeLinkAndRequest(view));
  ASSERT_TRUE(view.get("learnStart", "enabled").toBool()) << "the typed request didn't reach the sheet";
  view.click(view.centre("learnStart"));
  EXPECT_FALSE(film.sheet().has_value());
}

TEST(LearnTechniqueSheetView, ControlReturnInTheRequestPressesLearn) {
  registerApplicationViews();
  FilmModel film;
  film.state().setSheet(ActiveSheet::learnTechnique);
  KitView view(learnSheetScene, QSize(560, 500), "rooms/library");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* editor = typeLinkAndRequest(view);
  ASSERT_TRUE(editor);
  QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
  view.run();
  EXPECT_FALSE(film.sheet().has_value()) << "Ctrl+Return in the request didn't press Learn";
  EXPECT_EQ(editor->property("text").toString(), "The grid") << "Ctrl+Return went into the request";
}

// The foot is parted from the body by the desktop's separator, the strong
// line while the desktop asks for more contrast.
TEST(LearnTechniqueSheetView, TheFootsLineIsStrongUnderHighContrast) {
  registerApplicationViews();
  GSettings* a11y = g_settings_new("org.gnome.desktop.a11y.interface");
  g_settings_set_boolean(a11y, "high-contrast", true);
  FilmModel film;
  {
    KitView view(learnSheetScene, QSize(560, 500), "rooms/library");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    KitView tokens("import QtQuick\nimport Korvessan.Kit\nItem { property color c: Gate.line.strong }");
    const QColor strong = tokens.get("c").value<QColor>();
    EXPECT_TRUE(view.runUntil([&] {
      auto* line = qobject_cast<QQuickItem*>(view.object("learnFootLine"));
      return line && line->property("color").value<QColor>() == strong;
    })) << "the foot's line is not the strong one";
  }
  g_settings_reset(a11y, "high-contrast");
  g_object_unref(a11y);
}

// A chosen file's label draws its film symbol at the label's own 12.5.
TEST(LearnTechniqueSheetView, AChosenFilesSymbolTakesTheLabelsSize) {
  registerApplicationViews();
  FilmModel film;
  film.state().setSheet(ActiveSheet::learnTechnique);
  KitView view(learnSheetScene, QSize(560, 500), "rooms/library");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* icon = qobject_cast<QQuickItem*>(view.object("learnFileIcon"));
  ASSERT_TRUE(icon);
  const QFont font = icon->property("font").value<QFont>();
  const double dpi = view.window().screen() ? view.window().screen()->logicalDotsPerInchY() : 96;
  EXPECT_NEAR(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72, 12.5, 0.01);
}

// A chosen file's name runs from its symbol to 10 from the field's trailing
// edge, where a long name is shortened in its middle.
TEST(LearnTechniqueSheetView, AChosenFilesNameReachesTheFieldsPadding) {
  registerApplicationViews();
  FilmModel film;
  film.state().setSheet(ActiveSheet::learnTechnique);
  KitView view(learnSheetScene, QSize(560, 500), "rooms/library");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QObject* learning = view.object("learnModel");
  ASSERT_TRUE(learning);
  const QString name =
      QString("A tutorial on the grid transition, the clicks under it and the push that ends it ").repeated(2) +
      QString(".mov");
  learning->setProperty("file", QUrl::fromLocalFile("/home/you/Videos/" + name));
  view.run();
  auto* field = qobject_cast<QQuickItem*>(view.object("learnFileField"));
  auto* icon = qobject_cast<QQuickItem*>(view.object("learnFileIcon"));
  auto* label = qobject_cast<QQuickItem*>(view.object("learnFileName"));
  ASSERT_TRUE(field && icon && label);
  ASSERT_TRUE(label->isVisible());
  EXPECT_TRUE(label->property("truncated").toBool()) << "the long name was not shortened";
  EXPECT_NEAR(icon->mapToItem(field, QPointF()).x(), 10, 0.01);
  EXPECT_NEAR(label->mapToItem(field, QPointF()).x(), 10 + icon->width() + 6, 0.01);
  EXPECT_NEAR(label->mapToItem(field, QPointF(label->width(), 0)).x(), field->width() - 10, 0.01)
      << "the name stops short of the field's padding";
}

// The body padded 20 on every side, the foot 14 above and under its buttons:
// the sheet is as tall as both, its Learn 14 above its bottom edge.
TEST(LearnTechniqueSheetView, TheSheetTakesTheBodysPaddingAndTheFootsWhole) {
  registerApplicationViews();
  FilmModel film;
  film.state().setSheet(ActiveSheet::learnTechnique);
  KitView view(learnSheetScene, QSize(560, 700), "rooms/library");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* sheet = qobject_cast<QQuickItem*>(view.object("learnTechniqueSheet"));
  auto* body = qobject_cast<QQuickItem*>(view.object("learnBody"));
  auto* title = qobject_cast<QQuickItem*>(view.object("learnTitle"));
  auto* foot = qobject_cast<QQuickItem*>(view.object("learnFoot"));
  auto* learn = qobject_cast<QQuickItem*>(view.object("learnStart"));
  ASSERT_TRUE(sheet && body && title && foot && learn);
  auto top = [&](QQuickItem* item) { return item->mapToItem(sheet, QPointF(0, 0)).y(); };
  EXPECT_NEAR(top(title), 20, 0.01);
  EXPECT_NEAR(top(foot), 20 + body->height(), 0.01);
  EXPECT_NEAR(top(learn) - top(foot), 14, 0.01);
  EXPECT_NEAR(top(foot) + foot->height() - (top(learn) + learn->height()), 14, 0.01);
  EXPECT_NEAR(sheet->height(), top(foot) + foot->height(), 0.01);
}

}  // namespace
}  // namespace korvessan::testing
