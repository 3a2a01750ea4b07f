// The style-from-video sheet and the keep-rule popover's neighbours on
// screen: what a new sheet shows, typing a link, adding and removing rows,
// Escape; the brief's style field on a preview film.
#include "app/kit/Gate.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/cut/SheetAnswersModel.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace korvessan::testing {
namespace {

// The Loader stays inactive while film is null, so the sheet is not made with the scene but when a
// test sets film. Each onDone adds one to closed, which lets a test tell a sheet that closed once
// from one that stayed open or closed twice.
const char* sheetScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property int closed: 0
    Loader {
        active: root.film !== null
        sourceComponent: StyleFromVideoSheet { film: root.film; onDone: root.closed += 1 }
    }
}
)";

// The property chosen is bound into the picker's style and written back by onPicked, so a pick
// comes round to the picker again. A test can also set chosen itself to change the style from
// outside.
const char* pickerScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property string chosen: "desk-talk"
    Loader {
        active: root.film !== null
        width: 600
        sourceComponent: BriefStylePicker { width: 600; film: root.film; style: root.chosen
                                            onPicked: id => root.chosen = id }
    }
}
)";

// The answers model stands outside the Loaders, so it exists from the start with a null film, and
// its binding follows when film is set. The Column holds both popovers at once, so one scene
// serves the tests of either.
const char* popoversScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    property int closed: 0
    SheetAnswersModel { id: sheetAnswers; film: root.film }
    Column {
        Loader {
            active: root.film !== null
            sourceComponent: KeepRulePopover { answers: sheetAnswers; noteID: "note-1" }
        }
        Loader {
            active: root.film !== null
            sourceComponent: MakeStylePopover { film: root.film; onDone: root.closed += 1 }
        }
    }
}
)";

// Gathers the strings by a depth-first walk, a parent before its children. The root must not be
// null: the callers assert view.root() first. Items that are clipped or transparent still count,
// because only visibility is asked.
QStringList texts(QQuickItem* root) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    // QQuickItem::isVisible() is the effective visibility, false also under a hidden parent, so
    // the whole branch can be left here without losing a shown item.
    if (!item->isVisible()) return;
    // An item without a text property gives an invalid QVariant, and one whose text is of another
    // type is passed over by the metatype check. A control and the label inside it may both give
    // the same string, so the list suits contains() and not counting.
    if (QVariant t = item->property("text"); t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
      out << t.toString();
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return out;
}

// Counts the shown items that share one object name, as the delegates of a repeated row do. A
// button that is hidden and one that was never made both count as 0.
int visibleNamed(QQuickItem* root, const QString& name) {
  int n = 0;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName() == name) ++n;
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return n;
}

