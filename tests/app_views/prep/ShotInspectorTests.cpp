// The breakdown room's shot inspector on screen: over a preview film its
// sections follow the selected shot and its drafts live per shot; over a real
// film in a temp folder its edits reach the store, read back with sqlite3.
#include "app/AppTestSupport.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/breakdown/BreakdownRoomView.hpp"
#include "app/rooms/breakdown/ShotInspectorView.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>

#include <gtest/gtest.h>

#include <sstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// The Loader stays inactive until film is set, so the room is not built around a null film. Inside
// the component, parent is the Loader and parent.parent the outer Item that holds film.
const char* inspectorRoomScene = R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    Loader {
        anchors.fill: parent
        active: parent.film !== null
        sourceComponent: BreakdownRoom { objectName: "room"; film: parent.parent.film }
    }
}
)";

// Makes a 12 second shot in setup s2, the one setup that inspectedBreakdown defines, so the two
// ids must stay the same. Fields not set here keep the defaults of BreakdownShot.
BreakdownShot inspectorShot(std::string id, std::string code, ShotSource source, std::string what) {
  BreakdownShot s;
  s.id = std::move(id);
  s.code = std::move(code);
  s.setupID = "s2";
  s.source = source;
  s.what = std::move(what);
  s.seconds = 12;
  return s;
}

// One setup with three shots, one each for the sources shoot, make and have, as the inspector's
// sections differ by source. Both notes belong to shot-2a. Each call builds a new copy, so a test
// may change its own freely.
Breakdown inspectedBreakdown() {
  Breakdown b;
  b.setups = {{"s2", 7, "Desk at night", std::nullopt, std::nullopt}};
  BreakdownShot a = inspectorShot("shot-2a", "7A", ShotSource::shoot, "The desk lamp");
  a.size = ShotSize::close;
  a.move = ShotMove::pan;
  // Setting why is what gives this shot its section "What it’s for". The shot 7B leaves it unset
  // and shows no such section.
  a.why = "";
  BreakdownShot m = inspectorShot("shot-2b", "7B", ShotSource::make, "A map");
  m.estimate = 4.5;
  BreakdownShot h = inspectorShot("shot-2c", "7C", ShotSource::have, "Old footage");
  b.shots = {a, m, h};
  PrepNote kept;
  kept.id = "prepnote-1";
  kept.number = 1;
  kept.shotIDs = std::vector<std::string>{"shot-2a"};
  kept.text = "Hold it longer";
  // A copy of the first note, on the same shot, so that its absence from the inspector can only
  // come from its state, not from belonging elsewhere.
  PrepNote dropped = kept;
  dropped.id = "prepnote-2";
  dropped.number = 2;
  dropped.text = "Lose it";
  dropped.state = PrepNoteState::dropped;
  b.notes = {kept, dropped};
  return b;
}

// Gathers the texts a viewer could read, going depth first with a parent before its children, so
// the list follows the order of the item tree. A hidden item is left out with everything under it.
// The root must not be null.
QStringList inspectorTexts(QQuickItem* root) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    // An item without a text property gives an invalid variant, whose type is not QString, so it
    // is passed over while its children are still walked.
    if (QVariant t = item->property("text"); t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
      out << t.toString();
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return out;
}

// Puts the breakdown room on screen over a film. The view is built first with film null, and
// setting the film makes the Loader create the room, where page is then found. If that fails page
// stays null, so tests assert it before use. The film is passed as a plain pointer and must
// outlive the Scene.
struct Scene {
  KitView view{inspectorRoomScene, QSize(1440, 900), "rooms/breakdown"};
  BreakdownRoomView* page = nullptr;

  explicit Scene(FilmModel& film) {
    view.set("film", QVariant::fromValue<QObject*>(&film));
    if (auto* room = view.object("room")) page = room->findChild<BreakdownRoomView*>();
  }
  // The selected shot's inspector: each shot gets one of its own.
  ShotInspectorView* inspector() const {
    // Looked up again at each call, because selecting another shot deletes the inspector and makes
    // a new one. A pointer kept across a select would be left dangling.
    auto* shown = view.object("shotInspector");
    return shown ? shown->findChild<ShotInspectorView*>() : nullptr;
  }
  // Needs an inspector on screen, since inspectorTexts uses its root unchecked.
  QStringList shown() { return inspectorTexts(qobject_cast<QQuickItem*>(view.object("shotInspector"))); }
};

