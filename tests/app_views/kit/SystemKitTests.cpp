// The system kit's chrome and house controls as the director meets them: the
// hanging sheet and what dismisses it, the lines that strengthen under the
// desktop's increased contrast, the stepper's clamped steps, key caps, the
// outlined chip, the switch without a label and the composed line of runs.
#include "app/kit/Gate.hpp"
#include "app/kit/GateStepperRule.hpp"
#include "app/kit/PrismFill.hpp"
#include "app/kit/TextRun.hpp"
#include "app/snapshots/Snapshots.hpp"
#include "app_views/KitViewHarness.hpp"

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

#include <QColor>
#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvessan::testing {
namespace {

// GNOME's setting in the test's own memory backend, put back afterwards.
// The backend tells the watchers on the main loop.
class HighContrast {
public:
  // g_settings_new hands over a reference that this object then owns. Make the object before a
  // view to have the view start under the setting, or after it to see the view follow a change.
  explicit HighContrast(bool on) : settings_(g_settings_new("org.gnome.desktop.a11y.interface")) {
    // Written for false as well as true, so that the standard case states its setting and doesn't
    // lean on whatever the store held.
    g_settings_set_boolean(settings_, "high-contrast", on);
  }
  ~HighContrast() {
    // The reset drops the written value and the key falls back to its default. It doesn't remember
    // an earlier value, so one object at a time should hold the setting.
    g_settings_reset(settings_, "high-contrast");
    g_object_unref(settings_);
  }

private:
  GSettings* settings_;
};

// Asks the QML engine for a line colour of the kit through a throwaway scene. The name is pasted
// into the binding, so "subtle" becomes `property color c: Gate.line.subtle`, and it must be a
// name that Gate.line has. The colour is returned by value and outlives the scene.
QColor kitLine(const char* name) {
  KitView tokens(QStringLiteral("import QtQuick\nimport Korvessan.Kit\nItem { property color c: Gate.line.") +
                 QString::fromLatin1(name) + QStringLiteral(" }"));
  return tokens.get("c").value<QColor>();
}

// The titlebar's MouseArea is declared before the sheet and so lies beneath it: a click gets there
// only where the sheet leaves the top 52 uncovered. Both counters sit on the root, where the test
// reads them after the act.
const char* sheetView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property int dismissed: 0
    property int titlebarClicks: 0
    MouseArea { objectName: "titlebar"; width: parent.width; height: 52; onClicked: parent.titlebarClicks++ }
    SystemSheet {
        sheetTop: 52
        label: "Find missing footage"
        sheetWidth: 300
        onDismiss: parent.dismissed++
        Item { objectName: "card"; width: 300; height: 120 }
    }
}
)";

// Both counters are checked in each case, so an act that lands on the wrong layer shows up as well
// as one that does nothing.
TEST(SystemSheet, TheScrimEscapeAndCtrlPeriodDismissButNotTheCardOrTheTitlebar) {
  struct Case {
    const char* what;
    std::function<void(KitView&)> act;
    int dismissed, titlebarClicks;
  };
  const std::vector<Case> cases = {
      {"a click on the scrim",
       [](KitView& v) {
         // The card is 300 wide in a window of 600, so it spans 150 to 450. A point at x 40 is
         // left of it, and y 300 is well below the line at 52.
         v.click({40, 300});
       },
       1, 0},
      {"a click in the card", [](KitView& v) { v.click(v.centre(QStringLiteral("card"))); }, 0, 0},
      {"a click above the line reaches the titlebar",
       [](KitView& v) {
         // The same x as the scrim's click, but y 20 is above the sheet's top at 52.
         v.click({40, 20});
       },
       0, 1},
      {"Escape", [](KitView& v) { v.key(Qt::Key_Escape); }, 1, 0},
      {"Ctrl+.",
       [](KitView& v) {
         // Sent through QTest because this key needs a modifier with it. run() then lets the view
         // handle the event before the counters are read.
         QTest::keyClick(&v.window(), Qt::Key_Period, Qt::ControlModifier);
         v.run();
       },
       1, 0},
      {"a period alone", [](KitView& v) { v.key(Qt::Key_Period); }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh view for each case: the counters start at 0, and a sheet dismissed by one case can't
    // change the next.
    KitView view(QString::fromUtf8(sheetView));
    c.act(view);
    EXPECT_EQ(view.get("dismissed").toInt(), c.dismissed);
    EXPECT_EQ(view.get("titlebarClicks").toInt(), c.titlebarClicks);
  }
  KitView view(QString::fromUtf8(sheetView));
  // "panel" and "scrim" are names from inside SystemSheet, not from the scene above, so renaming
  // them there breaks these lookups.
  auto* panel = qobject_cast<QQuickItem*>(view.object(QStringLiteral("panel")));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->y(), 52) << "the card hangs from under the titlebar";
  // Centred across the window: (600 - 300) / 2 puts the left edge at 150.
  EXPECT_EQ(panel->x(), (600 - 300) / 2);
  EXPECT_EQ(view.get(QStringLiteral("scrim"), "y").toDouble(), 52) << "the strip above stays uncovered";
}