// The steps build on each other in one sheet: the link typed early on is what keeps Make Style
// enabled after the second row is added, and what is looked for again once the rows are remade.
TEST(StyleFromVideoSheetView, ANewSheetThenALinkAnotherRowAndEscape) {
  registerApplicationViews();
  FilmModel film;
  KitView view(sheetScene, QSize(600, 700), "rooms/styles");
  ASSERT_TRUE(view.root());
  // Setting film is what makes the sheet. The scene holds a plain pointer to it, so film is
  // declared before view: locals are destroyed in reverse order and the view goes first.
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("styleFromVideoSheet"));
  const QStringList shown = texts(view.root());
  // The last of these is the link field's placeholder. It is found here while the field is empty,
  // so that its absence after typing means something.
  for (const char* want : {"Make a style from a video", "The video", "What you like about it", "Choose File…",
                           "Add Another Video", "Cancel", "Make Style", "https://www.youtube.com/watch?v=…"}) {
    SCOPED_TRACE(want);
    EXPECT_TRUE(shown.contains(want)) << shown.join(" | ").toStdString();
  }
  EXPECT_EQ(visibleNamed(view.root(), "removeVideo"), 0) << "a lone link row";
  auto* make = view.object("makeStyle");
  ASSERT_TRUE(make);
  EXPECT_FALSE(make->property("enabled").toBool());

  auto* input = qobject_cast<QQuickItem*>(view.object("linkInput"));
  ASSERT_TRUE(input);
  // Key clicks are sent to the window, which passes them to the item with active focus, so the
  // field must have it before the typing starts.
  input->forceActiveFocus();
  view.run();
  // Each character is sent as a key click of its own, as a person would type it. toLatin1() picks
  // the char overload of keyClick and gives 0 for a character outside Latin-1, so the typed string
  // has to stay plain.
  for (QChar c : QString("https://vimeo.com/1")) QTest::keyClick(&view.window(), c.toLatin1());
  view.run();
  EXPECT_TRUE(make->property("enabled").toBool());
  EXPECT_FALSE(texts(view.root()).contains("https://www.youtube.com/watch?v=…")) << "the placeholder gives way";

  // One more row changes the heading from one video to several and brings the remove buttons: none
  // for a single row, then one on each of the two rows, hence 2 and not 1.
  view.click(view.centre("addVideo"));
  EXPECT_TRUE(texts(view.root()).contains("The videos"));
  EXPECT_EQ(visibleNamed(view.root(), "removeVideo"), 2);
  EXPECT_TRUE(make->property("enabled").toBool()) << "an empty extra row is ignored";

  // A learning text on the film's layers is enough to turn the button off, although the link is
  // still there. Setting it back to nullopt ends that state before the Escape step.
  film.layers().setLearning(std::string("Studying the video"));
  view.run();
  EXPECT_FALSE(make->property("enabled").toBool()) << "off while the film prepares videos";
  film.layers().setLearning(std::nullopt);
  view.run();

  // The rows were made again for the added one.
  auto* first = qobject_cast<QQuickItem*>(view.object("linkInput"));
  // The item is looked up afresh: the earlier input pointer belongs to a row that may be gone, and
  // must not be used from here on.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->property("text").toString(), "https://vimeo.com/1") << "what was typed stays";
  first->forceActiveFocus();
  // The key goes to the link field, which has the focus, and must still reach the sheet. The count
  // of 1 shows that it closed the sheet once.
  view.key(Qt::Key_Escape);
  EXPECT_EQ(view.get("closed").toInt(), 1);
}

// The styles' text areas have no submit action: Return starts a new line.
TEST(StyleTextAreasView, ReturnStartsALine) {
  registerApplicationViews();
  struct Case {
    const char* scene;
    const char* area;
  };
  // Each case gets its own film and view, so neither focus, text nor the closed count carries over
  // from the one before.
  for (const Case& c :
       {Case{sheetScene, "askField"}, Case{popoversScene, "makeStyleRequest"}, Case{popoversScene, "keepRuleText"}}) {
    SCOPED_TRACE(c.area);
    FilmModel film;
    KitView view(c.scene, QSize(600, 900), "rooms/styles");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* area = qobject_cast<QQuickItem*>(view.object(c.area));
    ASSERT_TRUE(area);
    // The named area is a wrapper, and the item that takes keys is its direct child called
    // "editor". childItems() goes one level down only, so an editor nested deeper would not be
    // found and the assertion below would fail.
    QQuickItem* editor = nullptr;
    for (QQuickItem* child : area->childItems())
      if (child->objectName() == QStringLiteral("editor")) editor = child;
    ASSERT_TRUE(editor);
    editor->forceActiveFocus();
    // Without this wait the first key could arrive before the editor has the focus and be lost.
    ASSERT_TRUE(view.runUntil([&] { return editor->hasActiveFocus(); }));
    // Clearing the field first makes the expected text exact, whatever the area started with.
    editor->setProperty("text", QString());
    QTest::keyClick(&view.window(), 'a');
    QTest::keyClick(&view.window(), Qt::Key_Return);
    QTest::keyClick(&view.window(), 'b');
    view.run();
    // If Return were taken as a submit, the text would come out as "ab" with no line break in it.
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("a\nb"));
    EXPECT_EQ(view.get("closed").toInt(), 0) << "Return closed what it was typed in";
  }
}