TEST(ShotInspectorView, ItsSectionsFollowTheSelectedShot) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  film->state().setBreakdown(inspectedBreakdown());
  Scene room(*film);
  ASSERT_TRUE(room.page && room.inspector());
  room.page->select("shot-2a");
  room.view.run();

  // The composer offers number 3 because the dropped note 2 still counts, though it is not listed:
  // numbers are not given out again.
  QStringList shown = room.shown();
  for (const char* t : {"7A", "Desk at night", "What we see", "How to shoot it", "What it\u2019s for", "Framing",
                        "Move", "Length", "Source", "Plays under", "Hold it longer", "Note 3 on",
                        "Drawn by the editor. The take takes its place when it comes in."})
    EXPECT_TRUE(shown.contains(t)) << t << " in " << shown.join(" | ").toStdString();
  EXPECT_FALSE(shown.contains("Lose it")) << "a dropped note is not listed";
  EXPECT_FALSE(shown.contains("Drop footage here"));
  // The picture's label joins the words for the size, close, and for the move, pan, with a middle
  // dot.
  EXPECT_EQ(room.view.get("inspectorPicture", "label").toString(), "Close \u00B7 Turns side to side");
  EXPECT_FALSE(room.view.get("makeDetail", "visible").toBool());

  room.page->select("shot-2b");
  room.view.run();
  shown = room.shown();
  EXPECT_TRUE(shown.contains("The editor plans how to make it.")) << shown.join(" | ").toStdString();
  // The estimate of 4.5 is written with two decimals.
  EXPECT_TRUE(shown.contains("About $4.50 to make"));
  EXPECT_FALSE(shown.contains("How to shoot it"));
  EXPECT_FALSE(shown.contains("What it\u2019s for")) << "no why, no section";

  room.page->select("shot-2c");
  room.view.run();
  shown = room.shown();
  for (const char* t :
       {"Drop footage here", "A file from the file manager, or a take from Dailies", "Choose a file\u2026"})
    EXPECT_TRUE(shown.contains(t)) << t << " in " << shown.join(" | ").toStdString();
  // A take can be chosen only if the film has footage. Comparing the two sides keeps the check
  // true to whatever the sample film holds.
  EXPECT_EQ(shown.contains("Choose a take"), !film->queries().footage().empty());
}

// The inspector's header, body and composer stand 16 in from its own edge,
// its leading hairline lying over them, and a setup's name too long for the
// header ends in an ellipsis where the flexible space before the chip begins,
// the row's 8 on both of that space's sides.
TEST(ShotInspectorView, ItsPartsStandSixteenInAndALongSetupNameGivesWayToTheChip) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  Breakdown breakdown = inspectedBreakdown();
  breakdown.setups[0].name = "Desk at night, the lamp low and the window open onto the harbour lights";
  film->state().setBreakdown(breakdown);
  Scene room(*film);
  ASSERT_TRUE(room.page && room.inspector());
  room.page->select("shot-2a");
  room.view.run();
  auto* inspector = qobject_cast<QQuickItem*>(room.view.object("shotInspector"));
  ASSERT_TRUE(inspector);
  const auto item = [&](const char* name) { return qobject_cast<QQuickItem*>(room.view.object(name)); };
  // Gives an item's left edge in the inspector's coordinates, so that items with different parents
  // can be compared.
  const auto left = [&](QQuickItem* i) { return i->mapToItem(inspector, QPointF(0, 0)).x(); };
  for (const char* name : {"inspectorCode", "whatField", "noteField"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(item(name));
    EXPECT_DOUBLE_EQ(left(item(name)), 16);
  }
  // The field loses 16 on each side, 32 in all.
  EXPECT_DOUBLE_EQ(item("whatField")->width(), inspector->width() - 32);
  QQuickItem* setup = item("inspectorSetup");
  QQuickItem* chip = item("inspectorChip");
  ASSERT_TRUE(setup && chip);
  EXPECT_TRUE(setup->property("truncated").toBool());
  const double end = left(setup) + setup->width();
  // With a chip the name ends 16 before it, the row's 8 twice. Without one it ends 24 short of the
  // inspector's width: 16 for the edge and 8 for the spacing.
  EXPECT_NEAR(end, chip->isVisible() ? left(chip) - 16 : inspector->width() - 16 - 8, 0.5);
}

