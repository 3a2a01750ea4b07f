// The Styles settings on a real styles folder, through the settings view:
// opening a style, typing its name (saved once the keys stop), coming back
// to the pane, and moving the style to the trash.
#include "app/rooms/styles/StyleDraft.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/json/Json.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTest>

#include <fstream>
#include <sstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// The scene keeps the page stack on its root so the tests can read it: depth is 0 on the Styles
// pane and 1 while a style's page is open.
const char* settingsScene = R"(
import QtQuick
import Korvessan
import Korvessan.Pieces
import Korvessan.Settings
Item {
    id: root
    property var pages: SettingsPages { root: "Styles" }
    readonly property int depth: pages.count
    SettingsView { width: 940; height: 700; tab: "styles"; pages: root.pages; panes: SettingsPanes {} }
}
)";

// Reads the name straight from the style's file, past the view and its models. A file that can't
// be read or parsed, or that has no name, gives an empty string, so runUntil can poll this while a
// save is still on its way.
std::string nameIn(const fs::path& style) {
  std::ifstream in(style / "style.json");
  std::stringstream s;
  s << in.rdbuf();
  try {
    return json::parse(s.str()).value("name", "");
  } catch (const std::exception&) {
    return "";
  }
}

// Gives an empty string while no row exists, which makes it fit for polling. It asks for one row
// by object name, so the tests using it keep a single style in the folder.
QString labelOfRow(KitView& view) {
  auto* row = view.object(QStringLiteral("styleRow"));
  return row ? row->property("label").toString() : QString();
}

// "Desk Talk" opened from the pane, its name field in the keyboard with the
// caret at its end; none when the page or the field never came.
QQuickItem* openedNameField(KitView& view) {
  // Each step is waited for, as the row and then the page may come some turns of the event loop
  // later. The helper returns a value, so it can't use ASSERT itself; it hands back null and the
  // caller asserts.
  if (!view.runUntil([&] { return labelOfRow(view) == QStringLiteral("Desk Talk"); })) return nullptr;
  view.click(view.centre(QStringLiteral("styleRow")));
  if (!view.runUntil([&] { return view.object(QStringLiteral("nameField")) != nullptr; })) return nullptr;
  auto* field = qobject_cast<QQuickItem*>(view.object(QStringLiteral("nameField")));
  if (!field) return nullptr;
  field->forceActiveFocus();
  // With the caret at the end, typed letters are added to the name: " Late" makes "Desk Talk
  // Late".
  field->setProperty("cursorPosition", field->property("text").toString().size());
  return field;
}

