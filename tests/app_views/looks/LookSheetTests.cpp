// The look sheet over the look scene's film: backslash held compares and an
// auto-repeated release is no let-go, a text field with focus keeps the key,
// a tile click selects, a still click makes it large and a second one not,
// Escape closes and Ctrl+Return keeps the look.
#include "app/kit/Gate.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/looks/LookControls.hpp"
#include "app/rooms/looks/LookSheetView.hpp"
#include "app/rooms/looks/LooksFixtures.hpp"
#include "app_views/KitViewHarness.hpp"
#include "media/render/RenderWorker.hpp"
#include "support/TestFolder.hpp"

#include <QAccessible>
#include <QColor>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace korvessan::testing::looksheettests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The Loader builds the sheet only once film is set, so a test makes the view first and hands it
// the film afterwards. The alias named item lets onDismiss reach the look sheet's own dismiss().
// The text field stands outside the Loader, as a place for the focus that isn't part of the sheet.
const char* sheetScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    id: root
    property var film: null
    property bool open: true
    Loader {
        active: root.open && root.film !== null
        sourceComponent: AttachedSheet {
            sheetWidth: 1120
            onDismiss: item.dismiss()
            property alias item: sheet
            LookSheet { id: sheet; film: root.film }
        }
    }
    TextInput { objectName: "field"; width: 100; height: 20; y: 880 }
}
)";

