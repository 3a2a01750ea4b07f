// The editor runs' views in their own ink: the rules between the popover's
// sections, the weights of their small symbols, and the commands' and
// cards' translucent edges laid over their own fills.
#include "app/models/FilmModel.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "app_views/KitViewHarness.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace korvessan::testing {
namespace {

// Visits a parent before its children, in child order, and drops a hidden item with its whole
// subtree. The visitor can't end the walk early, so callers wanting one item must guard against
// later matches.
void eachVisible(QQuickItem* at, const std::function<void(QQuickItem*)>& visit) {
  if (!at->isVisible()) return;
  visit(at);
  for (auto* c : at->childItems()) eachVisible(c, visit);
}

// Gathers every shown item of that name, parents first, so a test can check how many there are as
// well as what they look like. No match gives an empty list.
std::vector<QQuickItem*> named(QQuickItem* at, const QString& name) {
  std::vector<QQuickItem*> out;
  eachVisible(at, [&](QQuickItem* i) {
    if (i->objectName() == name) out.push_back(i);
  });
  return out;
}

// The kit's icon of that symbol, shown.
QQuickItem* symbolItem(QQuickItem* at, const QString& symbol) {
  // The first match in tree order is kept, the !found test ignoring the rest. An item without a
  // symbol property reads as an empty string, so it's passed over.
  QQuickItem* found = nullptr;
  eachVisible(at, [&](QQuickItem* i) {
    if (!found && i->property("symbol").toString() == symbol) found = i;
  });
  return found;
}

int weightOf(QQuickItem* item) {
  return item->property("font").value<QFont>().weight();
}

// Colour `top` laid over `bottom` (source over).
QColor over(const QColor& top, const QColor& bottom) {
  // The combined coverage. Half-transparent white over half-transparent black gives 0.5 + 0.5 ×
  // 0.5 = 0.75, and each channel is 0.5 / 0.75, about 0.67. Dividing by it keeps the result
  // unpremultiplied, so it can be passed in again as a layer of another call.
  const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
  // Two fully transparent colours would otherwise make mix divide by zero.
  if (a <= 0) return QColor(0, 0, 0, 0);
  auto mix = [&](double t, double b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
  QColor c;
  c.setRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
            float(mix(top.blueF(), bottom.blueF())), float(a));
  return c;
}

void expectDrawn(const QImage& picture, QQuickItem* item, const QColor& expected) {
  // The middle of the top edge lies away from any rounded corners. Scene coordinates index the
  // picture directly, so the picture needs one pixel to a scene unit. Rounding picks the row: an
  // edge one unit thick starting at 20.6 covers 0.4 of row 20 and 0.6 of row 21, and 21 is read.
  const QPointF top = item->mapToScene(QPointF(item->width() / 2, 0));
  // The pixel row that holds the most of the piece's top edge.
  const QColor drawn = picture.pixelColor(QPoint(int(top.x()), int(std::lround(top.y()))));
  // Two steps of 255 leave room for rounding in the blend. Alpha isn't compared, so the caller
  // must pass a colour already composed with whatever shows through from beneath.
  EXPECT_NEAR(drawn.red(), expected.red(), 2) << drawn.name().toStdString() << " for " << expected.name().toStdString();
  EXPECT_NEAR(drawn.green(), expected.green(), 2);
  EXPECT_NEAR(drawn.blue(), expected.blue(), 2);
}

TEST(RunsInk, ThePopoversSectionsAreRuledBySystemHairlines) {
  registerApplicationViews();
  FilmModel film;
  film.runs().setPreviewStarts(true);
  film.runs().setRuns({RunsFixtures::run(EditorRunState::working, std::nullopt)});
  film.runs().setActivity(RunsFixtures::activity());
  KitView view(R"(
import QtQuick
import Korvessan.Runs
Item {
    id: root
    property var film: null
    property var now: undefined
    EditorActivityPopover { film: root.film; now: root.now }
}
)",
               QSize(360, 600), QStringLiteral("rooms/runs"));
  ASSERT_TRUE(view.root());
  // The time goes in before the film, so what the film brings to life already reads the fixture's
  // moment and not an undefined one.
  view.set("now", RunsFixtures::now());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  view.run();
  auto* popover = qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorActivityPopover")));
  ASSERT_TRUE(popover);
  // Above the steps, the controls and the footer: the rule that strengthens
  // when the desktop asks for more contrast.
  const auto rules = named(popover, QStringLiteral("systemHairline"));
  // A fatal check: with an empty list the loop below would pass without testing anything.
  ASSERT_EQ(rules.size(), 3u);
  for (QQuickItem* rule : rules) {
    EXPECT_DOUBLE_EQ(rule->height(), 1);
    EXPECT_DOUBLE_EQ(rule->width(), popover->width());
    // y is relative to the rule's parent, so zero means the top of its own section wherever that
    // section stands in the popover.
    EXPECT_DOUBLE_EQ(rule->y(), 0) << "not along its section's top edge";
  }
}