TEST(ShotInspectorView, DraftsLiveWithTheShotAndAReloadKeepsThem) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  film->state().setBreakdown(inspectedBreakdown());
  Scene room(*film);
  ASSERT_TRUE(room.page && room.inspector());
  room.page->select("shot-2a");
  room.view.run();
  EXPECT_EQ(room.inspector()->what(), "The desk lamp");
  EXPECT_EQ(room.inspector()->how(), "");

  room.inspector()->setWhat("The desk lamp, flickering");
  room.inspector()->setNoteText("Warmer");
  Breakdown reloaded = inspectedBreakdown();
  reloaded.shots[0].what = "Stored anew";
  // This gives the wait below something to see: once canPrint is true the page has taken in the
  // new breakdown, so the draft is checked after the reload and not before it.
  reloaded.okAt = 100;
  film->state().setBreakdown(reloaded);
  room.view.runUntil([&] { return room.page->canPrint(); });
  EXPECT_EQ(room.inspector()->what(), "The desk lamp, flickering") << "a reload keeps the draft";
  EXPECT_EQ(room.inspector()->noteText(), "Warmer");

  room.page->select("shot-2b");
  room.view.run();
  EXPECT_EQ(room.inspector()->what(), "A map") << "another shot starts afresh";
  EXPECT_EQ(room.inspector()->noteText(), "");
  room.page->select("shot-2a");
  room.view.run();
  // Leaving the shot threw its draft away. Its new inspector starts from the stored text, which
  // the reload changed while the draft still covered it.
  EXPECT_EQ(room.inspector()->what(), "Stored anew");

  // Without a film store the composer still clears, and nothing is written.
  room.inspector()->setNoteText("Warmer");
  room.inspector()->setNoteKind("picture");
  EXPECT_TRUE(room.view.get("addNote", "enabled").toBool());
  room.view.click(room.view.centre("addNote"));
  EXPECT_EQ(room.inspector()->noteText(), "");
  EXPECT_EQ(room.inspector()->noteKind(), "");
  // Still the two notes the breakdown came with, the kept and the dropped one.
  EXPECT_EQ(film->breakdown()->notes.size(), 2u);
  // A text of nothing but spaces and tabs counts as empty, so the button is off.
  room.inspector()->setNoteText(" \t");
  EXPECT_FALSE(room.view.get("addNote", "enabled").toBool());
}

// A long setup name in the header gives way past the space after it: the
// row's 8 on either side of it before the chip, or 8 before the padding.
TEST(ShotInspectorView, ALongSetupNameGivesWayAtTheRowsSpacingBeforeTheSpaceAfterIt) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  Breakdown b = inspectedBreakdown();
  b.setups[0].name = "The desk at night under the one lamp, the window behind it and the rain running down the glass";
  film->state().setBreakdown(b);
  Scene room(*film);
  ASSERT_TRUE(room.page);
  for (const char* shot : {"shot-2a", "shot-2c"}) {
    SCOPED_TRACE(shot);
    room.page->select(shot);
    room.view.run();
    (void)room.view.window().grabWindow();
    auto* header = qobject_cast<QQuickItem*>(room.view.object("inspectorHeader"));
    auto* setup = qobject_cast<QQuickItem*>(room.view.object("inspectorSetup"));
    auto* chip = qobject_cast<QQuickItem*>(room.view.object("inspectorChip"));
    ASSERT_TRUE(header && setup && chip);
    ASSERT_TRUE(setup->property("truncated").toBool()) << "the name fits: it proves nothing";
    // Both ends are taken in scene coordinates, as the name, the chip and the header do not share
    // one coordinate system.
    const double end = setup->mapToScene(QPointF(setup->width(), 0)).x();
    // The name is measured against the chip's left edge if a chip shows, and otherwise against the
    // header's end less its padding of 16.
    const double next = chip->isVisible() ? chip->mapToScene(QPointF(0, 0)).x()
                                          : header->mapToScene(QPointF(header->width() - 16, 0)).x();
    // The row's 8 on either side of the space before a chip, or the 8
    // before the space that ends the row.
    EXPECT_NEAR(next - end, chip->isVisible() ? 8 + 8 : 8, 0.01);
  }
}