// One film with its look sheet open in a 1440 by 900 window, built afresh by each test that needs
// it. The order of the members matters: each may use the ones above it, and they are destroyed
// from the last to the first.
struct Shown {
  TestFolder temp;
  // Members are set up before the constructor's body runs, so the variable is in place when the
  // film is made. Declared after temp, it also goes before the folder it names.
  ScopedEnv tmpdir{"TMPDIR", temp.path().string()};
  // The film is given this manager's address, so the manager has to be declared above it to
  // outlive it.
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  std::unique_ptr<KitView> view;
  Shown() {
    registerApplicationViews();
    Looks::registerTypes();
    // Named before the film and the sheet exist, so that drawing they ask for finds its program.
    // The comparison test needs pictures that were really rendered.
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    film = LooksFixtures::lookSheet();
    film->setUndoManager(&undo);
    view = std::make_unique<KitView>(QString::fromUtf8(sheetScene), QSize(1440, 900), QStringLiteral("rooms/looks"));
    // This turns the Loader on. The scene gets a bare pointer, and the film stays owned by this
    // struct.
    view->set("film", QVariant::fromValue<QObject*>(film.get()));
    view->run();
  }
  // The view goes first, since its scene still points at the film. The film goes next, while the
  // undo manager it was given is still there.
  ~Shown() {
    view.reset();
    film.reset();
  }
  LooksModel& looks() { return film->looks(); }
  // Built by hand because QTest's key helpers have no way to mark an event as an auto-repeat.
  // sendEvent delivers it before returning and takes no ownership, so an event on the stack will
  // do.
  void backslash(QEvent::Type type, bool autoRepeat = false) {
    QKeyEvent event(type, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"), autoRepeat);
    QCoreApplication::sendEvent(&view->window(), &event);
    view->run();
  }
  // The middle of a named item in scene coordinates, as click() takes them. A missing item fails
  // the test but doesn't end it, because ASSERT can't be used in a function that returns a value;
  // the point is then (0, 0).
  QPointF centreOf(const QString& name) {
    auto* item = qobject_cast<QQuickItem*>(view->object(name));
    EXPECT_NE(item, nullptr) << name.toStdString();
    if (!item) return {};
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  }
};

TEST(LookSheetKeys, BackslashHeldComparesAndARepeatedReleaseIsNoLetGo) {
  Shown shown;
  auto* sheet = shown.view->object(QStringLiteral("lookSheet"));
  ASSERT_NE(sheet, nullptr);
  // The window passes a key to the item with focus, so the sheet must have it for the backslash to
  // arrive there.
  qobject_cast<QQuickItem*>(sheet)->forceActiveFocus();
  shown.backslash(QEvent::KeyPress);
  EXPECT_TRUE(shown.looks().comparing());
  // Held down, the keyboard repeats: release and press again, both repeats.
  shown.backslash(QEvent::KeyRelease, true);
  EXPECT_TRUE(shown.looks().comparing());
  shown.backslash(QEvent::KeyPress, true);
  EXPECT_TRUE(shown.looks().comparing());
  auto* picture = qobject_cast<LookPictureItem*>(shown.view->object(QStringLiteral("largePicture")));
  ASSERT_NE(picture, nullptr);
  // Checked before the keys are compared: null images share the key 0, so two empty pictures would
  // pass as equal.
  ASSERT_FALSE(shown.looks().rendered().plain.isNull()) << "the render worker drew nothing";
  // Equal cache keys mean the item shows the very image the model rendered, with no need to
  // compare pixels. It is the plain one while comparing and the one with the look after the
  // release.
  EXPECT_EQ(picture->image().cacheKey(), shown.looks().rendered().plain.cacheKey());
  shown.backslash(QEvent::KeyRelease);
  EXPECT_FALSE(shown.looks().comparing());
  EXPECT_EQ(picture->image().cacheKey(), shown.looks().rendered().picture.cacheKey());

  // A text field with focus types the backslash; its release still ends a comparison.
  qobject_cast<QQuickItem*>(shown.view->object(QStringLiteral("field")))->forceActiveFocus();
  // Begun on the model itself, since a press sent now would go to the field.
  shown.looks().setComparing(true);
  shown.backslash(QEvent::KeyRelease);
  qobject_cast<QQuickItem*>(sheet)->forceActiveFocus();
  shown.backslash(QEvent::KeyRelease);
  EXPECT_FALSE(shown.looks().comparing());
}

// Asks the view directly, with no key events. The first argument is whether the key goes down, the
// second whether a text field has focus, and the result whether the key was taken. A press is
// refused only when a field has focus.
TEST(LookSheetKeys, TheFocusedFieldKeepsTheKey) {
  Shown shown;
  LookSheetView view;
  view.setFilmObject(shown.film.get());
  EXPECT_FALSE(view.compareKey(true, true));
  EXPECT_FALSE(shown.looks().comparing());
  EXPECT_TRUE(view.compareKey(true, false));
  EXPECT_TRUE(shown.looks().comparing());
  EXPECT_TRUE(view.compareKey(false, true));  // the up phase always lets go
  EXPECT_FALSE(shown.looks().comparing());
}

TEST(LookSheetClicks, ATileSelectsAndAStillTogglesLarge) {
  Shown shown;
  shown.view->click(shown.centreOf(QStringLiteral("tile-Print film")));
  EXPECT_EQ(shown.looks().draft().name, "Print film");
  // A look is selected by its path, and Print film is the third entry of this film's list.
  EXPECT_EQ(shown.looks().selectedID(), shown.looks().allEntries().at(2).path);
  EXPECT_DOUBLE_EQ(shown.looks().draft().filters.at("grain"), 0.4);  // the filters stay

  // Two stills are needed to tell moving from toggling: the first click makes one large, a click
  // on the other moves the large view there, and only a click on the still already large clears
  // it.
  const std::string first = shown.looks().stills().at(0).id;
  const std::string second = shown.looks().stills().at(1).id;
  shown.view->click(shown.centreOf(QString::fromStdString("still-" + first)));
  EXPECT_EQ(shown.looks().largeStill(), first);
  EXPECT_EQ(shown.looks().plainKey(), first);  // drawn at once in a preview
  shown.view->click(shown.centreOf(QString::fromStdString("still-" + second)));
  EXPECT_EQ(shown.looks().largeStill(), second);
  shown.view->click(shown.centreOf(QString::fromStdString("still-" + second)));
  EXPECT_EQ(shown.looks().largeStill(), std::nullopt);
  // The plain key follows the large still, so it is empty again once none is large.
  EXPECT_EQ(shown.looks().plainKey(), "");
}

TEST(LookSheetClicks, CtrlReturnKeepsTheLookAndEscapeCloses) {
  {
    // Each half gets its own film, because the first one ends with the sheet closed and a look
    // kept.
    Shown shown;
    QTest::keyClick(&shown.view->window(), Qt::Key_Return, Qt::ControlModifier);
    shown.view->run();
    // An ASSERT, since the next line reads through the optional.
    ASSERT_TRUE(shown.looks().look().film);
    EXPECT_EQ(shown.looks().look().film->name, "Window light");
    EXPECT_EQ(shown.film->sheet(), std::nullopt);
    EXPECT_EQ(shown.undo.undoName(), "Change Look");
  }
  {
    Shown shown;
    QTest::keyClick(&shown.view->window(), Qt::Key_Return);  // without Ctrl: nothing
    shown.view->run();
    EXPECT_EQ(shown.film->sheet(), ActiveSheet::look);
    QTest::keyClick(&shown.view->window(), Qt::Key_Escape);
    shown.view->run();
    EXPECT_EQ(shown.film->sheet(), std::nullopt);
    // Escape throws the draft away: the film has no look of its own, as before the sheet opened.
    EXPECT_EQ(shown.looks().look().film, std::nullopt);
  }
}

// Tab walks from a lit filter's slider, which keeps the keyboard while the
// arrows step it, to its options, where Left and Right choose the
// neighbouring one, then on to the next filter's switch.
TEST(LookSheetKeys, TabReachesAFiltersOptionsAndTheArrowsChooseOne) {
  Shown shown;
  ASSERT_TRUE(shown.looks().isOn(LookFilter::grain));
  auto* row = qobject_cast<QQuickItem*>(shown.view->object(QStringLiteral("filter-grain")));
  auto* options = qobject_cast<QQuickItem*>(shown.view->object(QStringLiteral("options-grain")));
  ASSERT_TRUE(row && options);
  QQuickItem* slider = nullptr;
  // The slider is found by its label and tab stop among the row's direct children, so wrapping it
  // in another item would make this search miss it.
  for (QQuickItem* part : row->childItems())
    if (part->inherits("QQuickItem") && part->property("label").toString() == QLatin1String("Grain") &&
        part->property("tabStop").toBool())
      slider = part;
  ASSERT_TRUE(slider);
  // An item gets the keyboard only through its window, so the window is asked to be active before
  // the focus is set.
  shown.view->window().requestActivate();
  slider->forceActiveFocus();
  // The slider keeps the keyboard while the arrows step the amount.
  shown.view->key(Qt::Key_Right);
  // Two steps of 0.05 take the grain from the film's 0.4 to 0.5. The check allows for rounding in
  // the sums.
  shown.view->key(Qt::Key_Right);
  EXPECT_NEAR(shown.looks().amount(LookFilter::grain), 0.5, 1e-9);
  ASSERT_TRUE(slider->hasActiveFocus()) << "stepping the grain let go of its slider";
  shown.view->key(Qt::Key_Tab);
  ASSERT_TRUE(options->hasActiveFocus()) << "Tab passed the grain's options by";
  EXPECT_EQ(shown.looks().option(LookFilter::grain), "fine");
  shown.view->key(Qt::Key_Right);
  EXPECT_EQ(shown.looks().option(LookFilter::grain), "medium");
  shown.view->key(Qt::Key_Left);
  // The first Left goes from medium back to fine. This one has no neighbour to go to and must stay
  // on fine, not wrap round to the last option.
  shown.view->key(Qt::Key_Left);
  EXPECT_EQ(shown.looks().option(LookFilter::grain), "fine");
  shown.view->key(Qt::Key_Tab);
  auto* weave = qobject_cast<QQuickItem*>(shown.view->object(QStringLiteral("filter-gateWeave")));
  ASSERT_TRUE(weave);
  QQuickItem* focused = shown.view->window().activeFocusItem();
  ASSERT_TRUE(focused);
  // The focus may rest on the next filter's row or on a direct child of it, such as its switch.
  EXPECT_TRUE(focused->parentItem() == weave || focused == weave) << "Tab left the options for somewhere else";
}

// Space on a tile picks its look and on a still makes it large, and each
// keeps the keyboard, so Tab goes on from where the director is.
TEST(LookSheetKeys, ATileOrAStillPickedWithSpaceKeepsTheKeyboard) {
  Shown shown;
  shown.view->window().requestActivate();
  auto* tile = qobject_cast<QQuickItem*>(shown.view->object(QStringLiteral("tile-Print film")));
  ASSERT_TRUE(tile);
  tile->forceActiveFocus();
  shown.view->key(Qt::Key_Space);
  EXPECT_EQ(shown.looks().draft().name, "Print film");
  QQuickItem* focused = shown.view->window().activeFocusItem();
  ASSERT_TRUE(focused);
  // The window is asked again and the answer compared by name, so a tile built anew by the pick
  // passes too, as long as it holds the keyboard.
  EXPECT_EQ(focused->objectName(), QStringLiteral("tile-Print film")) << "the tile let go of the keyboard";

  const std::string first = shown.looks().stills().at(0).id;
  auto* still = qobject_cast<QQuickItem*>(shown.view->object(QString::fromStdString("still-" + first)));
  ASSERT_TRUE(still);
  still->forceActiveFocus();
  shown.view->key(Qt::Key_Space);
  EXPECT_EQ(shown.looks().largeStill(), first);
  focused = shown.view->window().activeFocusItem();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->objectName(), QString::fromStdString("still-" + first)) << "the still let go of the keyboard";
}

