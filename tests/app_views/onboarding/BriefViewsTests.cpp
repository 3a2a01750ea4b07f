// The brief step and the brief sheet on screen: what they show, the flags a
// refused "Continue" or save leaves, a save the store refuses keeping the
// sheet and what was typed, "Edit Brief" undone bringing the brief back, and
// "@" in the feeling and avoid fields offering the library, a pick stored as
// a mention and shown as a chip.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/models/UndoManager.hpp"
#include "app/pieces/Mentions.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Runs the brief step and the brief sheet against real films in a temporary folder, typing and
// clicking in the window and then comparing the screen, the draft, the film and the store. Typing
// changes a draft first, the session's for the step and briefCopy for the sheet; the film and the
// store change on a save that succeeds. This scene's Loader stays idle until film is set, so the
// tests set sheet before film to have the right view made at once. The fixture's helpers make the
// films and type the text.
const char* scene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property bool sheet: false
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: root.sheet ? sheetView : stepView
    }
    Component { id: stepView; OnboardingBriefStep { film: root.film } }
    Component { id: sheetView; Item { BriefSheet { width: 720; film: root.film } } }
}
)";

// Collects the text of the visible items in tree order. A hidden item ends the walk for all that
// is under it, and repeated texts are kept, so count() can tell how many flags are showing.
QStringList texts(QQuickItem* root) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (QVariant t = item->property("text"); t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
      out << t.toString();
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return out;
}

// Sends one key click per character. The text has to be Latin-1, since toLatin1 turns other
// characters into 0.
void typeText(QWindow& window, const QString& text) {
  for (QChar c : text) QTest::keyClick(&window, c.toLatin1());
}

// Holds what has to outlive a test's own objects: the films and views are locals of the test body,
// so they go before the temporary folder and the undo manager do. The undo manager takes part only
// where a test hands it to its film.
class BriefViews : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  UndoManager undo;

  // Creates a project on disk under the given name and stores a brief with a sentence and the
  // feeling "Quiet", which later tests add to and compare with. The avoid text, the must-keeps and
  // the references are left as a new Brief has them.
  fs::path makeFilm(const std::string& name) {
    fs::path folder = temp / (name + ".korvessan");
    auto store = ProjectStore::create(folder, name);
    Brief brief;
    brief.logline = "A ferry leaves at dawn.";
    brief.feeling = "Quiet";
    store->brief().saveBrief(brief, LibraryFolders::stylesFolder());
    return folder;
  }
  // Focuses the named item and lets the view run before and after typing. A failed ASSERT here
  // leaves this helper but not the test that called it.
  void typeInto(KitView& view, const QString& name, const QString& text) {
    auto* item = qobject_cast<QQuickItem*>(view.object(name));
    ASSERT_TRUE(item) << name.toStdString();
    item->forceActiveFocus();
    view.run();
    typeText(view.window(), text);
    view.run();
  }
};