// Ctrl+Return in the link field or the ask makes the style and closes the
// sheet, with a Shortcut of the window under it (the brief sheet's) on the
// same keys, and types nothing into the field.
TEST(StyleFromVideoSheetView, CtrlReturnMakesFromEveryFieldOverARivalShortcut) {
  registerApplicationViews();
  // The rival Shortcut is in the same window as the sheet, so both could claim Ctrl+Return, and
  // its counter shows whether it got the keys. The startPath gives the sheet a link from the
  // start, so Make Style is enabled without any typing.
  const char* rivalScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property int closed: 0
    property int rival: 0
    Shortcut { sequences: ["Ctrl+Return"]; onActivated: root.rival += 1 }
    Loader {
        active: root.film !== null
        sourceComponent: StyleFromVideoSheet { film: root.film; startPath: "https://vimeo.com/1"
                                               onDone: root.closed += 1 }
    }
}
)";
  // The link field is found by its own name, the ask by the name of the editor inside its text
  // area. A new film and view for each keeps the first making from touching the second.
  for (const char* fieldName : {"linkInput", "editor"}) {
    SCOPED_TRACE(fieldName);
    FilmModel film;
    KitView view(rivalScene, QSize(600, 700), "rooms/styles");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* sheet = qobject_cast<QQuickItem*>(view.object("styleFromVideoSheet"));
    ASSERT_TRUE(sheet);
    auto* field = qobject_cast<QQuickItem*>(view.object(fieldName));
    ASSERT_TRUE(field);
    // The button has to be enabled beforehand, or the sheet's staying open would say nothing about
    // the keys.
    ASSERT_TRUE(view.object("makeStyle")->property("enabled").toBool());
    field->forceActiveFocus();
    ASSERT_TRUE(view.runUntil([&] { return field->hasActiveFocus(); }));
    // The text is compared with what stood there before, not with an empty string, because the
    // link field already holds the start link. A stray line break in the ask would show up the
    // same way.
    const QString before = field->property("text").toString();
    QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
    // The scene only counts onDone and leaves its Loader active, so the field is still there to be
    // read after the sheet has asked to close.
    EXPECT_TRUE(view.runUntil([&] { return view.get("closed").toInt() == 1; })) << "the sheet stayed";
    EXPECT_EQ(field->property("text").toString(), before) << "the keys typed into the field";
    EXPECT_EQ(view.get("rival").toInt(), 0);
  }
}

// The sheet's foot is parted from its content by the desktop's separator,
// the strong line while the desktop asks for more contrast.
TEST(StyleFromVideoSheetView, TheFootsLineIsStrongUnderHighContrast) {
  registerApplicationViews();
  GSettings* a11y = g_settings_new("org.gnome.desktop.a11y.interface");
  // The setting is written before any view is made. The views live in the inner block, so they are
  // gone by the time the key is reset and the settings object released.
  g_settings_set_boolean(a11y, "high-contrast", true);
  FilmModel film;
  {
    KitView view(sheetScene, QSize(600, 700), "rooms/styles");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    // A second small scene reads the colour from Gate as QML sees it, so the test compares with
    // the theme's own value and has no colour written into it.
    KitView tokens("import QtQuick\nimport Korvessan.Kit\nItem { property color c: Gate.line.strong }");
    const QColor strong = tokens.get("c").value<QColor>();
    QQuickItem* line = nullptr;
    // The line is looked up again on every try and checked for null first, so the wait covers both
    // an item that is not there yet and a colour that has not yet changed.
    EXPECT_TRUE(view.runUntil([&] {
      line = qobject_cast<QQuickItem*>(view.object("styleFromVideoFootLine"));
      return line && line->property("color").value<QColor>() == strong;
    })) << "the foot's line is not the strong one";
  }
  // Reset drops the written value and returns the key to its default, which is not the same as
  // writing false.
  g_settings_reset(a11y, "high-contrast");
  g_object_unref(a11y);
}