// Each shot's inspector is its own: another shot starts at the top of its
// body with nothing in the keyboard, however the last was left.
TEST(ShotInspectorView, AnotherShotStartsItsInspectorAfreshAtTheTop) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  film->state().setBreakdown(inspectedBreakdown());
  // Only 420 high, where Scene has 900, so that the body's content overflows and can be scrolled.
  KitView view(inspectorRoomScene, QSize(1440, 420), "rooms/breakdown");
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* page = view.object("room") ? view.object("room")->findChild<BreakdownRoomView*>() : nullptr;
  ASSERT_TRUE(page);
  auto body = [&] { return qobject_cast<QQuickItem*>(view.object("inspectorBody")); };
  page->select("shot-2a");
  // Waits for more than 100 of overflow, so that the contentY of 100 set below lies within the
  // range the body can scroll to.
  ASSERT_TRUE(
      view.runUntil([&] { return body() && body()->property("contentHeight").toDouble() > body()->height() + 100; }));
  // A QPointer turns null when its object is deleted, so it can tell an inspector that is gone
  // from one merely hidden.
  QPointer<QQuickItem> first = qobject_cast<QQuickItem*>(view.object("shotInspector"));
  body()->setProperty("contentY", 100);
  view.run();
  // The scroll has to have held before the switch, or the 0 checked for the next shot would prove
  // nothing.
  ASSERT_EQ(body()->property("contentY").toDouble(), 100);

  page->select("shot-2b");
  view.run();
  EXPECT_TRUE(first.isNull()) << "the first shot's inspector was kept";
  ASSERT_TRUE(body());
  EXPECT_EQ(body()->property("contentY").toDouble(), 0);
}

// The shot's notes are the prep rooms' own rows, reaching the inspector's
// edges: the number, the shot's code, the kind and the state as chips, the
// drop button only on a note still written, and the editor's reply under it.
TEST(ShotInspectorView, ItsNotesAreThePrepNoteRowsWithTheirChipsAndReply) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::breakdown);
  Breakdown b = inspectedBreakdown();
  b.notes[0].kind = NoteKind::pace;
  // Copied from the first note and so on the same shot. The copy also takes over the pace kind set
  // above, which is cleared to give a row without a kind.
  PrepNote answered = b.notes[0];
  answered.id = "prepnote-3";
  answered.number = 3;
  answered.kind.reset();
  answered.text = "Open on the lamp";
  answered.state = PrepNoteState::turnedOver;
  answered.reply = "I\u2019ll open on the lamp for two seconds.";
  b.notes.push_back(answered);
  film->state().setBreakdown(b);
  Scene room(*film);
  ASSERT_TRUE(room.page && room.inspector());
  room.page->select("shot-2a");
  room.view.run();

  auto* inspector = qobject_cast<QQuickItem*>(room.view.object("shotInspector"));
  auto* body = qobject_cast<QQuickItem*>(room.view.object("inspectorBody"));
  ASSERT_TRUE(inspector && body);
  // One expected row: its object name, the number it shows, chips it must hold, whether the drop
  // button shows, and the reply, left empty where none is expected.
  struct Case {
    const char* row;
    const char* number;
    std::vector<QString> chips;
    bool drop;
    QString reply;
  } cases[] = {{"note-1", "1", {"7A", "Pace"}, true, ""},
               {"note-3", "3", {"7A", "With the editor"}, false, "I\u2019ll open on the lamp for two seconds."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto* row = qobject_cast<QQuickItem*>(room.view.object(c.row));
    ASSERT_TRUE(row && row->isVisible());
    // Object names are looked up over the whole view, so this makes sure the row found is the
    // inspector's: it sits two levels below inspectorNotes.
    EXPECT_EQ(row->parentItem()->parentItem()->objectName(), "inspectorNotes");
    EXPECT_DOUBLE_EQ(row->mapToItem(body, QPointF(0, 0)).x(), 0) << "the row starts at the inspector's edge";
    EXPECT_DOUBLE_EQ(row->width(), body->width());
    const QStringList texts = inspectorTexts(row);
    // The number must be the first text in the row's tree. Here value gives an empty string for a
    // row without texts, where indexing would be out of range.
    EXPECT_EQ(texts.value(0), c.number) << texts.join(" | ").toStdString();
    for (const QString& chip : c.chips) EXPECT_TRUE(texts.contains(chip)) << chip.toStdString();
    EXPECT_FALSE(texts.contains("Note " + QString(c.number))) << "the number stands alone";
    QQuickItem* drop = nullptr;
    // Unlike inspectorTexts this walk goes into hidden items too, because the turned over note has
    // its drop button, only hidden, and it must be found to check that.
    std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
      if (item->objectName() == "dropNote") drop = item;
      for (auto* child : item->childItems()) find(child);
    };
    find(row);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->isVisible(), c.drop);
    if (c.drop) {
      EXPECT_EQ(drop->property("help").toString(), "Drop this note");
    }
    // Covers both cases at once: inspectorTexts leaves empty strings out, so a case without a
    // reply passes, and one with a reply passes only if its text is on the row.
    EXPECT_EQ(c.reply.isEmpty(), !texts.contains(c.reply)) << texts.join(" | ").toStdString();
  }
  EXPECT_TRUE(inspector->isVisible());
}

