// The window's panel view over real panels: each panel asked opens as its
// own kind, one after another, whatever order the view's properties follow
// the panels' one change signal in.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/shell/DesktopPanels.hpp"
#include "app/shell/DesktopPlatform.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Setting panels is what builds the view: the Loader stays empty while the property is null, so a
// test must set it before it opens a panel.
const QString scene = QStringLiteral(R"(
import QtQuick
Item {
    id: root
    property var panels: null
    // Made once the scene stands in its window: a dialog finds the window it
    // opens in when it is made.
    Loader {
        anchors.fill: parent
        active: root.panels !== null
        sourceComponent: Component { DesktopPanelsView { panels: root.panels } }
    }
}
)");

// The filters the footage and script panels show, as the panel's list and
// field read them: each kind once, in lower case, and cut with an ellipsis
// when narrower than the whole.
TEST(DesktopPanels, AFilterReadsEachKindOnceInLowerCaseAndFitsOrEndsInAnEllipsis) {
  // One font both cuts the text and measures it here; with two fonts the width checks would
  // compare unlike measures.
  const QFont font = QGuiApplication::font();
  const QFontMetricsF metrics(font);
  const QString footage = QString::fromStdString(DesktopPlatform::footageFilters().front());
  const QString scripts = QString::fromStdString(FilmPrep::scriptTypes().front());
  struct Case {
    const char* what;
    QString filter;
    // Zero sets no limit: the footage case with 0 expects its whole list back.
    double width;
    QString whole;  // when the width holds it all
    QString starts;
  };
  // Builds the expected text from the kind lists themselves, video first, then sound, then still.
  // Names are lowered before the lookup, so an extension listed as both mov and MOV adds .mov
  // once, where it first stands.
  const QString allFootage = [] {
    QStringList kinds;
    for (const auto* kind : {&FootageFiles::video(), &FootageFiles::sound(), &FootageFiles::still()})
      for (const std::string& ext : *kind)
        if (!kinds.contains("." + QString::fromStdString(ext).toLower()))
          kinds << "." + QString::fromStdString(ext).toLower();
    return "Footage (" + kinds.join(", ") + ")";
  }();
  const QString allScripts = "Scripts and stories (.md, .markdown, .txt, .fountain, .fdx, .pdf)";
  // The script widths are measured from the whole text, so they hold for whatever font the
  // platform gives: one unit more than it needs must show it all, 20 less must cut it, though only
  // after .txt.
  const Case cases[] = {
      {"footage, room for all", footage, 0, allFootage, "Footage (.braw, "},
      {"footage in a narrow field", footage, 260, {}, "Footage (.braw, "},
      {"scripts, room for all", scripts, metrics.horizontalAdvance(allScripts) + 1, allScripts,
       "Scripts and stories (.md, "},
      {"scripts in a narrow field",
       scripts,
       metrics.horizontalAdvance(allScripts) - 20,
       {},
       "Scripts and stories (.md, .markdown, .txt, "},
      {"everything", "All files (*)", 0, "All files", "All files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString shown = DesktopPanels::readableFilter(c.filter, font, c.width);
    // An empty whole marks a case that must be cut. Its exact end depends on the font, so only the
    // closing ellipsis, the width and the start are checked.
    if (!c.whole.isEmpty()) {
      EXPECT_EQ(shown.toStdString(), c.whole.toStdString());
    } else {
      EXPECT_TRUE(shown.endsWith(QStringLiteral("…)"))) << shown.toStdString();
      EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << shown.toStdString();
    }
    EXPECT_TRUE(shown.startsWith(c.starts)) << shown.toStdString();
    // Lowers the shown text and puts its own first letter back: "Footage (.braw" becomes "footage
    // (.braw", then "Footage (.braw" again. A capital anywhere else leaves the two unequal.
    EXPECT_EQ(shown, shown.toLower().replace(0, 1, shown.left(1))) << "lower case but the label's first letter";
    const qsizetype open = shown.indexOf(u'(');
    // "All files" has no bracket and so no kinds to count.
    if (open < 0) continue;
    // Takes the list out of its brackets, cut or whole. A cut "(.md, .txt, …)" leaves ".md, .txt,
    // ", which splits into .md, .txt and an empty piece; the empty piece is dropped before repeats
    // are counted.
    QStringList kinds = shown.mid(open + 1).remove(QStringLiteral("…)")).remove(u')').split(QStringLiteral(", "));
    kinds.removeAll(QString());
    EXPECT_EQ(kinds.removeDuplicates(), 0) << shown.toStdString();
  }
}

// The footage panel's own filter field reads the footage kinds once each,
// in lower case, within its width.
TEST(DesktopPanelsView, TheFootagePanelsFilterFieldReadsEachKindOnceAndFits) {
  AppPlaces places;
  registerApplicationViews();
  // Declared before the view and so destroyed after it: the scene holds these panels by plain
  // pointer.
  DesktopPanels panels;
  KitView view(scene, QSize(900, 640), QStringLiteral("shell"));
  view.set("panels", QVariant::fromValue<QObject*>(&panels));
  PanelRequest request(PanelRequest::Mode::openFiles, "Bring footage", "Bring");
  request.nameFilters = DesktopPlatform::footageFilters();
  panels.open(request, {});
  // Qt's panel names its filter field nowhere: it is the combo box there.
  auto combo = [&]() -> QQuickItem* {
    std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
      if (item->isVisible() && item->metaObject()->indexOfProperty("displayText") >= 0 &&
          item->metaObject()->indexOfMethod("textAt(int)") >= 0)
        return item;
      for (auto* child : item->childItems())
        if (auto* found = search(child)) return found;
      return nullptr;
    };
    return search(view.window().contentItem());
  };
  ASSERT_TRUE(view.runUntil([&] { return combo() != nullptr; })) << "no filter field";
  QQuickItem* field = combo();
  const QString shown = field->property("displayText").toString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Footage (.braw, "))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral(".BRAW"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(u')')) << shown.toStdString();
  auto* text = qobject_cast<QQuickItem*>(field->property("contentItem").value<QObject*>());
  ASSERT_TRUE(text);
  // The text has only the width between its paddings: an item 250 wide with 10 on both sides
  // leaves 230.
  const double room =
      text->width() - text->property("leftPadding").toDouble() - text->property("rightPadding").toDouble();
  EXPECT_LE(QFontMetricsF(field->property("font").value<QFont>()).horizontalAdvance(shown), room)
      << shown.toStdString();
  panels.cancel();
}

// The folder panel gone to by a typed path (Ctrl+L, the path, Return)
// brings the folder it stands in, whatever its list holds or lights.
TEST(DesktopPanelsView, TheFolderPanelBringsTheFolderATypedPathReached) {
  AppPlaces places;
  registerApplicationViews();
  DesktopPanels panels;
  KitView view(scene, QSize(900, 640), QStringLiteral("shell"));
  view.set("panels", QVariant::fromValue<QObject*>(&panels));
  const fs::path shoot = places.root / "Shoot";
  struct Case {
    const char* what;
    fs::path typed;
    const char* clickedRow;  // a row of the typed folder picked before Bring
    fs::path brought;
  };
  fs::create_directories(shoot / "Day 1" / "A");
  fs::create_directories(shoot / "Day 1" / "B");
  fs::create_directories(shoot / "Day 2");
  // Rows count from 0 in the order of their names: Day 1 holds A and B, so folderDialogDelegate1
  // is B. The first two cases pick no row and must bring the typed folder itself.
  const Case cases[] = {{"a folder holding folders", shoot / "Day 1", nullptr, shoot / "Day 1"},
                        {"a folder holding none", shoot / "Day 2", nullptr, shoot / "Day 2"},
                        {"a row picked there after", shoot / "Day 1", "folderDialogDelegate1", shoot / "Day 1" / "B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for every case, so front() below can't be an earlier case's answer. The callback holds
    // it by reference, which is why the case waits for the answer before it ends.
    std::vector<std::vector<fs::path>> answers;
    PanelRequest request(PanelRequest::Mode::openFolder, "Bring footage", "Bring");
    // Opens one level above the typed folders, so that reaching one takes a real change of folder.
    request.folder = shoot;
    panels.open(request, [&](std::vector<fs::path> picked) { answers.push_back(std::move(picked)); });
    ASSERT_TRUE(view.runUntil([&] { return view.get("desktopFolderDialog", "visible").toBool(); }));
    view.run();
    QTest::keyClick(&view.window(), Qt::Key_L, Qt::ControlModifier);
    // The path bar's field, shown by Ctrl+L.
    auto field = [&]() -> QQuickItem* {
      // The path bar is known by having both a textField and an upButton property; the search
      // returns the field it holds.
      std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
        if (item->metaObject()->indexOfProperty("textField") >= 0 &&
            item->metaObject()->indexOfProperty("upButton") >= 0)
          return qobject_cast<QQuickItem*>(item->property("textField").value<QObject*>());
        for (auto* child : item->childItems())
          if (auto* found = search(child)) return found;
        return nullptr;
      };
      QQuickItem* found = search(view.window().contentItem());
      // Being visible is not enough: the Return sent below goes to the item with the keyboard
      // focus, so the field counts only once it has it.
      return found && found->isVisible() && found->hasActiveFocus() ? found : nullptr;
    };
    ASSERT_TRUE(view.runUntil([&] { return field() != nullptr; })) << "Ctrl+L showed no path field";
    // The path is set whole rather than typed letter by letter; only the Return is a real key
    // press.
    field()->setProperty("text", QString::fromStdString(c.typed.string()));
    QTest::keyClick(&view.window(), Qt::Key_Return);
    const QUrl reached = QUrl::fromLocalFile(QString::fromStdString(c.typed.string()));
    ASSERT_TRUE(view.runUntil([&] { return view.get("desktopFolderDialog", "currentFolder").toUrl() == reached; }));
    // Its list loads and lights a row after the folder changes.
    view.runUntil([] { return false; }, {}, 500);
    // Reached, the path field goes back to the crumbs; Ctrl+L brings it again.
    {
      // The same search as above, but returning the bar itself, since both its crumbs and its
      // field are looked at here.
      std::function<QQuickItem*(QQuickItem*)> bar = [&](QQuickItem* item) -> QQuickItem* {
        if (item->metaObject()->indexOfProperty("textField") >= 0 &&
            item->metaObject()->indexOfProperty("upButton") >= 0)
          return item;
        for (auto* child : item->childItems())
          if (auto* found = bar(child)) return found;
        return nullptr;
      };
      QQuickItem* crumbs = bar(view.window().contentItem());
      ASSERT_TRUE(crumbs);
      auto part = [&](const char* name) { return qobject_cast<QQuickItem*>(crumbs->property(name).value<QObject*>()); };
      ASSERT_TRUE(part("textField") && part("contentItem"));
      // Field and crumbs take turns: one shows while the other hides, and Ctrl+L swaps them.
      EXPECT_FALSE(part("textField")->isVisible());
      EXPECT_TRUE(part("contentItem")->isVisible());
      QTest::keyClick(&view.window(), Qt::Key_L, Qt::ControlModifier);
      view.run();
      EXPECT_TRUE(part("textField")->isVisible());
      EXPECT_FALSE(part("contentItem")->isVisible());
    }
    if (c.clickedRow) {
      // Looked up afresh at every call, because the list makes its rows as it loads and may
      // replace them.
      auto row = [&]() -> QQuickItem* {
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
          if (item->objectName() == QLatin1String(c.clickedRow)) return item;
          for (auto* child : item->childItems())
            if (auto* found = search(child)) return found;
          return nullptr;
        };
        return search(view.window().contentItem());
      };
      ASSERT_TRUE(view.runUntil([&] { return row() != nullptr; })) << "no row " << c.clickedRow;
      // The row's middle is mapped from its own coordinates to the scene's, where the click is
      // given.
      view.click(row()->mapToScene(QPointF(row()->width() / 2, row()->height() / 2)));
    }
    // Calls the dialog's own accept in place of a press on its button, so the answer still comes
    // by way of the dialog.
    QMetaObject::invokeMethod(view.object("desktopFolderDialog"), "accept");
    ASSERT_TRUE(view.runUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers.front(), std::vector<fs::path>{c.brought});
  }
}