// A sheet's foot is a row centred vertically: beside a text of two lines
// the buttons stand on its middle, and so does a text beside taller buttons.
TEST(SystemSheetFoot, ItsRowCentresWhatStandsInIt) {
  // The scene imports Korvessan as well as Korvessan.Kit, so the application's types are
  // registered before the view loads it. The tests whose scenes import the kit alone go without
  // this call.
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    width: 520
    SystemSheetFoot {
        objectName: "foot"
        GateText {
            objectName: "error"
            width: 200
            text: "The style couldn’t be made from this video: its frames couldn’t be read."
            wrapMode: Text.WordWrap
            font: Gate.font.small
        }
        Row {
            objectName: "buttons"
            spacing: 8
            GateButton { text: "Cancel" }
            GateButton { text: "Make Style"; kind: "steel" }
        }
    }
}
)",
               QSize(520, 120), QStringLiteral("pieces"));
  ASSERT_TRUE(view.root());
  auto* error = qobject_cast<QQuickItem*>(view.object("error"));
  auto* buttons = qobject_cast<QQuickItem*>(view.object("buttons"));
  auto* foot = qobject_cast<QQuickItem*>(view.object("foot"));
  ASSERT_TRUE(error && buttons && foot);
  // The checks below need the text to be the taller item. If it fitted on one line, the buttons
  // could set the row's height, and the sums made from the text's height would no longer describe
  // the foot.
  ASSERT_GE(error->property("lineCount").toInt(), 2);
  ASSERT_GT(error->height(), buttons->height());
  // The middle is mapped into the foot's coordinates, so that items with different parents can be
  // compared on one scale.
  auto middle = [&](QQuickItem* item) { return item->mapToItem(foot, QPointF(0, item->height() / 2)).y(); };
  // Centred on whole pixels, as every centred anchor is.
  EXPECT_NEAR(middle(buttons), middle(error), 0.5);
  // 14 above the row and 18 under it.
  EXPECT_NEAR(error->mapToItem(foot, QPointF(0, 0)).y(), 14, 0.01);
  // The foot's height follows the tallest item: a text 30 high would give 14 + 30 + 18 = 62.
  EXPECT_NEAR(foot->height(), 14 + error->height() + 18, 0.01);
}