// The stills share the 720-point row equally, 8 apart; one or two keep a
// fifth each, so the column stays within the sheet.
TEST(LookSheetParts, StillsShareTheRowEquallyFromThreeOn) {
  Shown shown;
  const auto current = *shown.looks().current();
  // A copy, because setFrames below replaces the model's own list while the loop still needs all
  // five.
  const std::vector<LooksModel::Still> all = shown.looks().stills();
  ASSERT_EQ(all.size(), 5u);
  for (size_t count = 1; count <= all.size(); ++count) {
    SCOPED_TRACE(count);
    shown.looks().setFrames(current, std::vector<LooksModel::Still>(all.begin(), all.begin() + long(count)));
    shown.view->run();
    const double shares = count <= 2 ? 5 : double(count);
    // The gaps come off the row before it is shared. Five stills leave 720 - 32 = 688, or 137.6
    // each, and one or two get that same width; three leave 704, or about 234.67 each.
    const double expected = (720 - 8 * (shares - 1)) / shares;
    for (size_t i = 0; i < count; ++i) {
      auto* still = qobject_cast<QQuickItem*>(shown.view->object(QString::fromStdString("still-" + all[i].id)));
      ASSERT_NE(still, nullptr) << all[i].id;
      EXPECT_NEAR(still->width(), expected, 0.01) << all[i].id;
    }
  }
}