TEST_F(BriefViews, TheStepShowsItsQuestionsAndFlagsWhatContinueFoundEmpty) {
  registerApplicationViews();
  FilmModel film(makeFilm("Untitled film"));
  OnboardingSession& session = OnboardingSession::of(film);
  Brief empty;
  // Replaces the sentence and feeling makeFilm stored, so that Continue finds them empty.
  session.setBrief(empty);
  KitView view(scene, QSize(1440, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("onboardingBriefStep"));
  const QStringList shown = texts(view.root());
  for (const char* want :
       {"Title", "Untitled film", "What is it, in one sentence?", "How should it feel?",
        "Tired, then proud. Quiet, not triumphant.", "Length", "Who's it for?", "Shape", "As shot", "Must keep",
        "References", "Drop a clip, a still or a link here.", "Avoid", "How the editor uses this",
        "Your brief is the first thing it reads, and the last thing it checks.",
        "Must-keeps are never cut, by anyone but you."}) {
    SCOPED_TRACE(want);
    EXPECT_TRUE(shown.contains(want)) << shown.join(" | ").toStdString();
  }
  EXPECT_FALSE(shown.contains("Black bars")) << "the step never offers the fill choice";
  EXPECT_FALSE(shown.contains("The editor needs this to start."));

  session.continueBrief();
  view.run();
  // Three flags at once show that Continue doesn't stop at the first empty answer. Typing a title
  // below takes one away without another Continue.
  EXPECT_EQ(texts(view.root()).count("The editor needs this to start."), 3);
  EXPECT_FALSE(
      texts(view.root()).contains("Talk the way you'd talk to an editor. Feelings are better than instructions."))
      << "the hint gives way to the flag";

  // The title has the keyboard on a new film; typing goes into the draft.
  typeInto(view, "titleField", "Harbour");
  // The draft holds exactly what was typed, so the "Untitled film" seen before was not text in the
  // field.
  EXPECT_EQ(session.title(), "Harbour");
  EXPECT_EQ(texts(view.root()).count("The editor needs this to start."), 2);
  auto* lengthInput = view.object("lengthMin")->findChild<QObject*>("input");
  ASSERT_TRUE(lengthInput);
  qobject_cast<QQuickItem*>(lengthInput)->forceActiveFocus();
  typeText(view.window(), "1:30");
  view.run();
  // 1:30 is 1 × 60 + 30 = 90 seconds.
  EXPECT_EQ(session.brief().lengthMin, std::optional<double>(90));
  // The field still holds the earlier text, so it now reads 1:30:1e308:1e308. Multiplying 1e308 by
  // 60 goes past the largest double, about 1.8e308, and the draft must hold no length rather than
  // infinity.
  typeText(view.window(), ":1e308:1e308");
  view.run();
  EXPECT_EQ(session.brief().lengthMin, std::nullopt) << "no infinite length reaches the brief";
}

TEST_F(BriefViews, ARefusedSaveKeepsTheSheetAndItsEditsAndEditBriefUndoes) {
  registerApplicationViews();
  const fs::path folder = makeFilm("Harbour");
  FilmModel film(folder);
  film.setUndoManager(&undo);
  // The sheet is marked open on the film as well, because a save that succeeds is recognised below
  // by this value being cleared.
  film.state().setSheet(ActiveSheet::brief);
  KitView view(scene, QSize(900, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("sheet", true);
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("briefSheet"));
  EXPECT_TRUE(texts(view.root()).contains("The editor reads this first and checks against it last."));
  EXPECT_EQ(view.get("briefCopy", "title").toString(), "Harbour");

  auto* feeling = view.object("feelingField")->findChild<QQuickItem*>("editor");
  ASSERT_TRUE(feeling);
  feeling->forceActiveFocus();
  // Moves the cursor behind the stored "Quiet", so the typed words are added to it.
  QTest::keyClick(&view.window(), Qt::Key_End, Qt::ControlModifier);
  typeText(view.window(), ", then proud.");
  view.run();
  EXPECT_EQ(view.get("briefCopy", "feeling").toString(), "Quiet, then proud.");
  // Written straight into the draft, so the typed feeling is good and the style alone makes the
  // store refuse the brief.
  view.object("briefCopy")->setProperty("style", "No such style");

  view.click(view.centre("saveBrief"));
  EXPECT_EQ(film.sheet(), ActiveSheet::brief) << "a brief the store refused keeps the sheet";
  ASSERT_TRUE(film.error());
  EXPECT_TRUE(film.error()->starts_with("There's no style")) << *film.error();
  EXPECT_EQ(feeling->property("text").toString(), "Quiet, then proud.");
  // The film keeps its stored feeling while the field shows the new one: the draft is separate
  // until a save succeeds. Nothing was saved, so there is nothing to undo either.
  EXPECT_EQ(film.brief().feeling, "Quiet");
  EXPECT_FALSE(undo.canUndo());

  view.object("briefCopy")->setProperty("style", "");
  // With the style cleared the same draft can be stored. This save goes by the keyboard, the
  // refused one by the button.
  QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(film.sheet(), std::nullopt);
  EXPECT_EQ(film.brief().feeling, "Quiet, then proud.");
  ASSERT_EQ(undo.undoName(), "Edit Brief");
  undo.undo();
  EXPECT_EQ(film.brief().feeling, "Quiet");
  // Opens the project anew, so the check reads what is on disk and not the film's copy.
  EXPECT_EQ(ProjectStore(folder).brief().brief().feeling, "Quiet");
}

// The sheet's buttons show their titles alone: Escape and Ctrl+Return are
// their keys, drawn on neither.
TEST_F(BriefViews, TheSheetsButtonsShowTheirTitlesAlone) {
  registerApplicationViews();
  const fs::path folder = makeFilm("Harbour");
  FilmModel film(folder);
  film.state().setSheet(ActiveSheet::brief);
  KitView view(scene, QSize(900, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("sheet", true);
  view.set("film", QVariant::fromValue<QObject*>(&film));
  for (const auto& [name, title] : {std::pair{"cancel", "Cancel"}, std::pair{"saveBrief", "Save brief"}}) {
    SCOPED_TRACE(name);
    auto* button = qobject_cast<QQuickItem*>(view.object(name));
    ASSERT_TRUE(button);
    QStringList words;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      // Takes drawn texts only, so a button's own text property doesn't count as a second title.
      if (item->inherits("QQuickText")) words << item->property("text").toString();
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(button);
    // Compares the whole list, so a key hint drawn beside the title would fail as an extra entry.
    EXPECT_EQ(words, QStringList{title});
  }
}

// A field below the fold that takes the keyboard scrolls into the sheet's view.
TEST_F(BriefViews, AFieldThatTakesTheKeyboardScrollsIntoView) {
  registerApplicationViews();
  FilmModel film(makeFilm("Harbour"));
  film.state().setSheet(ActiveSheet::brief);
  KitView view(scene, QSize(900, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("sheet", true);
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("avoidField"));
  auto* avoid = qobject_cast<QQuickItem*>(view.object("avoidField"));
  auto* input = avoid->findChild<QQuickItem*>("input");
  ASSERT_TRUE(input);
  // Climbs from the field to the Flickable that scrolls it, known by its class name.
  QQuickItem* flick = avoid->parentItem();
  while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
  ASSERT_TRUE(flick);
  (void)view.window().grabWindow();
  // The field's bottom has to start below the visible part, or the test would pass without any
  // scrolling. Positions mapped to the Flickable change as its content scrolls.
  ASSERT_GT(avoid->mapToItem(flick, QPointF(0, 0)).y() + avoid->height(), flick->height()) << "it starts in view";
  // Focus is given with the reason a Tab press would carry.
  input->forceActiveFocus(Qt::TabFocusReason);
  view.run();
  ASSERT_TRUE(input->hasActiveFocus());
  const double top = avoid->mapToItem(flick, QPointF(0, 0)).y();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + avoid->height(), flick->height());
}

// A new film's step made before its page has its height, as the film
// window makes it: it opens at its top, the form 40 below it, the title
// label in sight and the title holding the keyboard; a field that took the
// keyboard while the page had no height is shown once it has one.
TEST_F(BriefViews, TheStepMadeBeforeItHasItsHeightOpensAtItsTop) {
  registerApplicationViews();
  // The page's height is a property that starts at 0, so the step can be made first and given its
  // height afterwards.
  const char* growing = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property real pageHeight: 0
    Item {
        width: parent.width
        height: root.pageHeight
        Loader {
            anchors.fill: parent
            active: root.film !== null
            sourceComponent: OnboardingBriefStep { film: root.film }
        }
    }
}
)";
  FilmModel film(makeFilm("Untitled film"));
  // Each pass makes a new view on the same film: the first leaves the keyboard with the title, the
  // second moves it to the avoid field while the height is still 0.
  for (const bool deeper : {false, true}) {
    SCOPED_TRACE(deeper ? "the avoid field focused before the height" : "as made");
    KitView view(growing, QSize(1440, 820), "rooms/onboarding");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* form = qobject_cast<QQuickItem*>(view.object("briefForm"));
    auto* title = qobject_cast<QQuickItem*>(view.object("titleField"));
    auto* avoid = qobject_cast<QQuickItem*>(view.object("avoidField"));
    ASSERT_TRUE(form && title && avoid);
    QQuickItem* flick = form->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    ASSERT_TRUE(flick);
    EXPECT_TRUE(title->hasActiveFocus()) << "the empty title takes the keyboard";
    QQuickItem* avoidInput = avoid->findChild<QQuickItem*>("input");
    ASSERT_TRUE(avoidInput);
    if (deeper) avoidInput->forceActiveFocus(Qt::TabFocusReason);
    // The page may take its height in steps as its window is laid out:
    // a sliver too short for the title scrolls to it, and at each height
    // that holds it the step stands at its top again.
    for (const double height : {12.0, 60.0, 300.0, 820.0}) {
      view.set("pageHeight", height);
      (void)view.window().grabWindow();
      // The scroll position is checked from 300 on, and only while the title has the keyboard. At
      // 12 and 60 the step may stand scrolled.
      if (deeper || height < 300) continue;
      SCOPED_TRACE(height);
      EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), 0) << "the step opened scrolled";
    }
    if (!deeper) {
      EXPECT_DOUBLE_EQ(form->mapToItem(flick, QPointF(0, 0)).y(), 40);
      EXPECT_TRUE(title->hasActiveFocus());
      continue;
    }
    ASSERT_TRUE(avoidInput->hasActiveFocus());
    // Measured after the last height, 820: the whole field, top and bottom, has to lie within the
    // visible part.
    const double top = avoid->mapToItem(flick, QPointF(0, 0)).y();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + avoid->height(), flick->height()) << "the avoid field stayed below the fold";
  }
}