// Across the foot's width its content stands in the middle, and at the
// leading edge only where the caller fills the row (its spacer).
TEST(SystemSheetFoot, ItsContentStandsInTheMiddleUnlessTheCallerFillsTheRow) {
  registerApplicationViews();
  struct Case {
    const char* name;
    // QML source set in front of the buttons' row. Empty leaves the buttons as the foot's sole
    // content.
    const char* leading;  // what stands before the buttons
    bool centred;
  } cases[] = {
      {"buttons alone", "", true},
      {"a note and the buttons", "GateText { text: \"Unmatched takes stay offline.\"; font: Gate.font.small }", true},
      {"a spacer before the buttons", "Item { width: parent.width - buttons.width - 8; height: 1 }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The %1 takes the case's leading item. The row of buttons has an id as well as an object
    // name, because the spacer's width is bound to buttons.width.
    const QString scene = QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    width: 520
    SystemSheetFoot {
        objectName: "foot"
        %1
        Row {
            id: buttons
            objectName: "buttons"
            spacing: 8
            GateButton { text: "Cancel" }
            GateButton { text: "Done"; kind: "steel" }
        }
    }
}
)")
                              .arg(QString::fromUtf8(c.leading));
    KitView view(scene.toUtf8().constData(), QSize(520, 120), QStringLiteral("pieces"));
    ASSERT_TRUE(view.root());
    auto* foot = qobject_cast<QQuickItem*>(view.object("foot"));
    auto* buttons = qobject_cast<QQuickItem*>(view.object("buttons"));
    ASSERT_TRUE(foot && buttons);
    // The first child of the row that holds the buttons is where the content starts: the note, the
    // spacer, or the buttons themselves when nothing leads them.
    QQuickItem* first = buttons->parentItem()->childItems().first();
    const double start = first->mapToItem(foot, QPointF(0, 0)).x();
    const double end = buttons->mapToItem(foot, QPointF(buttons->width(), 0)).x();
    if (c.centred) {
      // Without this, content that filled the row would pass the next check with no room on either
      // side. With content 200 wide, start is 160 and end 360, which leaves 138 before it and 138
      // after.
      EXPECT_GT(start, 22.5) << "room to spare on the row";
      EXPECT_NEAR(start - 22, 520 - 22 - end, 0.5) << "as much room before the content as after it";
    } else {
      // The row runs from 22 to 498, so it is 476 wide. The spacer takes that less the buttons and
      // the gap of 8, which pushes the buttons' right edge to 498.
      EXPECT_NEAR(start, 22, 0.01);
      EXPECT_NEAR(end, 520 - 22, 0.01);
    }
  }
}

// Each hairline is given its length alone, so its thickness of 1 is the component's own. The pop
// background has no object name here; the test finds its inner parts, popCard and popLip, by
// theirs.
const char* linesView = R"(
import QtQuick
import Korvessan.Kit
Item {
    SystemHairline { objectName: "rule"; width: 200 }
    SystemHairline { objectName: "upright"; vertical: true; height: 80 }
    SystemCardBackground { objectName: "groupCard"; width: 200; height: 80; radius: 10 }
    SystemPopBackground { width: 200; height: 80; radius: 12 }
}
)";

TEST(SystemKitLines, HairlinesAndCardOutlinesStrengthenUnderIncreasedContrast) {
  const QColor subtle = kitLine("subtle");
  const QColor strong = kitLine("strong");
  // Were the two tokens equal, the comparisons below would pass whether or not the lines reacted
  // to the setting.
  ASSERT_NE(subtle, strong);
  struct Case {
    bool contrast;
    QColor hairline, card;
  };
  for (const Case& c : {Case{false, subtle, subtle}, Case{true, strong, strong}}) {
    SCOPED_TRACE(c.contrast ? "increased contrast" : "standard contrast");
    // Declared before the view, so the view is built under the setting and is gone before the
    // reset runs.
    HighContrast setting(c.contrast);
    KitView view(QString::fromUtf8(linesView));
    EXPECT_EQ(view.get(QStringLiteral("rule"), "color").value<QColor>(), c.hairline);
    EXPECT_EQ(view.get(QStringLiteral("rule"), "height").toDouble(), 1);
    EXPECT_EQ(view.get(QStringLiteral("upright"), "width").toDouble(), 1);
    EXPECT_EQ(view.get(QStringLiteral("upright"), "height").toDouble(), 80);
    QObject* card = view.object(QStringLiteral("groupCard"));
    ASSERT_TRUE(card);
    // `border` is a grouped property, so it is read as an object of its own and its colour is read
    // from that.
    QObject* cardBorder = card->property("border").value<QObject*>();
    ASSERT_TRUE(cardBorder);
    // Each outline lies over its card's fill.
    const QColor cardFill = card->property("color").value<QColor>();
    // What is expected is the line's colour laid over the card's own fill, not the bare token that
    // the hairlines are compared with.
    EXPECT_EQ(cardBorder->property("color").value<QColor>(), Gate::over(c.card, cardFill));
    QObject* pop = view.object(QStringLiteral("popCard"));
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->property("border").value<QObject*>()->property("color").value<QColor>(),
              Gate::over(strong, pop->property("color").value<QColor>()))
        << "a popover is outlined strongly either way";
    // The lip is 24 narrower than the pop background, 176 for the 200 given in the scene.
    EXPECT_EQ(view.get(QStringLiteral("popLip"), "width").toDouble(), 200 - 24);
  }
  // Turned on while the lines show, they follow.
  KitView view(QString::fromUtf8(linesView));
  // The loop's last setting has been reset by now. This proves the lines start out subtle, so the
  // change below is a real one.
  ASSERT_EQ(view.get(QStringLiteral("rule"), "color").value<QColor>(), subtle);
  HighContrast on(true);
  // The change arrives through the main loop, so the view has to run until the colour turns;
  // reading it straight away could still give the old one.
  EXPECT_TRUE(view.runUntil([&] { return view.get(QStringLiteral("rule"), "color").value<QColor>() == strong; }));
}