// The editor's looks carry its gem on the picture's corner, casting a soft
// black shadow at half strength, radius 0.5; the None tile carries none.
TEST(LookSheetParts, AnEditorLooksGemCastsASoftShadowOnThePicture) {
  Shown shown;
  // Counted so that the test can't pass by finding no visible gem and checking nothing.
  int gems = 0;
  // A std::function, since a lambda can't call itself by name. An ASSERT inside leaves only the
  // current call, so the walk goes on through the rest of the tree.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
    if (at->objectName() == QLatin1String("tileGem") && at->isVisible()) {
      ++gems;
      QQuickItem* shadow = nullptr;
      std::function<void(QQuickItem*)> find = [&](QQuickItem* below) {
        if (below->objectName() == QLatin1String("gemShadow")) shadow = below;
        for (auto* child : below->childItems()) find(child);
      };
      find(at);
      ASSERT_TRUE(shadow);
      EXPECT_TRUE(shadow->isVisible());
      EXPECT_DOUBLE_EQ(shadow->property("blur").toDouble(), 0.5);
      EXPECT_EQ(shadow->property("color").value<QColor>(), QColor::fromRgbF(0, 0, 0, 0.5));
      EXPECT_DOUBLE_EQ(shadow->property("offsetY").toDouble(), 0);
    }
    for (auto* child : at->childItems()) walk(child);
  };
  walk(shown.view->root());
  EXPECT_GT(gems, 0) << "no look of the editor's shows its gem";
}