// Three requests are opened at once and answered one at a time; after an answer the next panel
// must show with its own dialog, title and file mode.
TEST(DesktopPanelsView, EachPanelWaitingItsTurnOpensAsItsOwnKind) {
  AppPlaces places;
  registerApplicationViews();
  DesktopPanels panels;
  KitView view(scene, QSize(900, 640), QStringLiteral("shell"));
  view.set("panels", QVariant::fromValue<QObject*>(&panels));
  // Setting the property above must already have attached the view, or the requests would have
  // nothing to show them.
  ASSERT_TRUE(panels.viewAttached());
  auto shown = [&](const char* name) { return view.get(QString::fromLatin1(name), "visible").toBool(); };

  const fs::path shoot = places.root / "Shoot";
  std::vector<std::vector<fs::path>> answers;
  // One callback serves all three requests, so answers fill in the order they are given and can be
  // matched to picks by index.
  auto keep = [&](std::vector<fs::path> picked) { answers.push_back(std::move(picked)); };
  // A files panel up, a folder panel and a single-file panel behind it.
  std::vector<PanelRequest> requests = {PanelRequest(PanelRequest::Mode::openFiles, "Bring footage", "Bring"),
                                        PanelRequest(PanelRequest::Mode::openFolder, "Bring footage", "Bring"),
                                        PanelRequest(PanelRequest::Mode::openFile, "Bring in a new draft")};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    // Folders 0, 1 and 2 keep the requests apart: the folder panel answers with the folder it
    // stands in, so the second answer must be Shoot/1.
    requests[i].folder = shoot / std::to_string(i);
    fs::create_directories(requests[i].folder);
    panels.open(requests[i], keep);
  }
  // The two files are never created; their paths go straight to finish, and only the folders have
  // to exist.
  const std::vector<fs::path> picks = {shoot / "0" / "a.mov", shoot / "1", shoot / "2" / "draft.fountain"};
  struct Step {
    const char* open;
    const char* closed;
    int fileMode;  // FileDialog.OpenFile 0, OpenFiles 1; -1 for the folder panel
    std::string title;
  };
  // Files and single-file panels share one dialog, so the third step must set its mode back from 1
  // to 0 after the first.
  const std::vector<Step> steps = {{"desktopFileDialog", "desktopFolderDialog", 1, "Bring footage"},
                                   {"desktopFolderDialog", "desktopFileDialog", -1, "Bring footage"},
                                   {"desktopFileDialog", "desktopFolderDialog", 0, "Bring in a new draft"}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(step.open + std::string(" ") + std::to_string(i));
    EXPECT_TRUE(view.runUntil([&] { return shown(step.open); }));
    EXPECT_FALSE(shown(step.closed));
    EXPECT_EQ(view.get(QString::fromLatin1(step.open), "title").toString().toStdString(), step.title);
    if (step.fileMode >= 0) {
      EXPECT_EQ(view.get("desktopFileDialog", "fileMode").toInt(), step.fileMode);
    }
    // The files panels answered from outside; the folder panel by its own
    // Bring, which brings the folder it stands in.
    if (step.fileMode >= 0) {
      panels.finish({QUrl::fromLocalFile(QString::fromStdString(picks[i].string()))});
    } else {
      QObject* dialog = view.object(QString::fromLatin1(step.open));
      ASSERT_TRUE(dialog);
      QMetaObject::invokeMethod(dialog, "accept");
    }
    view.run();
  }
  // With the last request answered nothing may open again: both dialogs hide and the panels report
  // none shown.
  EXPECT_TRUE(view.runUntil([&] { return !shown("desktopFileDialog") && !shown("desktopFolderDialog"); }));
  EXPECT_FALSE(panels.shown());
  ASSERT_EQ(answers.size(), 3u);
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], std::vector<fs::path>{picks[i]});
}