TEST(StylesSettingsView, TypingANameSavesItAndTheTrashTakesTheStyle) {
  registerApplicationViews();
  TestFolder folder;
  // The trash lies under the data home, so this sends the style to a Trash folder inside the
  // test's own folder, where the checks at the end look for it.
  ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  const fs::path styles = folder / "Styles";
  // The override is static and outlives the test, so it is set back to nullopt at the end, after
  // the view is gone.
  LibraryFolders::setStylesFolderOverride(styles);
  StyleDraft draft = StyleDraft::makeNew();
  draft.name = "Desk Talk";
  // saved.url is the style's folder on disk, and saved.id is the name it is looked up by in the
  // trash.
  const Style saved = draft.save(styles);

  {
    registerApplicationViews();
    KitView view(QString::fromUtf8(settingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    ASSERT_TRUE(view.runUntil([&] { return labelOfRow(view) == QStringLiteral("Desk Talk"); }));
    view.click(view.centre(QStringLiteral("styleRow")));
    ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("nameField")) != nullptr; }));
    EXPECT_EQ(view.get("depth").toInt(), 1);
    auto* field = qobject_cast<QQuickItem*>(view.object(QStringLiteral("nameField")));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    field->setProperty("cursorPosition", field->property("text").toString().size());
    // The keys go through the window one by one, as a typist's would. The field must show them at
    // once, while the file is polled further down because the save waits for a pause.
    for (char c : std::string(" Fast")) QTest::keyClick(&view.window(), c);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Desk Talk Fast"));
    // The name, the sentence and the adding field keep the field look, not focused, while typed in.
    int looks = 0;
    // QML adds its own suffix to the class name of a type made from a QML file, so the name is
    // matched by its start.
    for (auto* child : view.object(QStringLiteral("styleEditor"))->findChildren<QQuickItem*>())
      if (QString::fromUtf8(child->metaObject()->className()).startsWith(QStringLiteral("GateFieldBackground"))) {
        ++looks;
        EXPECT_FALSE(child->property("focused").toBool());
      }
    // The exact count keeps the loop above from passing when it finds no backgrounds at all.
    EXPECT_EQ(looks, 3);
    ASSERT_TRUE(view.runUntil([&] { return nameIn(saved.url) == "Desk Talk Fast"; })) << "saved once the keys stop";
    // The page's title must follow the new name without the page being reopened.
    EXPECT_EQ(view.get(QStringLiteral("pageTitle"), "text").toString(), QStringLiteral("Desk Talk Fast"));

    view.click(view.centre(QStringLiteral("settingsBack")));
    ASSERT_TRUE(view.runUntil([&] { return view.get("depth").toInt() == 0; }));
    ASSERT_TRUE(view.runUntil([&] { return labelOfRow(view) == QStringLiteral("Desk Talk Fast"); }))
        << "the pane shows what the page wrote";

    // The page is opened afresh from the pane, so the trash is tried on a style read back after
    // the rename.
    view.click(view.centre(QStringLiteral("styleRow")));
    ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("moveToTrash")) != nullptr; }));
    view.click(view.centre(QStringLiteral("moveToTrash")));
    ASSERT_TRUE(view.runUntil([&] { return view.get(QStringLiteral("trashConfirmation"), "visible").toBool(); }));
    // The question keeps the keys: a letter reaches no field behind it, and Escape answers Cancel.
    QTest::keyClick(&view.window(), 'x');
    view.run();
    EXPECT_EQ(view.get(QStringLiteral("nameField"), "text").toString(), QStringLiteral("Desk Talk Fast"));
    // Tab walks the question's two buttons and stays among them.
    const auto focused = [&] {
      QQuickItem* at = view.window().activeFocusItem();
      return at ? at->objectName() : QString();
    };
    QTest::keyClick(&view.window(), Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("trashCancel"));
    QTest::keyClick(&view.window(), Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("trashConfirm"));
    // The third Tab shows the wrap: Cancel, then confirm, then Cancel again, with no stop on the
    // page behind.
    QTest::keyClick(&view.window(), Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("trashCancel"));
    QTest::keyClick(&view.window(), Qt::Key_Escape);
    ASSERT_TRUE(view.runUntil([&] { return !view.get(QStringLiteral("trashConfirmation"), "visible").toBool(); }));
    EXPECT_EQ(view.get("depth").toInt(), 1) << "Escape left the page";
    // Escape closed the question and nothing more: the page is still open and the folder is still
    // on disk.
    EXPECT_TRUE(fs::exists(saved.url));
    // Asked a second time, now to be confirmed. The question must carry the name as last saved,
    // not the one the style was made with.
    view.click(view.centre(QStringLiteral("moveToTrash")));
    ASSERT_TRUE(view.runUntil([&] { return view.get(QStringLiteral("trashConfirmation"), "visible").toBool(); }));
    EXPECT_EQ(view.get(QStringLiteral("trashQuestion"), "text").toString(),
              QStringLiteral("Move “Desk Talk Fast” to the Trash?"));
    view.click(view.centre(QStringLiteral("trashConfirm")));
    // Nobody presses back here: confirming has to pop the page by itself.
    ASSERT_TRUE(view.runUntil([&] { return view.get("depth").toInt() == 0; }));
  }
  // Checked after the view is destroyed, so a late save made by the closing page would show up as
  // a folder come back.
  EXPECT_FALSE(fs::exists(saved.url)) << "leaving didn't write it back";
  // The desktop trash layout: the item itself goes under files, and a record with the same name
  // and .trashinfo under info. The name read from the trashed copy shows that the renamed style
  // was moved, not an older state of it.
  const fs::path trashed = folder / "data" / "Trash" / "files" / saved.id;
  EXPECT_EQ(nameIn(trashed), "Desk Talk Fast");
  EXPECT_TRUE(fs::exists(folder / "data" / "Trash" / "info" / (saved.id + ".trashinfo")));
  EXPECT_TRUE(StyleLibrary::list(styles).empty());
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