// A scene of the application's as the snapshot runner builds it, loaded in
// this window.
const char* sceneHost = R"(
import QtQuick
Item {
    Loader { id: loader; anchors.fill: parent }
    function load(url, properties) { loader.setSource(url, properties); return loader.status; }
}
)";

// Every shown line item of the given names under `root`; an item that is no
// line stands for the edges its hairline border draws.
std::map<std::string, std::vector<QColor>> linesIn(QQuickItem* root, const std::set<std::string>& names) {
  // A name gets an entry only when a colour is pushed for it, so the map's size tells how many of
  // the names have at least one line shown.
  std::map<std::string, std::vector<QColor>> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    // A hidden item ends the walk there, and nothing beneath it is looked at.
    if (!item->isVisible()) return;
    const std::string name = item->objectName().toStdString();
    if (names.count(name)) {
      // A rectangle at most 1 high counts as the line itself. For anything else the colours come
      // from its shown descendants whose names begin with "hairline"; hairlineBorder shares that
      // beginning and is left out by name.
      if (item->inherits("QQuickRectangle") && item->property("height").toDouble() <= 1)
        out[name].push_back(item->property("color").value<QColor>());
      else
        for (QQuickItem* edge : item->findChildren<QQuickItem*>())
          if (edge->isVisible() && edge->objectName().startsWith(QStringLiteral("hairline")) &&
              edge->objectName() != QStringLiteral("hairlineBorder"))
            out[name].push_back(edge->property("color").value<QColor>());
    }
    // The walk goes on below a match too, so one named item inside another is still found.
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

// The system's own lines (the sheet's foot, the relink rows, the banners,
// the palette's and the menu card's rules, the spending meter's) strengthen
// with the desktop's contrast as the system hairline does.
TEST(SystemKitLines, TheSystemsSheetsBannersPaletteAndMenusDrawTheirLinesStronglyUnderIncreasedContrast) {
  registerApplicationViews();
  const QColor subtle = kitLine("subtle");
  const QColor strong = kitLine("strong");
  const SceneFrames scenes = Snapshots::registry();
  struct Case {
    const char* scene;
    // Each of these names has to turn up at least once in the scene. Several lines of one name are
    // gathered together and each is checked.
    std::set<std::string> lines;
  } cases[] = {
      {"52-media-missing", {"relinkRowLine", "relinkFoot", "bannerRule"}},
      {"39-share", {"shareFoot"}},
      {"49-command", {"paletteInputLine", "paletteFooterLine"}},
      {"53-menus", {"menuSeparator"}},
      {"54-settings-engines", {"spendMeterLine"}},
  };
  // One setting covers all the scenes of a pass, and each scene is loaded into a new view under
  // it.
  for (const bool contrast : {false, true}) {
    HighContrast setting(contrast);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.scene) + (contrast ? ", increased contrast" : ", standard contrast"));
      ASSERT_TRUE(scenes.count(c.scene));
      const SnapshotScene scene = scenes.at(c.scene)();
      KitView view(QString::fromUtf8(sceneHost), scene.size.toSize(), QStringLiteral("shell"));
      ASSERT_TRUE(view.root());
      // The application's views as this build's source holds them.
      const QString file = QStringLiteral(KORVESSAN_APP_SOURCE "/") + scene.view.path().section('/', 2);
      QVariant status;
      // A QML function takes and returns its values as QVariant, hence the wrapped arguments. The
      // status returned goes into the failure message below and decides nothing.
      QMetaObject::invokeMethod(view.root(), "load", Q_RETURN_ARG(QVariant, status),
                                Q_ARG(QVariant, QUrl::fromLocalFile(file).toString()),
                                Q_ARG(QVariant, scene.properties));
      // Walked anew on each call, because the scene's items may come into being while the view
      // runs.
      const auto found = [&] { return linesIn(view.root(), c.lines); };
      // Waits until each name has a line: 52-media-missing needs three entries, 39-share one. As
      // an EXPECT it lets the lines that were found still have their colours checked.
      EXPECT_TRUE(view.runUntil([&] { return found().size() == c.lines.size(); }))
          << ::testing::PrintToString(found()) << ", status " << status.toInt();
      for (const auto& [name, colours] : found()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(colours.empty());
        // These lines are compared with the token itself, with no fill mixed in.
        for (const QColor& colour : colours) EXPECT_EQ(colour, contrast ? strong : subtle);
      }
    }
  }
}