// The style list's lines, a rule row's and the library's kind filter's are
// the desktop's separators, strong while it asks for more contrast; a rule's
// line lies over the row's whole top edge unless the row opens its group,
// and its trash is drawn at 11.
TEST(StyleViewsHairlines, TheStylesAndLibrarysLinesAreTheDesktopsSeparators) {
  registerApplicationViews();
  GSettings* a11y = g_settings_new("org.gnome.desktop.a11y.interface");
  g_settings_set_boolean(a11y, "high-contrast", true);
  FilmModel film;
  {
    KitView tokens("import QtQuick\nimport Korvessan.Kit\nItem { property color c: Gate.line.strong }");
    const QColor strong = tokens.get("c").value<QColor>();
    // Each case is a fragment of QML, the folder its view is opened with, and the object names of
    // the lines to look at. The two rule rows share the name "ruleLine", and only the colour is
    // asked here; which row shows its line is checked further down.
    const struct {
      const char* view;
      const char* folder;
      std::vector<const char*> lines;
    } cases[] = {
        {"StyleList { width: 460; height: 420; film: null }", "rooms/styles", {"styleSearchLine", "styleFootLine"}},
        {"Column { width: 520; StyleRuleRow { objectName: \"firstRule\"; first: true; rule: ({ text: \"One\" }) }\n"
         "StyleRuleRow { objectName: \"nextRule\"; rule: ({ text: \"Two\" }) } }",
         "rooms/styles",
         {"ruleLine"}},
        {"LibraryWindow { width: 900; height: 600 }", "rooms/library", {"kindFilterLine"}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.view);
      // The fragment is set between a fixed head and a closing brace to make a whole scene, so it
      // must itself be complete, with its braces balanced.
      KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem {\n    ") + QString::fromUtf8(c.view) +
                       QStringLiteral("\n}\n"),
                   QSize(900, 600), c.folder);
      ASSERT_TRUE(view.root());
      for (const char* name : c.lines) {
        SCOPED_TRACE(name);
        QQuickItem* line = nullptr;
        EXPECT_TRUE(view.runUntil([&] {
          line = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(name)));
          return line && line->property("color").value<QColor>() == strong;
        })) << "not the strong line";
      }
    }
  }
  g_settings_reset(a11y, "high-contrast");
  g_object_unref(a11y);

  // The geometry is checked in a new view, made after the contrast setting has been reset.
  KitView rules(QStringLiteral(R"(
import QtQuick
import Korvessan
Column {
    width: 520
    StyleRuleRow { objectName: "firstRule"; first: true; rule: ({ text: "One" }) }
    StyleRuleRow { objectName: "nextRule"; rule: ({ text: "Two" }) }
}
)"),
                QSize(600, 200), "rooms/styles");
  ASSERT_TRUE(rules.root());
  for (const char* name : {"firstRule", "nextRule"}) {
    SCOPED_TRACE(name);
    auto* row = qobject_cast<QQuickItem*>(rules.object(QString::fromUtf8(name)));
    ASSERT_TRUE(row);
    QQuickItem* line = nullptr;
    QQuickItem* trash = nullptr;
    // Both rows use the same names inside, so the search starts from the row and not from the
    // view. findChildren() goes through all the row's descendants, following QObject parents.
    for (auto* child : row->findChildren<QQuickItem*>()) {
      if (child->objectName() == "ruleLine") line = child;
      if (child->objectName() == "removeRule") trash = child;
    }
    ASSERT_TRUE(line && trash);
    // The first row opens its group, so its line must be hidden; the second row's line must show.
    // Place and width are checked for both, the hidden line included.
    EXPECT_EQ(line->isVisible(), std::string(name) == "nextRule");
    EXPECT_DOUBLE_EQ(line->x(), 0);
    EXPECT_DOUBLE_EQ(line->y(), 0);
    EXPECT_DOUBLE_EQ(line->width(), row->width());
    EXPECT_DOUBLE_EQ(trash->property("iconPixels").toDouble(), 11);
  }
}