// Qt's own panel opened again stands where it stood last: each panel opens
// in its own folder, the second folder panel of a window as the first.
TEST(DesktopPanelsView, EveryPanelOpensInItsOwnFolderNotWhereTheLastOneStood) {
  AppPlaces places;
  registerApplicationViews();
  DesktopPanels panels;
  KitView view(scene, QSize(900, 640), QStringLiteral("shell"));
  view.set("panels", QVariant::fromValue<QObject*>(&panels));
  ASSERT_TRUE(panels.viewAttached());
  const fs::path films = places.root / "Films";
  struct Case {
    PanelRequest::Mode mode;
    const char* dialog;
    fs::path folder;
  };
  // Neighbouring cases reuse a dialog with another folder: Styles then Looks in the folder dialog,
  // Sounds then Scripts in the file dialog. One that kept its last place would fail the second of
  // a pair.
  const std::vector<Case> cases = {{PanelRequest::Mode::openFolder, "desktopFolderDialog", films / "Styles"},
                                   {PanelRequest::Mode::openFolder, "desktopFolderDialog", films / "Looks"},
                                   {PanelRequest::Mode::openFiles, "desktopFileDialog", films / "Sounds"},
                                   {PanelRequest::Mode::openFile, "desktopFileDialog", films / "Scripts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    fs::create_directories(c.folder);
    PanelRequest request(c.mode, "Choose");
    request.folder = c.folder;
    panels.open(request, {});
    // Filled in by the wait below, which looks the dialog up on each pass since it may not exist
    // at first.
    QObject* dialog = nullptr;
    EXPECT_TRUE(view.runUntil([&] {
      dialog = view.object(QString::fromLatin1(c.dialog));
      return dialog && dialog->property("visible").toBool();
    }));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("currentFolder").toUrl().toLocalFile().toStdString(), c.folder.string());
    panels.cancel();
    // The panel must be gone before the next case: that one may use the same dialog, and its wait
    // would be met at once by this panel still showing.
    EXPECT_TRUE(view.runUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
  }
}

}  // namespace
}  // namespace korvessan::testing