// The sweep across the film window is the kit's prism: its four colours at
// the prism's own places.
TEST(FilmWindowSweep, TheBandIsThePrismAtItsOwnStops) {
  registerApplicationViews();
  const SceneFrames scenes = Snapshots::registry();
  ASSERT_TRUE(scenes.count("00-shell"));
  const SnapshotScene scene = scenes.at("00-shell")();
  KitView view(QString::fromUtf8(sceneHost), scene.size.toSize(), QStringLiteral("shell"));
  ASSERT_TRUE(view.root());
  // section('/', 2) drops the first two parts of the path, and a leading slash makes the first
  // part empty: "/a/b/C.qml" gives "b/C.qml", which is then looked up in the source folder.
  const QString file = QStringLiteral(KORVESSAN_APP_SOURCE "/") + scene.view.path().section('/', 2);
  QVariant status;
  QMetaObject::invokeMethod(view.root(), "load", Q_RETURN_ARG(QVariant, status),
                            Q_ARG(QVariant, QUrl::fromLocalFile(file).toString()), Q_ARG(QVariant, scene.properties));
  QObject* band = nullptr;
  // The condition stores what it finds, so once the wait succeeds `band` is set and can be used
  // below.
  ASSERT_TRUE(view.runUntil([&] { return (band = view.object(QStringLiteral("sweepBand"))) != nullptr; }));
  // The kit's prism fill: the token's stops along its slanted line.
  EXPECT_TRUE(band->inherits("korvessan::PrismFill"));
  // The gradient is asked for at a size picked here, not the band's own. At 100 by 2 the line runs
  // from (0, 0.824) to (100, 1.176).
  const QLinearGradient line = PrismFill::gradient(100, 2);
  EXPECT_EQ(line.start(), QPointF(0, 0.412 * 2));
  EXPECT_EQ(line.finalStop(), QPointF(100, 0.588 * 2));
  const QGradientStops stops = line.stops();
  // The count is asserted first, since the loop below indexes four stops. It compares their places
  // and not their colours.
  ASSERT_EQ(stops.size(), 4);
  const double places[] = {0, 0.34, 0.66, 1};
  for (qsizetype i = 0; i < 4; ++i) EXPECT_NEAR(stops[i].first, places[i], 1e-9) << i;
}