// A rule row stands on its words' first baseline: the kept rule's "From"
// line and the trash button's symbol sit on it.
TEST(StyleViewsRules, ARuleRowStandsOnItsWordsBaseline) {
  registerApplicationViews();
  // The rule is marked as kept and names a film, so that the row has a "From" line to measure
  // against the words.
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Column {
    width: 520
    StyleRuleRow {
        objectName: "keptRule"
        first: true
        rule: ({ text: "Text never covers my face.", kept: true, keptFilm: "Launch film" })
    }
}
)"),
               QSize(600, 120), "rooms/styles");
  ASSERT_TRUE(view.root());
  auto* row = qobject_cast<QQuickItem*>(view.object("keptRule"));
  ASSERT_TRUE(row);
  QQuickItem* words = nullptr;
  QQuickItem* from = nullptr;
  QQuickItem* trash = nullptr;
  for (auto* child : row->findChildren<QQuickItem*>()) {
    if (child->objectName() == "ruleText") words = child;
    if (child->objectName() == "keptFrom") from = child;
    if (child->objectName() == "removeRule") trash = child;
  }
  ASSERT_TRUE(words && from && trash);
  ASSERT_TRUE(from->isVisible());
  // baselineOffset() counts from the item's own top, and the three items may have different
  // parents, so each baseline is turned into a scene height before comparing. An item whose top is
  // at 10 with an offset of 12 has its baseline at 22, unless it is scaled or turned.
  auto baseline = [](QQuickItem* item) { return item->mapToScene(QPointF(0, item->baselineOffset())).y(); };
  const double line = baseline(words);
  EXPECT_NEAR(baseline(from), line, 0.01) << "the kept rule's line stands off the words' baseline";
  // The trash's symbol, the button's only label.
  QQuickItem* symbol = nullptr;
  // The symbol is known by its C++ class, which also takes in types derived from Text. Hidden and
  // empty texts are passed over, since they draw nothing whose baseline could be compared.
  for (auto* child : trash->findChildren<QQuickItem*>())
    if (child->inherits("QQuickText") && child->isVisible() && child->property("text").toString() != "") symbol = child;
  ASSERT_TRUE(symbol);
  EXPECT_NEAR(baseline(symbol), line, 0.01) << "the trash stands off the words' baseline";
}

TEST(BriefStylePickerView, TheFieldShowsTheSampleStyleOfAPreview) {
  registerApplicationViews();
  FilmModel film;
  KitView view(pickerScene, QSize(700, 300), "rooms/styles");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("briefStylePicker"));
  QStringList shown = texts(view.root());
  EXPECT_TRUE(shown.contains("Desk Talk")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("Quick explainers: 3-second shots, punch-ins, bold captions."));
  EXPECT_TRUE(shown.contains("New Style"));
  // An empty style id means no style: the field then shows "None" and says what is followed
  // instead. Setting it on the root reaches the picker through the binding.
  view.set("chosen", "");
  shown = texts(view.root());
  EXPECT_TRUE(shown.contains("None"));
  EXPECT_TRUE(shown.contains("Your house style, the brief and your notes."));
  // Its list scrolls to its ends and no further, as the kit's scroll view does.
  view.object("briefStylePicker")->setProperty("open", true);
  // The list is waited for after the picker is opened, since it need not exist as soon as open is
  // set.
  ASSERT_TRUE(view.runUntil([&] { return view.object("styleListScroll") != nullptr; }));
  auto* list = qobject_cast<QQuickItem*>(view.object("styleListScroll"));
  ASSERT_TRUE(list);
  // The scroll view's contentItem is the Flickable that does the moving, and the bounds behaviour
  // is set there. The value 0 is Flickable.StopAtBounds.
  QObject* flick = list->property("contentItem").value<QObject*>();
  ASSERT_TRUE(flick);
  EXPECT_EQ(flick->property("boundsBehavior").toInt(), 0) << "it overshoots its ends";
}