// The step and the sheet scroll the brief to its ends and no further, as
// the kit's scroll view does.
TEST_F(BriefViews, TheStepAndTheSheetStopAtTheirEnds) {
  registerApplicationViews();
  FilmModel film(makeFilm("Harbour"));
  film.state().setSheet(ActiveSheet::brief);
  for (bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "the sheet" : "the step");
    KitView view(scene, QSize(900, 900), "rooms/onboarding");
    ASSERT_TRUE(view.root());
    view.set("sheet", sheet);
    view.set("film", QVariant::fromValue<QObject*>(&film));
    ASSERT_TRUE(view.object("avoidField"));
    QQuickItem* flick = qobject_cast<QQuickItem*>(view.object("avoidField"))->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    ASSERT_TRUE(flick);
    // 0 is Flickable.StopAtBounds.
    EXPECT_EQ(flick->property("boundsBehavior").toInt(), 0) << "it overshoots its ends";
  }
}

// The must-keeps' chips and their Add button stand 6 apart, the Add button
// as near the last chip as the chips are to one another.
TEST_F(BriefViews, TheMustKeepsChipsAndAddStandSixApart) {
  registerApplicationViews();
  FilmModel film(makeFilm("Harbour"));
  OnboardingSession& session = OnboardingSession::of(film);
  // Starts from the session's brief and changes the must-keeps alone, so the other answers stay as
  // makeFilm stored them.
  Brief brief = session.brief();
  brief.mustKeep = {"The bell at dawn.", "the ferry"};
  session.setBrief(brief);
  KitView view(scene, QSize(1440, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* flow = qobject_cast<QQuickItem*>(view.object("mustKeep"));
  ASSERT_TRUE(flow);
  std::vector<QQuickItem*> placed;
  EXPECT_TRUE(view.runUntil([&] {
    // The wait may call this many times, so the list is emptied at each call; otherwise the same
    // items would pile up past 3.
    placed.clear();
    for (QQuickItem* item : flow->childItems())
      if (item->isVisible() && (item->objectName() == "mustKeepChip" || item->objectName() == "addMustKeep"))
        placed.push_back(item);
    // Two chips and the Add button make 3. Before they are laid out they all stand at 0, so an x
    // above 0 shows the Flow has placed them.
    return placed.size() == 3 && placed[1]->x() > 0;
  }));
  ASSERT_EQ(placed.size(), 3u);
  // The order of child items need not be their order on screen, so they are sorted by x before
  // neighbours are compared.
  std::sort(placed.begin(), placed.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
  ASSERT_EQ(placed[2]->objectName().toStdString(), "addMustKeep");
  for (size_t i = 1; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    // The gaps are measured along one row, so a wrapped item has to fail here. A first chip 120
    // wide at 0 would put the next at 126.
    EXPECT_DOUBLE_EQ(placed[i]->y(), placed[0]->y());
    EXPECT_NEAR(placed[i]->x() - (placed[i - 1]->x() + placed[i - 1]->width()), 6, 0.01);
  }
}

// The symbols of the must-keeps, a chip's remove mark and the add button's
// plus, are semibold.
TEST_F(BriefViews, TheMustKeepsSymbolsAreSemibold) {
  registerApplicationViews();
  FilmModel film(makeFilm("Harbour"));
  OnboardingSession& session = OnboardingSession::of(film);
  Brief brief = session.brief();
  brief.mustKeep = {"The bell at dawn."};
  session.setBrief(brief);
  KitView view(scene, QSize(1440, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  for (const char* name : {"removeMustKeepMark", "addMustKeepMark"}) {
    SCOPED_TRACE(name);
    QObject* mark = nullptr;
    // The marks may appear some turns after the film is set, so the lookup is repeated until it
    // gives one.
    ASSERT_TRUE(view.runUntil([&] { return (mark = view.object(QString::fromLatin1(name))) != nullptr; }));
    EXPECT_EQ(mark->property("font").value<QFont>().weight(), QFont::DemiBold);
  }
}

// The references header's accessory is 17 high; the kit's small button
// stands centred on it, not hanging 5 below.
TEST_F(BriefViews, TheReferencesAddStandsCentredOnItsAccessory) {
  registerApplicationViews();
  FilmModel film(makeFilm("Harbour"));
  KitView view(scene, QSize(1440, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* add = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    add = qobject_cast<QQuickItem*>(view.object("addReference"));
    return add && add->isVisible() && add->height() > 0;
  }));
  QQuickItem* slot = add->parentItem();
  ASSERT_TRUE(slot);
  EXPECT_DOUBLE_EQ(slot->height(), 17);
  // Centred to the whole pixel, as anchors place it.
  EXPECT_NEAR(add->y() + add->height() / 2, slot->height() / 2, 0.5);
}

// Depth-first search by object name, an item before its children. Started from the window's
// content item it also reaches sheets and lists that are not under the form. The start must not be
// null.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (auto* child : item->childItems())
    if (auto* found = findItem(child, name)) return found;
  return nullptr;
}

// "Make a Style from This…" on a reference brings the style-from-video
// sheet up over the window, with the scrim and the reference's link and
// reason, wherever the form has scrolled; Escape takes it down.
TEST_F(BriefViews, AReferenceMakesAStyleInASheetOverTheWindow) {
  registerApplicationViews();
  FilmModel film(makeFilm("Harbour"));
  OnboardingSession& session = OnboardingSession::of(film);
  Brief brief = session.brief();
  BriefReference reference;
  reference.id = "ref-1";
  reference.title = "vimeo.com/1";
  reference.why = "The cuts on the bell";
  reference.path = "https://vimeo.com/1";
  brief.references = {reference};
  session.setBrief(brief);
  // Unlike the shared scene, this one gives the step a BriefPanels, which the sheet over the
  // window needs.
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: OnboardingBriefStep { film: root.film; panels: BriefPanels {} }
    }
}
)",
               QSize(1440, 900), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QObject* card = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (card = view.object("briefReferenceCard")) != nullptr; }));
  // Calls the card's act function by name with the action's id, without opening its menu.
  QMetaObject::invokeMethod(card, "act", Q_ARG(QString, "makeStyle"));
  QQuickItem* sheet = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    sheet = findItem(view.window().contentItem(), "styleFromVideoSheet");
    return sheet && sheet->isVisible() && sheet->height() > 0;
  })) << "no sheet";
  // Not a part of the form: the sheet hangs under the titlebar, centred on
  // the window, over the scrim that covers it all.
  auto* frame = findItem(view.window().contentItem(), "sheet-styleFromVideo");
  ASSERT_TRUE(frame);
  for (QQuickItem* up = sheet; up; up = up->parentItem())
    EXPECT_NE(up->objectName().toStdString(), "briefForm") << "the sheet is laid out inside the form";
  const QPointF at = sheet->mapToScene(QPointF(0, 0));
  EXPECT_DOUBLE_EQ(at.y(), 52);
  // The sheet is 540 wide, so centred on 1440 it starts at 450.
  EXPECT_DOUBLE_EQ(at.x(), (1440 - 540) / 2.0);
  auto* scrim = findItem(frame, "scrim");
  ASSERT_TRUE(scrim);
  EXPECT_EQ(scrim->mapRectToScene(scrim->boundingRect()), QRectF(0, 0, 1440, 900));
  const QStringList shown = texts(sheet);
  EXPECT_TRUE(shown.contains("https://vimeo.com/1")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("The cuts on the bell")) << shown.join(" | ").toStdString();
  // The sheet takes the keyboard once it has made itself.
  view.run();
  // The keyboard may be at an item deep inside the sheet, so the parents of the focused item are
  // climbed in search of it.
  bool inSheet = false;
  for (QQuickItem* up = view.window().activeFocusItem(); up; up = up->parentItem()) inSheet = inSheet || up == sheet;
  EXPECT_TRUE(inSheet) << "the keyboard stays outside the sheet";
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  EXPECT_TRUE(view.runUntil(
      [&] {
        view.run();
        // The sheet has to leave the item tree; being hidden is not enough.
        return !findItem(view.window().contentItem(), "styleFromVideoSheet");
      },
      {}, 30000));
}