// Runs the sqlite3 program on the film's project.sqlite and returns what it prints, a line for
// each row, so the test sees the file itself rather than the app's model of it. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
std::string sqlite(const fs::path& folder, const std::string& query) {
  ChildLaunch how;
  how.program = "sqlite3";
  how.arguments = {(folder / "project.sqlite").string(), query};
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  return done.output;
}

TEST(ShotInspectorView, EditsReachTheFilmsStore) {
  registerApplicationViews();
  AppPlaces places;
  TestFolder temp;
  const fs::path folder = temp / "Film.korvessan";
  {
    // The store is set up in a block of its own, so this handle is gone before FilmModel opens the
    // same folder.
    auto store = ProjectStore::create(folder, "Lamp");
    Brief brief;
    brief.logline = "A keeper lights the lamp.";
    brief.feeling = "Quiet";
    store->brief().saveBrief(brief, LibraryFolders::stylesFolder());
    // Only the setups and shots are copied in, not the notes, so the film starts with none and the
    // count of 1 below is the note the composer adds. "Planned" becomes the first summary read
    // back at the end.
    store->prep().changeBreakdown("Planned", [](Breakdown& b) {
      Breakdown planned = inspectedBreakdown();
      b.setups = planned.setups;
      b.shots = planned.shots;
    });
  }
  auto film = std::make_unique<FilmModel>(folder);
  ASSERT_TRUE(film->runtime());
  ASSERT_TRUE(film->breakdown());
  {
    Scene room(*film);
    ASSERT_TRUE(room.page && room.inspector());
    room.page->select("shot-2a");
    room.view.run();

    // A draft equal to the stored text but for spaces writes nothing.
    room.inspector()->setWhat("  The desk lamp \n");
    room.inspector()->commitWhat();
    room.inspector()->setWhat("The desk lamp at dawn");
    room.inspector()->commitWhat();
    room.inspector()->chooseSize("");
    room.inspector()->chooseSource("screen");
    room.inspector()->setNoteText("  Hold on the lamp\n");
    room.inspector()->setNoteKind("picture");
    room.view.click(room.view.centre("addNote"));
    // No note has this id, so the call changes nothing and leaves its message in the film's error.
    room.inspector()->dropNote("prepnote-none");
    room.view.run();

    const BreakdownShot* s = film->breakdown()->shot("shot-2a");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->what, "The desk lamp at dawn");
    EXPECT_FALSE(s->size.has_value());
    EXPECT_EQ(s->source, ShotSource::screen);
    ASSERT_EQ(film->breakdown()->notes.size(), 1u);
    EXPECT_EQ(film->breakdown()->notes[0].text, "Hold on the lamp");
    EXPECT_EQ(film->breakdown()->notes[0].kind, NoteKind::picture);
    EXPECT_EQ(room.inspector()->noteText(), "");
    EXPECT_EQ(film->error().value_or(""), "There\u2019s no note prepnote-none.");
    EXPECT_TRUE(room.shown().contains("How to record it")) << "the reload shows the new source";
  }
  const std::string summaries = sqlite(folder, "SELECT summary FROM events WHERE kind LIKE 'breakdown.%' ORDER BY id;");
  std::istringstream in(summaries);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Five events for the whole run: the plan, three shot changes for the new words, the size and
  // the source, and the note. The draft that differed only in spaces and the drop of an unknown
  // note leave no event.
  const std::vector<std::string> expected = {"Planned", "Changed a shot", "Changed a shot", "Changed a shot",
                                             "Wrote a note on the breakdown"};
  EXPECT_EQ(lines, expected) << summaries;
  // Lets go of the film while its temp folder still stands.
  film.reset();
}

}  // namespace
}  // namespace korvessan::testing