// Each opening of "Make One with the Editor…" starts its popover from its
// own state: what was typed the last time it stood is gone.
TEST(BriefStylePickerView, TheMakeStylePopoverStartsEmptyEachTimeItOpens) {
  registerApplicationViews();
  FilmModel film;
  KitView view(pickerScene, QSize(700, 500), "rooms/styles");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QObject* picker = view.object("briefStylePicker");
  ASSERT_TRUE(picker);
  // Looks the area up anew on each call, because another opening may bring another item. It gives
  // null both when there is no such item and when it is hidden, so either counts as closed.
  auto request = [&]() -> QQuickItem* {
    auto* area = qobject_cast<QQuickItem*>(view.object("makeStyleRequest"));
    return area && area->isVisible() ? area : nullptr;
  };
  picker->setProperty("asking", true);
  ASSERT_TRUE(view.runUntil([&] { return request() != nullptr; }));
  // The search starts inside this area, so another text area's "editor" in the scene cannot be
  // taken for it.
  auto* editor = request()->findChild<QQuickItem*>("editor");
  ASSERT_TRUE(editor);
  editor->forceActiveFocus();
  view.run();
  for (QChar c : QString("Fast cuts")) QTest::keyClick(&view.window(), c.toLatin1());
  view.run();
  // The typed words must be seen in the area first; otherwise finding it empty after the second
  // opening would prove nothing.
  ASSERT_EQ(request()->property("text").toString(), "Fast cuts");

  picker->setProperty("asking", false);
  // The popover must be seen to go before it is opened again, or the wait after that could be met
  // by the old one still standing.
  ASSERT_TRUE(view.runUntil([&] { return request() == nullptr; }));
  picker->setProperty("asking", true);
  ASSERT_TRUE(view.runUntil([&] { return request() != nullptr; }));
  EXPECT_EQ(request()->property("text").toString(), "") << "the popover kept the last opening's request";
  // The new one takes the keys: Escape closes it.
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  // Escape has to come back to the picker as its own asking turning false, not merely hide the
  // popover.
  EXPECT_TRUE(view.runUntil([&] { return !picker->property("asking").toBool(); }));
}