TEST(RunsInk, TheSetUpSheetsChevronsAreSemiboldAndItsEdgesLieOverTheirFills) {
  registerApplicationViews();
  FilmModel film;
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Rectangle {
    id: root
    color: Gate.surface.panel
    property var film: null
    property color sunken: Gate.surface.sunken
    property color raised: Gate.surface.raised
    property color subtle: Gate.line.subtle
    Loader {
        active: root.film !== null
        sourceComponent: EditorSetupSheet { film: root.film }
    }
}
)",
               QSize(600, 760), QStringLiteral("rooms/runs"));
  // The Loader is inactive while film is null, so this assignment is what creates the sheet, with
  // its film already there to bind to. That's why the sheet is waited for and not looked up at
  // once.
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QObject* sheet = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (sheet = view.object(QStringLiteral("editorSetupSheet"))) != nullptr; }));
  auto* sheetItem = qobject_cast<QQuickItem*>(sheet);
  std::vector<QQuickItem*> commands;
  // The list is rebuilt on each pass, as commands may appear after the sheet does. A width above
  // zero shows that the first has been laid out, which the pixel check needs for its sample point.
  ASSERT_TRUE(view.runUntil([&] {
    commands = named(sheetItem, QStringLiteral("copyableCommand"));
    return !commands.empty() && commands.front()->width() > 0;
  }));

  QQuickItem* forward = symbolItem(sheetItem, QStringLiteral("chevron.right"));
  ASSERT_TRUE(forward);
  EXPECT_EQ(weightOf(forward), QFont::DemiBold);

  // Nothing installed: every card is a raised one with its install command
  // sunk into it, and each edge shows its own fill through it.
  const QImage picture = view.window().grabWindow();
  // The colours are read from the view's own theme properties, so the expected pixels follow the
  // theme in force instead of fixed numbers.
  const QColor subtle = view.get("subtle").value<QColor>();
  const QColor sunken = view.get("sunken").value<QColor>();
  const QColor raised = view.get("raised").value<QColor>();
  const QColor panel = view.get("color").value<QColor>();
  {
    SCOPED_TRACE("command");
    // Only two layers are composed here: the check takes the sunken fill to cover whatever is
    // under the command.
    expectDrawn(picture, commands.front(), over(subtle, sunken));
  }
  {
    SCOPED_TRACE("card");
    const auto cards = named(sheetItem, QStringLiteral("card-claudeCode"));
    ASSERT_EQ(cards.size(), 1u);
    // Three layers, from the inside out: the edge over the card's fill, then both over the panel.
    // With white at 10% over white at 5% on black, the first step gives an alpha of 0.1 + 0.05 ×
    // 0.9 = 0.145 and the second a grey of about 37.
    expectDrawn(picture, cards.front(), over(over(subtle, raised), panel));
  }

  QObject* setup = sheet->property("setupModel").value<QObject*>();
  ASSERT_TRUE(setup);
  // The left chevron is awaited only once this is switched on. The picture and the checks on
  // commands and cards come earlier, so they see the sheet as it first opened.
  setup->setProperty("ownSession", true);
  QQuickItem* back = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (back = symbolItem(sheetItem, QStringLiteral("chevron.left"))) != nullptr; }));
  EXPECT_EQ(weightOf(back), QFont::DemiBold);
}