TEST(GateStepperRule, StepsClampAtTheBoundsWithoutSnappingToTheGrid) {
  struct Case {
    double value, minimum, maximum, step;
    // 1 steps up and -1 steps down.
    int direction;
    double next;
  };
  // A step up from 9 by 3 would make 12 and is held at 10; down from there gives 7, which is not a
  // multiple of 3 and stays as it is. From 12 with a top of 10, one step down gives 11: a downward
  // step isn't pulled to the maximum.
  const Case cases[] = {
      {9, 0, 10, 3, 1, 10},       // clamped at the top
      {10, 0, 10, 3, -1, 7},      // down one step from the top
      {0.3, 0, 10, 0.5, -1, 0},   // never below the bottom
      {0.3, 0, 10, 0.5, 1, 0.8},  // off the grid it stays off it
      {12, 0, 10, 1, -1, 11},     // above the top, one step down stays above
      {2, 0, 5, 0.5, 1, 2.5},     // the handles stepper
      {5, 5, 5, 1, 1, 5},         // equal bounds
      {5, 5, 5, 1, -1, 5},
  };
  // stepped() takes the direction and the step before the bounds, another order than the fields of
  // Case; all but the direction are doubles here, so a swap would still compile.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(GateStepperRule::stepped(c.value, c.direction, c.step, c.minimum, c.maximum), c.next)
        << c.value << " in " << c.minimum << "…" << c.maximum << " by " << c.direction * c.step;
}

// The stepper reports a new value through onChangedTo, the root stores it, and the binding brings
// it back to the stepper. `writes` counts the reports, and up() and down() raise the accessible
// actions from the test.
const char* stepperView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property real value: 2
    property real minimum: 0
    property real maximum: 5
    property real step: 0.5
    property bool active: true
    property int writes: 0
    function up() { stepper.Accessible.increaseAction(); }
    function down() { stepper.Accessible.decreaseAction(); }
    GateStepper {
        id: stepper
        objectName: "stepper"
        x: 20; y: 20
        enabled: parent.active
        value: parent.value
        minimum: parent.minimum
        maximum: parent.maximum
        step: parent.step
        format: v => v.toFixed(1) + " s"
        onChangedTo: v => { parent.writes++; parent.value = v; }
    }
}
)";

// One view serves the whole test, so each block starts from the value and bounds the block before
// it left.
TEST(GateStepper, SegmentsAndAccessibleStepsClampAndDisableAtTheBounds) {
  KitView view(QString::fromUtf8(stepperView));
  EXPECT_EQ(view.get(QStringLiteral("stepperValue"), "text").toString(), QStringLiteral("2.0 s"));
  // The glyph is the true minus sign, U+2212, not the hyphen of the keyboard.
  EXPECT_EQ(view.get(QStringLiteral("stepDownGlyph"), "text").toString(), QStringLiteral("\u2212"));
  EXPECT_EQ(view.get(QStringLiteral("stepper"), "height").toDouble(), 28);
  view.click(view.centre(QStringLiteral("stepUp")));
  EXPECT_EQ(view.get("value").toDouble(), 2.5);
  view.click(view.centre(QStringLiteral("stepDown")));
  view.click(view.centre(QStringLiteral("stepDown")));
  EXPECT_EQ(view.get("value").toDouble(), 1.5);

  struct Case {
    double value, minimum, maximum;
    bool minus, plus;
  };
  // A segment is enabled while it has somewhere to go: at 0 in 0 to 5 only plus, at 3 in 3 to 3
  // neither, and at 7, above the top, only minus.
  const Case bounds[] = {
      {0, 0, 5, false, true}, {5, 0, 5, true, false}, {3, 3, 3, false, false}, {7, 0, 5, true, false}};
  for (const auto& c : bounds) {
    SCOPED_TRACE(c.value);
    view.set("minimum", c.minimum);
    view.set("maximum", c.maximum);
    view.set("value", c.value);
    EXPECT_EQ(view.get(QStringLiteral("stepDown"), "enabled").toBool(), c.minus);
    EXPECT_EQ(view.get(QStringLiteral("stepUp"), "enabled").toBool(), c.plus);
  }
  // Above the top, minus lowers by one step, still above it.
  view.click(view.centre(QStringLiteral("stepDown")));
  // Relies on the table's last row, which leaves 7 with a top of 5: 7 - 0.5 = 6.5. Another row put
  // at the end would change this number.
  EXPECT_EQ(view.get("value").toDouble(), 6.5);

  // The accessible actions clamp as the segments do.
  view.set("minimum", 0);
  view.set("maximum", 10);
  view.set("step", 3);
  // From 9 a step of 3 up is held at 10, and the step down after it starts from 10 and gives 7.
  view.set("value", 9);
  view.call("up");
  EXPECT_EQ(view.get("value").toDouble(), 10);
  view.call("down");
  EXPECT_EQ(view.get("value").toDouble(), 7);

  // Disabled: drawn at 40 % and nothing answers.
  view.set("active", false);
  const int writes = view.get("writes").toInt();
  EXPECT_DOUBLE_EQ(view.get(QStringLiteral("stepper"), "opacity").toDouble(), 0.4);
  view.click(view.centre(QStringLiteral("stepUp")));
  view.call("down");
  // The count is compared as well as the value, since a report that repeated the same value would
  // leave the value unchanged.
  EXPECT_EQ(view.get("writes").toInt(), writes);
  EXPECT_EQ(view.get("value").toDouble(), 7);
}