// Returns the texts of the chips directly under the named row. A row that is absent or hidden
// gives an empty list, the same as a row without chips.
QStringList chipTexts(KitView& view, const QString& chips) {
  QStringList out;
  auto* row = qobject_cast<QQuickItem*>(view.object(chips));
  if (!row || !row->isVisible()) return out;
  for (auto* chip : row->childItems())
    if (chip->objectName() == "mentionChip") out << chip->property("text").toString();
  return out;
}

TEST_F(BriefViews, AnAtOffersTheLibraryAndAPickIsStoredAsAMentionShownAsAChip) {
  registerApplicationViews();
  // The shared library model outlives this test, so its entries are kept here and put back by the
  // last line.
  const auto saved = LibraryModel::shared().entries();
  // The two names share no beginning, so "Dis" matches the first entry alone and "Wh" the second.
  LibraryModel::shared().setEntries(
      {{"l1", "Dissolve", "transition", "A soft change", "", ""}, {"l2", "Whip pan", "move", "A fast turn", "", ""}});
  const fs::path folder = makeFilm("Harbour");
  FilmModel film(folder);
  film.setUndoManager(&undo);
  film.state().setSheet(ActiveSheet::brief);
  KitView view(scene, QSize(900, 1400), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("sheet", true);
  view.set("film", QVariant::fromValue<QObject*>(&film));
  EXPECT_TRUE(chipTexts(view, "feelingMentions").isEmpty()) << "no mention, no chips";

  auto* feelingField = view.object("feelingField");
  ASSERT_TRUE(feelingField);
  auto* completion = feelingField->property("completion").value<QObject*>();
  ASSERT_TRUE(completion);
  auto* feeling = feelingField->findChild<QQuickItem*>("editor");
  ASSERT_TRUE(feeling);
  feeling->forceActiveFocus();
  QTest::keyClick(&view.window(), Qt::Key_End, Qt::ControlModifier);
  // The field now reads "Quiet, @Dis". The pick replaces the "@" word with the full name and a
  // space, giving "Quiet, @Dissolve ".
  typeText(view.window(), ", @Dis");
  view.run();
  auto* mentions = completion->property("item").value<QObject*>();
  ASSERT_TRUE(mentions);
  ASSERT_TRUE(mentions->property("open").toBool()) << "the \"@\" word offers the list";
  // The list is looked up from the window's content item, as it need not be inside the field.
  QQuickItem* row = findItem(view.window().contentItem(), "mentionRow-0");
  ASSERT_TRUE(row) << "the list is on screen";
  EXPECT_TRUE(row->isVisible());
  EXPECT_FALSE(findItem(view.window().contentItem(), "mentionRow-1")) << "only what matches \"Dis\"";

  view.key(Qt::Key_Return);
  EXPECT_FALSE(mentions->property("open").toBool());
  EXPECT_EQ(view.get("briefCopy", "feeling").toString(), "Quiet, @Dissolve ") << "Return picks; no new line";
  EXPECT_EQ(chipTexts(view, "feelingMentions"), QStringList{"Dissolve"});

  // The avoid field's list takes Tab as a pick too.
  auto* avoid = view.object("avoidField")->findChild<QQuickItem*>("input");
  ASSERT_TRUE(avoid);
  avoid->forceActiveFocus();
  view.run();
  typeText(view.window(), "a @Wh");
  view.run();
  ASSERT_TRUE(findItem(view.window().contentItem(), "mentionRow-0"));
  view.key(Qt::Key_Tab);
  // Tab completes the word. The name has a space in it, yet it makes one chip.
  EXPECT_EQ(view.get("briefCopy", "avoid").toString(), "a @Whip pan ");
  EXPECT_EQ(chipTexts(view, "avoidMentions"), QStringList{"Whip pan"});

  // Escape closes the list and leaves the word as typed.
  typeText(view.window(), "@Dis");
  view.run();
  ASSERT_TRUE(findItem(view.window().contentItem(), "mentionRow-0"));
  view.key(Qt::Key_Escape);
  EXPECT_EQ(view.get("briefCopy", "avoid").toString(), "a @Whip pan @Dis");
  // "@Dis" names no entry, so it stays plain text and makes no chip.
  EXPECT_EQ(chipTexts(view, "avoidMentions"), QStringList{"Whip pan"});

  QTest::keyClick(&view.window(), Qt::Key_Return, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(film.sheet(), std::nullopt);
  // Read from a newly opened store: mentions are saved within the text, as "@" and the name, and
  // the unfinished word is kept as typed.
  const Brief stored = ProjectStore(folder).brief().brief();
  EXPECT_EQ(stored.feeling, "Quiet, @Dissolve ");
  EXPECT_EQ(stored.avoid, std::optional<std::string>("a @Whip pan @Dis"));
  LibraryModel::shared().setEntries(saved);
}

}  // namespace
}  // namespace korvessan::testing
