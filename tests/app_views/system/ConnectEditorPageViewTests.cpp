// The page that tells how to connect an editor of one's own: its sentence on
// lines 1.45 times its size apart and as high, and the configuration on the
// system's card.
#include "app/kit/Gate.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QQuickItem>

#include <functional>

namespace korvessan::testing {
namespace {

const char* pageScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    property color sunken: Gate.surface.sunken
    property color subtle: Gate.line.subtle
    ConnectEditorPage { }
}
)";

TEST(ConnectEditorPageView, TheSentenceStandsOnItsLinesAndTheConfigurationOnTheSystemCard) {
  registerApplicationViews();
  KitView view(pageScene, QSize(400, 600), QStringLiteral("rooms/system"));
  ASSERT_TRUE(view.root());
  auto* sentence = qobject_cast<QQuickItem*>(view.object(QStringLiteral("connectExplanation")));
  ASSERT_TRUE(sentence);
  const int lines = sentence->property("lineCount").toInt();
  EXPECT_GE(lines, 2) << "a sentence long enough to wrap in 328 points";
  // Web-style lines of 1.45 at 12: the 12-point line (15) and 3.12 more,
  // half of that above the first line.
  EXPECT_NEAR(sentence->height(), lines * (15 + 12 * 0.26), 0.01);
  EXPECT_NEAR(sentence->property("topPadding").toDouble(), 12 * 0.26 / 2, 0.01);

  QObject* box = view.object(QStringLiteral("mcpConfigBox"));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->property("radius").toDouble(), 8);
  EXPECT_EQ(box->property("color").value<QColor>(), view.get("sunken").value<QColor>());
  QObject* stroke = box->property("border").value<QObject*>();
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->property("width").toDouble(), 1);
  // The subtle line, over the box's fill.
  EXPECT_EQ(stroke->property("color").value<QColor>(),
            Gate::over(view.get("subtle").value<QColor>(), view.get("sunken").value<QColor>()));
  EXPECT_TRUE(QString::fromLatin1(box->metaObject()->className()).startsWith(QStringLiteral("SystemCardBackground")))
      << box->metaObject()->className();

  // Wider than the card, the configuration scrolls sideways with no
  // indicator, which would lie over its closing line.
  auto* scroll = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfigScroll")));
  ASSERT_TRUE(scroll);
  ASSERT_GT(scroll->property("contentWidth").toDouble(), scroll->width());
  EXPECT_EQ(scroll->property("flickableDirection").toInt(), 1) << "it scrolls sideways";
  EXPECT_TRUE(scroll->property("interactive").toBool());
  (void)view.window().grabWindow();
  std::function<int(QQuickItem*)> indicators = [&](QQuickItem* at) {
    int n = at->inherits("QQuickScrollBar") && at->isVisible() ? 1 : 0;
    for (auto* child : at->childItems()) n += indicators(child);
    return n;
  };
  EXPECT_EQ(indicators(box->property("parent").value<QQuickItem*>()), 0);
  auto* config = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfig")));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->property("text").toString().split('\n').last(), "}");
  EXPECT_DOUBLE_EQ(scroll->height(), config->height() + 20);
}

// The text's 10 on every side scroll with it: the area fills the box, and
// scrolled to its end the text's last column stands 10 from the box's edge.
TEST(ConnectEditorPageView, TheConfigurationsInsetScrollsWithIt) {
  registerApplicationViews();
  KitView view(pageScene, QSize(400, 600), QStringLiteral("rooms/system"));
  ASSERT_TRUE(view.root());
  auto* box = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfigBox")));
  auto* scroll = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfigScroll")));
  auto* config = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfig")));
  ASSERT_TRUE(box && scroll && config);
  EXPECT_EQ(scroll->mapToItem(box, QPointF(0, 0)), QPointF(0, 0));
  EXPECT_DOUBLE_EQ(scroll->width(), box->width());
  EXPECT_DOUBLE_EQ(scroll->height(), box->height());
  EXPECT_EQ(config->mapToItem(box, QPointF(0, 0)), QPointF(10, 10)) << "at rest, 10 in from the box's corner";
  const double contentWidth = scroll->property("contentWidth").toDouble();
  ASSERT_GT(contentWidth, scroll->width());
  scroll->setProperty("contentX", contentWidth - scroll->width());
  EXPECT_NEAR(config->mapToItem(box, QPointF(config->width(), 0)).x(), box->width() - 10, 0.01);
}

// The configuration stands on the monospaced face's own line at 11, 14
// points, where Qt's own line is 15: ten lines of it make a box 10 too tall.
TEST(ConnectEditorPageView, TheConfigurationsLinesAreTheFacesOwn) {
  registerApplicationViews();
  KitView view(pageScene, QSize(400, 600), QStringLiteral("rooms/system"));
  ASSERT_TRUE(view.root());
  auto* config = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfig")));
  auto* box = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfigBox")));
  ASSERT_TRUE(config && box);
  const int lines = config->property("lineCount").toInt();
  ASSERT_GE(lines, 5) << "the configuration's JSON, a line a member";
  ASSERT_EQ(lines, config->property("text").toString().split('\n').size());
  EXPECT_NEAR(config->height(), lines * 14.0, 0.01);
  EXPECT_NEAR(box->height(), lines * 14.0 + 20, 0.01);
}

// The way back is the chevron alone, a small square ghost button, its name
// in its help and to the screen reader, not drawn beside the chevron.
TEST(ConnectEditorPageView, TheBackButtonIsTheChevronAlone) {
  registerApplicationViews();
  KitView view(pageScene, QSize(400, 600), QStringLiteral("rooms/system"));
  ASSERT_TRUE(view.root());
  auto* back = qobject_cast<QQuickItem*>(view.object(QStringLiteral("connectBack")));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->property("icon").toString(), "chevron.left");
  EXPECT_EQ(back->property("help").toString(), "Back");
  EXPECT_DOUBLE_EQ(back->height(), 22);
  EXPECT_DOUBLE_EQ(back->width(), 22) << "as wide as it is high: no words beside the chevron";
  std::function<bool(QQuickItem*)> wordsShown = [&](QQuickItem* at) {
    if (!at->isVisible()) return false;
    if (at->property("text").toString() == QStringLiteral("Back") && at != back) return true;
    for (QQuickItem* child : at->childItems())
      if (wordsShown(child)) return true;
    return false;
  };
  EXPECT_FALSE(wordsShown(back));
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(back);
  ASSERT_TRUE(spoken);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Back");
}

// Under the box, the page's warning names the path above it.
TEST(ConnectEditorPageView, WithoutACompanionTheWarningNamesThisPath) {
  registerApplicationViews();
  KitView view(pageScene, QSize(400, 600), QStringLiteral("rooms/system"));
  ASSERT_TRUE(view.root());
  auto* note = qobject_cast<QQuickItem*>(view.object(QStringLiteral("notBundledNote")));
  ASSERT_TRUE(note);
  ASSERT_TRUE(note->isVisible()) << "no companion beside the test's program";
  EXPECT_EQ(note->property("text").toString().toStdString(),
            "This copy of Korvessan has no korvessan program beside it, so this path may not exist. Build it with "
            "make.");
  auto* box = qobject_cast<QQuickItem*>(view.object(QStringLiteral("mcpConfigBox")));
  ASSERT_TRUE(box);
  EXPECT_GT(note->mapToScene(QPointF(0, 0)).y(), box->mapToScene(QPointF(0, box->height())).y());
}

}  // namespace
}  // namespace korvessan::testing