// The segments are buttons the keyboard reaches: Tab stops on each while it
// can step, its ring drawn, Space or Return steps as a click does, and the
// segment stepped to its bound hands the keyboard to the other one.
TEST(GateStepper, TabStopsOnEachSegmentAndSpaceOrReturnSteps) {
  KitView view(QString::fromUtf8(stepperView));
  view.window().setProperty("tabForm", true);
  // Keyboard focus belongs to the active window. With the focus then put on the root, the first
  // Tab has a known start and lands on stepDown.
  view.window().requestActivate();
  view.root()->forceActiveFocus();
  auto* down = qobject_cast<QQuickItem*>(view.object(QStringLiteral("stepDown")));
  auto* up = qobject_cast<QQuickItem*>(view.object(QStringLiteral("stepUp")));
  ASSERT_TRUE(down && up);
  // Looks among the segment's own children, because the ring is wanted for one given segment and a
  // search by name through the view couldn't say whose it found. A segment with no such child
  // counts as having no ring.
  const auto ring = [](QQuickItem* segment) {
    for (QQuickItem* child : segment->childItems())
      if (child->objectName() == QStringLiteral("segmentFocus")) return child->isVisible();
    return false;
  };
  view.set("value", 4);
  // The value and the focused segment expected once the key has been handled.
  struct Press {
    Qt::Key key;
    double value;
    const char* holder;
  };
  // The rows are one running sequence from 4 and can't be reordered. Return at 4.5 reaches the top
  // of 5, where plus can step no further, so the focus is on stepDown; the Space after it
  // therefore lowers the value to 4.5.
  const Press presses[] = {{Qt::Key_Tab, 4, "stepDown"},    {Qt::Key_Space, 3.5, "stepDown"},
                           {Qt::Key_Tab, 3.5, "stepUp"},    {Qt::Key_Return, 4, "stepUp"},
                           {Qt::Key_Space, 4.5, "stepUp"},  {Qt::Key_Return, 5, "stepDown"},
                           {Qt::Key_Space, 4.5, "stepDown"}};
  for (const auto& p : presses) {
    SCOPED_TRACE(std::string(p.holder) + " " + std::to_string(p.value));
    view.key(p.key);
    view.run();
    EXPECT_EQ(view.get("value").toDouble(), p.value);
    QQuickItem* holder = view.window().activeFocusItem();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->objectName().toStdString(), p.holder);
    EXPECT_TRUE(ring(holder)) << "no ring on the segment that holds the keyboard";
    EXPECT_FALSE(ring(holder == up ? down : up));
  }
}

const char* capsView = R"(
import QtQuick
import Korvessan.Kit
Column {
    SmallKbd { objectName: "oneKey"; text: "K" }
    SmallKbd { objectName: "longKey"; text: "Backspace" }
    KeyCaps { objectName: "smallCaps"; keys: ["Ctrl", "K", "K"]; small: true }
    KeyCaps { objectName: "dimCaps"; keys: ["Ctrl", "K"]; dimmed: true }
    KeyCaps { objectName: "noCaps"; keys: [] }
    OutlineChip { objectName: "chip"; text: "A rather long tag that keeps going on" }
    GateSwitch { objectName: "bareSwitch" }
    GateSwitch { objectName: "namedSwitch"; text: "Film grain" }
}
)";