// The Settings window closing pops a style's page, as going back does: what
// was typed just then is written at once, not lost to a window only hidden.
TEST(StylesSettingsView, ClosingTheWindowPopsTheStylesPageAndWritesIt) {
  registerApplicationViews();
  TestFolder folder;
  const fs::path styles = folder / "Styles";
  LibraryFolders::setStylesFolderOverride(styles);
  StyleDraft draft = StyleDraft::makeNew();
  draft.name = "Desk Talk";
  const Style saved = draft.save(styles);
  {
    KitView view(QString::fromUtf8(settingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    QQuickItem* field = openedNameField(view);
    ASSERT_TRUE(field) << "the style's page or its name field never came";
    for (char c : std::string(" Late")) QTest::keyClick(&view.window(), c);
    // Hidden straight after the last key, with no wait for the pause that normally brings the
    // save. The file is then read once and not polled, so the write has to come from the closing.
    view.window().hide();
    view.run();
    EXPECT_EQ(view.get("depth").toInt(), 0) << "the page outlived its window";
    EXPECT_EQ(nameIn(saved.url), "Desk Talk Late") << "the last words typed weren't written";
  }
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

// The sentence's field grows down with its words from one line to four.
TEST(StylesSettingsView, TheSentenceGrowsFromOneLineToFour) {
  registerApplicationViews();
  TestFolder folder;
  ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  const fs::path styles = folder / "Styles";
  LibraryFolders::setStylesFolderOverride(styles);
  StyleDraft draft = StyleDraft::makeNew();
  draft.name = "Desk Talk";
  draft.save(styles);
  {
    KitView view(QString::fromUtf8(settingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    ASSERT_TRUE(view.runUntil([&] { return labelOfRow(view) == QStringLiteral("Desk Talk"); }));
    view.click(view.centre(QStringLiteral("styleRow")));
    ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("summaryField")) != nullptr; }));
    auto* field = qobject_cast<QQuickItem*>(view.object(QStringLiteral("summaryField")));
    ASSERT_TRUE(field);
    // The line height is taken from the field's own font, so the expected sizes hold whichever
    // font the machine supplies.
    const double line = QFontMetricsF(field->property("font").value<QFont>()).height();
    // Fills the field with so many words, lets the layout settle and returns the height of the
    // field's parent, the box that grows round the text.
    const auto boxFor = [&](int words) {
      QStringList many;
      for (int i = 0; i < words; ++i) many << QStringLiteral("punch-ins");
      field->setProperty("text", many.join(' '));
      view.run();
      return field->parentItem()->height();
    };
    // One line plus 12, but at least 28: a line height of 15 gives 27 and so 28, while 17 gives
    // 29.
    EXPECT_NEAR(boxFor(1), std::max(28.0, line + 12), 1.01);
    const double two = boxFor(8);
    // More than half a line taller than the one-line box. With a line height of 17 that asks for
    // over 37.5, and two lines would make 46.
    EXPECT_GT(two, std::max(28.0, line + 12) + line / 2) << "two lines kept the field at one";
    // Far more words than four lines hold, so this tests the upper stop: with a line height of 17
    // the box ends at 80, however much text follows.
    EXPECT_NEAR(boxFor(200), line * 4 + 12, 1.01) << "the field holds more or less than four lines";
  }
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

// A save that fails says why, 8 points under the editor.
TEST(StylesSettingsView, AFailedSaveSaysWhyEightPointsUnderTheEditor) {
  registerApplicationViews();
  TestFolder folder;
  const fs::path styles = folder / "Styles";
  LibraryFolders::setStylesFolderOverride(styles);
  StyleDraft draft = StyleDraft::makeNew();
  draft.name = "Desk Talk";
  const Style saved = draft.save(styles);
  {
    KitView view(QString::fromUtf8(settingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    QQuickItem* field = openedNameField(view);
    ASSERT_TRUE(field) << "the style's page or its name field never came";
    // The style's folder goes from under the page: its next save fails.
    fs::remove_all(saved.url);
    // One letter changes the draft and so brings on the save that must fail.
    QTest::keyClick(&view.window(), 'X');
    auto* error = qobject_cast<QQuickItem*>(view.object(QStringLiteral("styleError")));
    ASSERT_TRUE(error);
    ASSERT_TRUE(view.runUntil([&] { return error->isVisible(); })) << "the failed save said nothing";
    QQuickItem* editor = nullptr;
    // Climbs from the field to the editor round it. The loop runs on to the top, so the outermost
    // match would be the one kept.
    for (QQuickItem* at = field; at; at = at->parentItem())
      if (at->objectName() == QStringLiteral("styleEditor")) editor = at;
    ASSERT_TRUE(editor);
    (void)view.window().grabWindow();  // laid out as drawn
    // Both edges are taken in scene coordinates, since the editor and the error needn't share a
    // parent.
    const double editorBottom = editor->mapToScene(QPointF(0, editor->height())).y();
    const double firstBaseline = error->mapToScene(QPointF(0, error->baselineOffset())).y();
    const QFontMetricsF metrics(error->property("font").value<QFont>());
    // The baseline less the ascent is the top of the first line of words, so the gap is measured
    // to the text and not to the item's edge. A baseline at 312, an ascent of 14 and an editor
    // ending at 290 give 8.
    EXPECT_NEAR(firstBaseline - metrics.ascent() - editorBottom, 8, 0.5);
  }
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

// A sheet's failed "Make Style" says why in its foot, left of the flexible
// space, 8 either side of it: the buttons stay at the foot's end.
TEST(StyleEditSheetView, AFailedMakeSaysWhyAndTheButtonsKeepTheFootsEnd) {
  registerApplicationViews();
  TestFolder folder;
  // A styles folder under a file can't be made: "Make Style" fails.
  std::ofstream(folder / "taken") << "a file";
  LibraryFolders::setStylesFolderOverride(folder / "taken" / "Styles");
  {
    KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem { StyleEditSheet {} }"), QSize(640, 700),
                 QStringLiteral("rooms/styles"));
    ASSERT_TRUE(view.root());
    auto* sheet = qobject_cast<QQuickItem*>(view.object(QStringLiteral("styleEditSheet")));
    ASSERT_TRUE(sheet);
    auto* model = sheet->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    // The name is set on the model, not typed, so the button is pressed on a named style and the
    // folder is what makes it fail.
    model->setProperty("name", QStringLiteral("Desk Talk"));
    view.click(view.centre(QStringLiteral("makeStyle")));
    auto* error = qobject_cast<QQuickItem*>(view.object(QStringLiteral("styleError")));
    ASSERT_TRUE(error);
    ASSERT_TRUE(view.runUntil([&] { return error->isVisible(); })) << "the failed make said nothing";
    (void)view.window().grabWindow();  // laid out as drawn
    auto* cancel = qobject_cast<QQuickItem*>(view.object(QStringLiteral("cancel")));
    auto* make = qobject_cast<QQuickItem*>(view.object(QStringLiteral("makeStyle")));
    ASSERT_TRUE(cancel && make);
    // Left edges are mapped into the sheet, so items with different parents can be compared.
    const auto left = [&](QQuickItem* item) { return item->mapToItem(sheet, QPointF(0, 0)).x(); };
    // The last button ends 22 short of the sheet's edge: on a sheet 500 wide, at 478. The shown
    // error must not push it from there.
    EXPECT_NEAR(left(make) + make->width(), sheet->width() - 22, 0.5) << "the buttons moved off the foot's end";
    // The item's right padding is taken off, so this is where the room for the words ends.
    const double errorEnd = left(error) + error->width() - error->property("rightPadding").toDouble();
    // The 16 is the 8 on either side of the flexible space when that space has shrunk to nothing.
    // It may be wider, hence an upper bound: with Cancel at 400, the words end at 384 or before.
    EXPECT_LE(errorEnd, left(cancel) - 16 + 0.5) << "the sentence runs into the space before Cancel";
    EXPECT_TRUE(fs::exists(folder / "taken")) << "the failed make touched the file in its way";
  }
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

// Ctrl+Return makes the style from whichever field holds the keys, with a
// Shortcut of the window under the sheet on the same keys, as the brief
// sheet's is, and nothing typed into the field.
TEST(StyleEditSheetView, CtrlReturnMakesTheStyleFromEveryFieldOverARivalShortcut) {
  registerApplicationViews();
  // Each field gets its own folder and view, so the one style listed at the end of a round can't
  // be left over from an earlier one.
  for (const char* fieldName : {"nameField", "summaryField", "pendingField"}) {
    SCOPED_TRACE(fieldName);
    TestFolder folder;
    const fs::path styles = folder / "Styles";
    LibraryFolders::setStylesFolderOverride(styles);
    {
      // The root counts both outcomes: rival goes up if the window's Shortcut takes the keys,
      // closed when the sheet asks to close.
      KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem { id: root; property int rival: 0\n"
                                  "property int closed: 0\n"
                                  "Shortcut { sequences: [\"Ctrl+Return\"]; onActivated: root.rival += 1 }\n"
                                  "StyleEditSheet { onClose: root.closed += 1 } }"),
                   QSize(640, 700), QStringLiteral("rooms/styles"));
      ASSERT_TRUE(view.root());
      auto* sheet = qobject_cast<QQuickItem*>(view.object(QStringLiteral("styleEditSheet")));
      auto* field = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(fieldName)));
      ASSERT_TRUE(sheet && field);
      sheet->property("model").value<QObject*>()->setProperty("name", QStringLiteral("Desk Talk"));
      field->forceActiveFocus();
      ASSERT_TRUE(view.runUntil([&] { return field->hasActiveFocus(); }));
      // Read after the name was set on the model, since the name field may show that name. What is
      // compared later is then the effect of the keys alone.
      const QString before = field->property("text").toString();
      QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
      EXPECT_TRUE(view.runUntil([&] { return view.root()->property("closed").toInt() == 1; })) << "the sheet stayed";
      EXPECT_EQ(field->property("text").toString(), before) << "the keys typed into the field";
      // Zero means the sheet took the keys before the window's Shortcut could act on them.
      EXPECT_EQ(view.root()->property("rival").toInt(), 0);
      std::vector<Style> listed;
      // Listing may throw, for instance over a folder that was not made, and that should be
      // reported here as this round's failure.
      ASSERT_NO_THROW(listed = StyleLibrary::list(styles));
      // Exactly one: none means the keys made nothing, two that they were handled twice.
      ASSERT_EQ(listed.size(), 1u) << "no style was made";
      EXPECT_EQ(listed[0].name, "Desk Talk");
    }
    LibraryFolders::setStylesFolderOverride(std::nullopt);
  }
  // With the keys on Cancel, Ctrl+Return still makes the style, not cancels.
  TestFolder folder;
  const fs::path styles = folder / "Styles";
  LibraryFolders::setStylesFolderOverride(styles);
  {
    KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem { id: root; property int closed: 0\n"
                                "StyleEditSheet { onClose: root.closed += 1 } }"),
                 QSize(640, 700), QStringLiteral("rooms/styles"));
    ASSERT_TRUE(view.root());
    auto* sheet = qobject_cast<QQuickItem*>(view.object(QStringLiteral("styleEditSheet")));
    auto* cancel = qobject_cast<QQuickItem*>(view.object(QStringLiteral("cancel")));
    ASSERT_TRUE(sheet && cancel);
    sheet->property("model").value<QObject*>()->setProperty("name", QStringLiteral("Desk Talk"));
    cancel->forceActiveFocus();
    ASSERT_TRUE(view.runUntil([&] { return cancel->hasActiveFocus(); }));
    QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
    // Closing alone doesn't tell making from cancelling, as closed is counted the same way for
    // both. The listing below decides it.
    EXPECT_TRUE(view.runUntil([&] { return view.root()->property("closed").toInt() == 1; }));
    std::vector<Style> listed;
    ASSERT_NO_THROW(listed = StyleLibrary::list(styles));
    EXPECT_EQ(listed.size(), 1u) << "Ctrl+Return on Cancel made no style";
  }
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

// A style of many rules, several groups of them: Tab walks every rule's
// words and trash in reading order, then the adding row and the foot, and
// back round to the name; Shift+Tab walks the same way back. Each stop lies
// in sight in the sheet's body, and a trash that holds the keys shows.
TEST(StyleEditSheetView, TabAndShiftTabWalkEveryRuleInReadingOrderAndInSight) {
  registerApplicationViews();
  TestFolder folder;
  LibraryFolders::setStylesFolderOverride(folder / "Styles");
  {
    KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem { StyleEditSheet {} }"), QSize(640, 700),
                 QStringLiteral("rooms/styles"));
    ASSERT_TRUE(view.root());
    auto* sheet = qobject_cast<QQuickItem*>(view.object(QStringLiteral("styleEditSheet")));
    ASSERT_TRUE(sheet);
    auto* model = sheet->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    // Added out of area order: the walk follows the groups, not the adding.
    const char* areas[] = {"avoid", "general", "pace", "general"};
    // Sixteen rules over four slots, with "general" in two of them: 4 go to avoid, 8 to general
    // and 4 to pace.
    for (int n = 0; n < 16; ++n) {
      model->setProperty("pendingArea", QString::fromLatin1(areas[n % 4]));
      model->setProperty("pending", QStringLiteral("Rule %1 keeps the cut moving.").arg(n + 1));
      // addPending is called by name through the meta object, so the model's C++ type isn't
      // needed. It works on the area and text set just before, so those two come first.
      QMetaObject::invokeMethod(model, "addPending");
    }
    view.run();
    (void)view.window().grabWindow();  // laid out as drawn

    // name, sentence, then each rule's words and trash by group, the adding row, Cancel.
    std::vector<std::pair<QString, QString>> order = {{QStringLiteral("nameField"), QString()},
                                                      {QStringLiteral("summaryField"), QString()}};
    // The expected order is read from the model's groups, so the test ties the walk to the order
    // of groups and rules there, not to a fixed list of areas.
    for (const QVariant& group : model->property("groups").toList())
      for (const QVariant& rule : group.toMap().value(QStringLiteral("rules")).toList()) {
        const QString id = rule.toMap().value(QStringLiteral("id")).toString();
        order.emplace_back(QStringLiteral("ruleText"), id);
        order.emplace_back(QStringLiteral("removeRule"), id);
      }
    // Two stops before the rules, then 16 rules with two stops each. This also shows that every
    // rule was taken up. The three stops added next bring the round to 37.
    ASSERT_EQ(order.size(), 2u + 32u);
    for (const char* name : {"pendingArea", "pendingField", "cancel"})
      order.emplace_back(QString::fromLatin1(name), QString());

    auto* scroller = qobject_cast<QQuickItem*>(view.object(QStringLiteral("sheetScroller")));
    ASSERT_TRUE(scroller);
    // The rules must overflow the body by far, or the in-sight checks would pass without any
    // scrolling.
    ASSERT_GT(scroller->property("contentHeight").toDouble(), scroller->height() * 2) << "the rules fit unscrolled";
    // Names the stop that holds the keys. The rule rows share their object names, so the rule's id
    // is fetched from the row found by climbing up; outside a row the id stays empty.
    const auto at = [&]() -> std::pair<QString, QString> {
      QQuickItem* focus = view.window().activeFocusItem();
      if (!focus) return {};
      for (QQuickItem* up = focus->parentItem(); up; up = up->parentItem())
        if (up->objectName() == QStringLiteral("ruleRow"))
          return {focus->objectName(), up->property("rule").toMap().value(QStringLiteral("id")).toString()};
      return {focus->objectName(), QString()};
    };
    // An ASSERT inside this lambda leaves the lambda alone, so the walk goes on to the next stop,
    // and the trace tells which stop failed.
    const auto check = [&](size_t n) {
      SCOPED_TRACE(::testing::Message() << "stop " << n << " " << order[n].first.toStdString() << " "
                                        << order[n].second.toStdString());
      EXPECT_EQ(at(), order[n]);
      QQuickItem* focus = view.window().activeFocusItem();
      ASSERT_TRUE(focus);
      // The stop's box as seen from the scroller, where 0 is the top of the visible body and the
      // scroller's height its foot. Cancel is left out below, as it sits in the sheet's foot and
      // not in the scrolled body.
      const QRectF box = focus->mapRectToItem(scroller, QRectF(0, 0, focus->width(), focus->height()));
      if (order[n].first != QStringLiteral("cancel")) {
        EXPECT_GE(box.top(), -0.5) << "above the body's top";
        EXPECT_LE(box.bottom(), scroller->height() + 0.5) << "below the body's foot";
      }
      if (order[n].first == QStringLiteral("removeRule")) {
        EXPECT_EQ(focus->opacity(), 1.0) << "an unseen trash holds the keys";
      }
    };

    auto* name = qobject_cast<QQuickItem*>(view.object(QStringLiteral("nameField")));
    ASSERT_TRUE(name);
    // The name is stop 0. It has to hold the keys before the first Tab, or all later stops would
    // be counted from the wrong place.
    name->forceActiveFocus();
    ASSERT_TRUE(view.runUntil([&] { return name->hasActiveFocus(); }));
    // The first Tab leads to stop 1. The last has n at 37, and 37 % 37 is 0, so it must land on
    // the name again.
    for (size_t n = 1; n <= order.size(); ++n) {
      QTest::keyClick(&view.window(), Qt::Key_Tab);
      view.run();
      check(n % order.size());
    }
    // Starts from the name once more, so the first step back wraps to stop 36, Cancel, and the
    // last reaches 0. The test comes before the decrement, so the unsigned n is never used below
    // zero.
    for (size_t n = order.size(); n-- > 0;) {
      // Qt reports Shift+Tab as its own key, Key_Backtab with Shift held, so that is what is sent.
      QTest::keyClick(&view.window(), Qt::Key_Backtab, Qt::ShiftModifier);
      view.run();
      check(n);
    }
  }
  LibraryFolders::setStylesFolderOverride(std::nullopt);
}

}  // namespace
}  // namespace korvessan::testing