TEST(RunsInk, TheShortcutsPanelsAndTheLatitudeCardsEdgesLieOverTheirFills) {
  registerApplicationViews();
  FilmModel film;
  // In each case piece is the object name of the item to sample, while line and fill name colour
  // properties on the QML root, read back through view.get. A new case must declare both, along
  // with a film property, because the loop sets film on every view.
  struct Case {
    const char* name;
    const char* qml;
    const char* folder;
    const char* piece;
    const char* line;
    const char* fill;
  };
  const Case cases[] = {
      {"shortcuts panel", R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Rectangle {
    id: root
    color: Gate.surface.panel
    property var film: null
    property color line: Gate.line.strong
    property color fill: Gate.surface.ground
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: ShortcutsOverlay { film: root.film }
    }
}
)",
       "commands", "shortcutsPanel", "line", "fill"},
      {"latitude card", R"(
import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings
Rectangle {
    id: root
    color: Gate.surface.panel
    property var film: null
    property color line: Gate.line.subtle
    property color fill: Gate.surface.raised
    EditorPane { width: 640 }
}
)",
       "rooms/settings", "latitudeCard-exact", "line", "fill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(QString::fromUtf8(c.qml), QSize(1100, 900), QString::fromUtf8(c.folder));
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    QQuickItem* piece = nullptr;
    // The piece may be made by a Loader after film is set, and an item exists before it has a
    // size. Sampling at zero width or height would read a pixel that isn't the edge.
    ASSERT_TRUE(view.runUntil([&] {
      piece = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(c.piece)));
      return piece && piece->width() > 0 && piece->height() > 0;
    }));
    const QImage picture = view.window().grabWindow();
    // The panel colour is left out, so a fill that let the ground show through would need a third
    // layer here, as the set-up sheet's card has.
    expectDrawn(picture, piece, over(view.get(c.line).value<QColor>(), view.get(c.fill).value<QColor>()));
  }
}

TEST(RunsInk, TheNoticesSymbolsStandInMediumWeight) {
  registerApplicationViews();
  // Each notice is given a small cutting object with a null film, so no FilmModel is needed. The
  // symbol is what the search below goes by.
  struct Case {
    const char* name;
    const char* qml;
    const char* symbol;
  };
  const Case cases[] = {
      {"stopped", R"(
import QtQuick
import Korvessan
Item {
    EditorStoppedNotice {
        width: 380
        cutting: QtObject { property var film: null }
    }
}
)",
       "exclamationmark.triangle"},
      {"waiting", R"(
import QtQuick
import Korvessan
Item {
    EditorWaitingNotice {
        width: 380
        cutting: QtObject {
            property var film: null
            property string turnedOverLine: "Turned over at 09:05 · Read between the lines"
            function startEditor() {}
            function takeNotesBack() {}
        }
    }
}
)",
       "clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(QString::fromUtf8(c.qml), QSize(400, 240), QStringLiteral("pieces"));
    ASSERT_TRUE(view.root());
    view.run();
    // The waiting notice shows its clock while the editor is ready; not
    // ready, it hides it for the gem mark: read the symbol whether shown.
    QQuickItem* icon = nullptr;
    // symbolItem would pass over a hidden icon, so this walk ignores visibility. It keeps the
    // first match though it goes on through the whole tree.
    std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
      if (!icon && at->property("symbol").toString() == QLatin1String(c.symbol)) icon = at;
      for (auto* child : at->childItems()) find(child);
    };
    find(view.root());
    ASSERT_TRUE(icon);
    // Medium is 500 on Qt's scale, one step lighter than the 600 of the set-up sheet's chevrons,
    // so the two weights can't stand in for each other.
    EXPECT_EQ(weightOf(icon), QFont::Medium);
    EXPECT_DOUBLE_EQ(icon->property("pixels").toDouble(), 11);
  }
}

}  // namespace
}  // namespace korvessan::testing