TEST(HouseControls, KeyCapsChipsAndTheBareSwitchTakeTheirOwnSizes) {
  KitView view(QString::fromUtf8(capsView));
  EXPECT_EQ(view.get(QStringLiteral("oneKey"), "width").toDouble(), 18);
  EXPECT_EQ(view.get(QStringLiteral("oneKey"), "height").toDouble(), 18);
  EXPECT_GT(view.get(QStringLiteral("longKey"), "width").toDouble(), 18);

  // Collects the texts of the shown caps in order; a child without a `text` property gives a null
  // variant and is passed over. ASSERT can't be used in a lambda that returns a value, so a
  // missing row is reported and then treated as empty.
  auto capsIn = [&](const char* name) {
    auto* row = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(name)));
    EXPECT_TRUE(row);
    QStringList shown;
    for (QQuickItem* child : row ? row->childItems() : QList<QQuickItem*>())
      if (child->isVisible() && !child->property("text").isNull()) shown << child->property("text").toString();
    return shown;
  };
  EXPECT_EQ(capsIn("smallCaps"), (QStringList{"Ctrl", "K", "K"})) << "repeated keys stay";
  EXPECT_EQ(view.get(QStringLiteral("smallCaps"), "height").toDouble(), 18) << "small caps";
  EXPECT_DOUBLE_EQ(view.get(QStringLiteral("dimCaps"), "opacity").toDouble(), 0.45);
  EXPECT_DOUBLE_EQ(view.get(QStringLiteral("smallCaps"), "opacity").toDouble(), 1);
  EXPECT_TRUE(capsIn("noCaps").isEmpty());
  EXPECT_EQ(view.get(QStringLiteral("noCaps"), "width").toDouble(), 0) << "no keys draw nothing";

  QObject* chipText = view.object(QStringLiteral("outlineChipText"));
  ASSERT_TRUE(chipText);
  EXPECT_FALSE(chipText->property("truncated").toBool());
  // The chip grows to its text's full width plus 14, which is why even the long tag isn't cut
  // short.
  EXPECT_EQ(view.get(QStringLiteral("chip"), "width").toDouble(), chipText->property("implicitWidth").toDouble() + 14);
  EXPECT_EQ(view.get(QStringLiteral("chip"), "height").toDouble(), 20);

  EXPECT_EQ(view.get(QStringLiteral("bareSwitch"), "width").toDouble(), 32) << "the hidden label takes no room";
  EXPECT_GT(view.get(QStringLiteral("namedSwitch"), "width").toDouble(), 42);
}

TEST(TextRun, RunsJoinWithoutSpacesEachWithItsOwnColourAndWeight) {
  const QColor bright(240, 240, 240), dim(120, 120, 120);
  // The second run names no weight and is expected at Normal. Its leading space belongs to its
  // text, as the join adds none.
  const TextRun::Line line = TextRun::line({{"Cut ready", bright, QFont::DemiBold}, {" · 2 notes", dim}}, 12.5);
  EXPECT_EQ(line.text, QStringLiteral("Cut ready · 2 notes"));
  ASSERT_EQ(line.formats.size(), 2);
  EXPECT_EQ(line.formats[0].start, 0);
  EXPECT_EQ(line.formats[0].length, 9);
  // Each run starts where the last one ended: "Cut ready" is 9 characters, so the next starts at
  // 9, and its 10 count the space before the dot.
  EXPECT_EQ(line.formats[1].start, 9);
  EXPECT_EQ(line.formats[1].length, 10);
  EXPECT_EQ(line.formats[0].format.font().weight(), QFont::DemiBold);
  EXPECT_EQ(line.formats[1].format.font().weight(), QFont::Normal);
  EXPECT_EQ(line.formats[0].format.foreground().color(), bright);
  EXPECT_EQ(line.formats[1].format.foreground().color(), dim);
  // The sizes are compared with each other, not with the 12.5 asked for.
  EXPECT_EQ(line.formats[0].format.font().pointSizeF(), line.formats[1].format.font().pointSizeF())
      << "one size for every run";
  // No runs give an empty line with no formats.
  EXPECT_TRUE(TextRun::line({}, 13).text.isEmpty());
  EXPECT_TRUE(TextRun::line({}, 13).formats.isEmpty());
}

}  // namespace
}  // namespace korvessan::testing