TEST(LookSheetParts, NamesWrapAndSlidersMeasure) {
  // Where a line breaks depends on the font's measures, so the cases all use this one with a width
  // of 104.
  const QFont small = Gate::uiFont(12, 400);
  EXPECT_EQ(LookSheetView::wrapped("Window light, warmer", 104, small),
            (std::vector<std::string>{"Window light,", "warmer"}));
  EXPECT_EQ(LookSheetView::wrapped("Muted", 104, small), std::vector<std::string>{"Muted"});
  // A word too long for the line is not split, and blank text comes back as it was, not as an
  // empty list.
  EXPECT_EQ(LookSheetView::wrapped("Supercalifragilisticexpialidocious", 104, small).size(), 1u);
  EXPECT_EQ(LookSheetView::wrapped("   ", 104, small), std::vector<std::string>{"   "});

  // The fill is the value, held to 0 to 1, times the width, and the knob starts 8 before its end:
  // 0.25 of 200 gives 50 and 42. NaN counts as 0. A width of 0 counts as 1, so 0.5 gives 0.5 and
  // -7.5.
  const struct {
    double value, width, fill, knob;
  } sliders[] = {{0.25, 200, 50, 42}, {1.5, 200, 200, 192}, {-1, 200, 0, -8}, {NAN, 200, 0, -8}, {0.5, 0, 0.5, -7.5}};
  for (const auto& s : sliders) {
    EXPECT_DOUBLE_EQ(LookSliderGeometry::fillWidth(s.value, s.width), s.fill) << s.value;
    EXPECT_DOUBLE_EQ(LookSliderGeometry::knobX(s.value, s.width), s.knob) << s.value;
  }
  EXPECT_DOUBLE_EQ(LookSliderGeometry::valueAt(150, 200), 0.75);
  EXPECT_DOUBLE_EQ(LookSliderGeometry::valueAt(-30, 200), 0);
  EXPECT_DOUBLE_EQ(LookSliderGeometry::valueAt(260, 200), 1);
  // Steps stop at the ends: 0.98 + 0.05 would be 1.03 and gives 1, 0.02 - 0.05 gives 0.
  EXPECT_DOUBLE_EQ(LookSliderGeometry::stepped(0.98, 0.05), 1);
  EXPECT_DOUBLE_EQ(LookSliderGeometry::stepped(0.02, -0.05), 0);
  EXPECT_NEAR(LookSliderGeometry::stepped(0.5, 0.05), 0.55, 1e-12);
  EXPECT_EQ(LookSliderGeometry::spoken(0.5), "50 percent");
  EXPECT_EQ(LookSliderGeometry::spoken(1.3), "130 percent");  // spoken as given
  // 12.5 is an exact half and rounds up to 13.
  EXPECT_EQ(lookPercent(0.125), "13%");
  EXPECT_EQ(lookPercent(0.8), "80%");
}

TEST(LookSheetParts, FilterRowsSpeakAndStepOnlyWhenOn) {
  Shown shown;
  LookSheetView view;
  view.setFilmObject(shown.film.get());
  // Reads the view's filters anew on each call, so a row shows what the lines before it changed.
  // An unknown key gives an empty map.
  auto row = [&](const QString& key) {
    for (const QVariant& v : view.filters())
      if (v.toMap().value("key").toString() == key) return v.toMap();
    return QVariantMap();
  };
  EXPECT_EQ(row("halation").value("spoken").toString(), "on, 30 percent");
  EXPECT_EQ(row("fade").value("spoken").toString(), "off");
  view.stepAmount("fade", 0.05);  // off: nothing
  EXPECT_FALSE(shown.looks().isOn(LookFilter::fade));
  view.setOn("letterbox", true);
  // A filter without a slider speaks its option in place of a percentage, and stepping it leaves
  // its amount at 1.
  EXPECT_EQ(row("letterbox").value("spoken").toString(), "on, 2.39");
  EXPECT_FALSE(row("letterbox").value("slider").toBool());
  view.stepAmount("letterbox", -0.05);
  EXPECT_DOUBLE_EQ(shown.looks().draft().filters.at("letterbox"), 1);
  view.setAmount("halation", 0.98);
  view.stepAmount("halation", 0.05);
  EXPECT_DOUBLE_EQ(shown.looks().draft().filters.at("halation"), 1);
  view.setAmount("halation", 0.03);
  view.stepAmount("halation", -0.05);
  // 0.03 - 0.05 falls below zero, yet the amount stops at 0.01, not at the 0 that the slider's own
  // stepping gives. Stepping down thus never takes a lit filter to nothing.
  EXPECT_DOUBLE_EQ(shown.looks().draft().filters.at("halation"), 0.01);
  EXPECT_EQ(row("grain").value("options").toList().size(), 3);
  EXPECT_EQ(row("grain").value("optionName").toString(), "Grain size");
}

// A filter's row is one element for a reader: named by the filter, its
// switch, words, slider and figure not told apart.
TEST(LookSheetParts, AFilterRowIsOneElementForAReader) {
  Shown shown;
  // One filter that is on and one that is off, since the row must be a single element in both
  // states.
  for (const char* key : {"filter-halation", "filter-fade"}) {
    SCOPED_TRACE(key);
    auto* row = qobject_cast<QQuickItem*>(shown.view->object(QString::fromUtf8(key)));
    ASSERT_TRUE(row);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->childCount(), 0);
  }
  // Not checked for null here: the loop above has already ended the test if this row has no
  // interface.
  QAccessibleInterface* halation =
      QAccessible::queryAccessibleInterface(shown.view->object(QStringLiteral("filter-halation")));
  EXPECT_EQ(halation->text(QAccessible::Name).toStdString(), "Halation");
}

}  // namespace

}  // namespace korvessan::testing::looksheettests