// Cancelled, the sheet fades out with the keyboard still in its field:
// Ctrl+Return there makes nothing. The style picker's sheet knows it is
// leaving from its host, and the sheet itself keeps its keys back then.
TEST(StyleFromVideoSheetView, CtrlReturnMakesNothingWhileTheSheetLeaves) {
  registerApplicationViews();
  const char* leavingScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property int closed: 0
    property bool leaving: false
    Loader {
        active: root.film !== null
        sourceComponent: StyleFromVideoSheet { film: root.film; startPath: "https://vimeo.com/1"
                                               leaving: root.leaving; onDone: root.closed += 1 }
    }
}
)";
  {
    FilmModel film;
    KitView view(leavingScene, QSize(600, 700), "rooms/styles");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* field = qobject_cast<QQuickItem*>(view.object("linkInput"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(view.object("makeStyle")->property("enabled").toBool());
    field->forceActiveFocus();
    ASSERT_TRUE(view.runUntil([&] { return field->hasActiveFocus(); }));
    // The sheet is told it is leaving only once the field has the keyboard, which is the state of
    // a sheet that fades out while someone is still in it.
    view.set("leaving", true);
    QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
    // There is no change to wait for when nothing should happen, so the events are run and the
    // count is then read.
    view.run();
    EXPECT_EQ(view.get("closed").toInt(), 0) << "a leaving sheet made its style";
  }
  // The picker's sheet learns from its host that it is leaving.
  FilmModel film;
  KitView view(pickerScene, QSize(700, 500), "rooms/styles");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QObject* picker = view.object("briefStylePicker");
  auto* host = qobject_cast<QQuickItem*>(view.object("styleFromVideoHost"));
  ASSERT_TRUE(picker && host);
  picker->setProperty("fromVideo", true);
  // A QPointer turns null by itself when its item is destroyed, so the check after closing can ask
  // whether the sheet still exists without touching a deleted one.
  QPointer<QQuickItem> body;
  ASSERT_TRUE(view.runUntil([&] {
    body = host->property("body").value<QQuickItem*>();
    return body != nullptr;
  }));
  EXPECT_FALSE(body->property("leaving").toBool());
  QObject* presence = host->findChild<QObject*>("windowSheetLayer");
  ASSERT_TRUE(presence);
  // Progress 1 means the sheet has fully come. The closing starts from there, so that there is a
  // fade during which the sheet can be looked at.
  ASSERT_TRUE(view.runUntil([&] { return presence->property("progress").toDouble() == 1; })) << "the sheet never came";
  picker->setProperty("fromVideo", false);
  // The events are run just once after closing: the body must still exist then, in the middle of
  // its fade, and must already have leaving set.
  view.run();
  ASSERT_TRUE(body) << "the sheet went without fading";
  EXPECT_TRUE(body->property("leaving").toBool()) << "the fading sheet did not know it was leaving";
}

TEST(StylePopoversView, KeepARuleAndMakeAStyleOnAPreviewFilm) {
  registerApplicationViews();
  FilmModel film;
  KitView view(popoversScene, QSize(500, 900), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("keepRuleBody"));
  ASSERT_TRUE(view.object("makeStylePopover"));
  const QStringList shown = texts(view.root());
  for (const char* want : {"Keep as a rule", "Text never covers my face.",
                           "It goes into your house style. Every film follows it, unless its style says otherwise.",
                           "Keep", "Make a style", "It goes in your styles when it’s done.", "Make it"}) {
    SCOPED_TRACE(want);
    EXPECT_TRUE(shown.contains(want)) << shown.join(" | ").toStdString();
  }
  // A film with nothing in it leaves both popovers at their least: no choice of whom the rule is
  // for, both main buttons off, and no check box for learning from a cut.
  EXPECT_FALSE(view.object("keepRuleFor")->property("visible").toBool()) << "no film style, no choice";
  EXPECT_FALSE(view.object("keepRuleKeep")->property("enabled").toBool()) << "no words yet";
  EXPECT_FALSE(view.object("makeStyleAsk")->property("enabled").toBool()) << "no cuts and no request";
  EXPECT_FALSE(view.object("makeStyleFromFilm")->property("visible").toBool());
}

// With a cut to learn from, the check box names it in the small font on one
// line, ending in an ellipsis inside the popover when the cut's name is long.
TEST(StylePopoversView, LearningFromALongNamedCutEndsInAnEllipsisInsideThePopover) {
  registerApplicationViews();
  FilmModel film;
  // The cut is put into the film before the film is given to the scene, so the popover finds it
  // when it is made.
  film.state().setCuts(
      {ReviewCut("cut-3", "The Long Afternoon at the Lake House, Second Assembly With Notes", 8, "sequence-1", 200)});
  KitView view(popoversScene, QSize(500, 900), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* popover = qobject_cast<QQuickItem*>(view.object("makeStylePopover"));
  auto* check = qobject_cast<QQuickItem*>(view.object("makeStyleFromFilm"));
  ASSERT_TRUE(popover && check);
  ASSERT_TRUE(check->isVisible());
  auto* label = qobject_cast<QQuickItem*>(view.object("checkLabel"));
  ASSERT_TRUE(label);
  // Eliding changes only what is drawn: the label's text property keeps the whole sentence, and
  // whether it was cut short is told by truncated.
  EXPECT_EQ(label->property("text").toString(),
            "Learn from how The Long Afternoon at the Lake House, Second Assembly With Notes is cut");
  EXPECT_TRUE(label->property("truncated").toBool()) << "the label does not end in an ellipsis";
  // The label's right edge is turned into the popover's coordinates, as the two have different
  // parents. It may reach the popover's width less the margin of 16, with half a pixel for
  // rounding: in a popover 300 wide, up to 284.5.
  EXPECT_LE(label->mapToItem(popover, QPointF(label->width(), 0)).x(), popover->width() - 16 + 0.5)
      << "the label runs past the popover's margin";
  // The small font is read from the kit's own Gate, so the label is held to whatever size and
  // weight the kit gives. Only those two are compared, not the whole QFont, which may differ in
  // other ways.
  Gate gate;
  const QFont small = gate.property("font").toMap().value("small").value<QFont>();
  const QFont shown = label->property("font").value<QFont>();
  EXPECT_EQ(shown.pixelSize(), small.pixelSize());
  EXPECT_EQ(shown.weight(), small.weight());
}

}  // namespace
}  // namespace korvessan::testing
