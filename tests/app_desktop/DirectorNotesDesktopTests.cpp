// Notes as the director writes them in the running korvessan-app, on an X
// server of the test's own: on a cut whose picture is locked and finished
// since (the screen shows a later revision of it), marks, stretches and
// whole-cut notes are stored on the cut's own revision; marks made while a
// turnover waits are listed where the Notes tab counts them; and Dailies on
// a film with no takes offers no assembly. Read back with sqlite3 and the
// item tree, and looked at in screenshots.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const cutMismatch = "The comment revision/sequence does not match its review cut.";

std::function<const JSONValue*(const JSONValue&)> notesRoom(const std::string& room) {
  return [room](const JSONValue& t) -> const JSONValue* {
    const JSONValue* entry = named(t, "room-" + room);
    return entry && json::asBool(json::member(*entry, "selected")).value_or(false) ? entry : nullptr;
  };
}

// The director runs the editor: nothing asks who edits.
void notesEditorOfTheirOwn(const DesktopSession& desk) {
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
}

std::string textOf(const JSONValue& tree, const std::string& name) {
  const JSONValue* item = named(tree, name);
  return item ? json::dump(*item).substr(0, 3000) : "(none)";
}

std::string notesShot(const DesktopSession& desk, const std::string& name) {
  const fs::path file = desk.root / "shots" / (name + ".png");
  EXPECT_EQ(desk.grab("root", file), "");
  keepShot(file);
  return file.string();
}

// The words typed into the note field just opened, kept with Return.
void writeNoteWords(const DesktopSession& desk, const std::string& words) {
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "noteEditor"); }, 30s))
      << "no note field opened: " << json::dump(desk.items());
  desk.type(words);
  ASSERT_TRUE(desk.shows([&](const JSONValue& t) {
    const JSONValue* f = named(t, "noteEditor");
    return f ? withText(*f, words) : nullptr;
  })) << "the field never held the words";
  desk.key("Return");
}

}  // namespace

TEST(DirectorNotesDesktop, NotesOnALockedAndFinishedCutAreStoredOnTheCutsOwnRevision) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  std::string cutID;
  int64_t cutRevision = 0;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    const auto cut = film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    cutID = cut.id;
    cutRevision = cut.editRevision;
    film.store->directing().lockPicture(cut.id, true);
    // Finishing after the lock: the sound only, so the screen shows the
    // film's newer revision of the same picture.
    film.store->update(film.store->revision(), "desktop-test-finish", "{}", "Lower the harbour",
                       [](Project& p) { p.sequences.at(0).clips.at(0).gainDB = -3; });
    ASSERT_GT(film.store->revision(), cutRevision);
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut"))) << "Ctrl+4 showed no cut room";
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "sceneStrip"); }));

  // N: a note at the playhead, written and kept.
  ASSERT_TRUE(desk.keyUntil(
      "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s))
      << "N opened no note: " << textOf(desk.items(), "notesSheetContent");
  writeNoteWords(desk, "Hold the harbour longer");

  // A stretch over the strip's scene, from its menu.
  auto tile = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* strip = named(t, "sceneStrip");
    return strip ? named(*strip, "tile-0") : nullptr;
  });
  ASSERT_TRUE(tile) << json::dump(desk.items());
  desk.click(centre(*tile), "3");
  auto stretch = desk.waitForItem([](const JSONValue& t) { return withText(t, "Note on This Scene"); }, 20s);
  ASSERT_TRUE(stretch) << "no scene menu: " << json::dump(desk.items());
  desk.click(*stretch);
  writeNoteWords(desk, "Too long at the quay");

  // The whole cut, from the command menu.
  ASSERT_TRUE(desk.keyUntil(
      "ctrl+k", [](const JSONValue& t) { return named(t, "commandMenu"); }, 3, 15s));
  desk.type("Note on the whole cut");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Note on the whole cut"); }));
  desk.key("Return");

  const std::string query =
      "SELECT json_extract(payload, '$.scope') || '|' || json_extract(payload, '$.editRevision') "
      "|| '|' || ifnull(json_extract(payload, '$.cutID'), '') || '|' || "
      "json_extract(payload, '$.text') FROM comments ORDER BY cursor";
  const std::string tail = "|" + std::to_string(cutRevision) + "|" + cutID + "|";
  const std::string wanted =
      "moment" + tail + "Hold the harbour longer\nrange" + tail + "Too long at the quay\ncut" + tail;
  EXPECT_TRUE(waitFor([&] { return desk.sql(query) == wanted; }, 60s)) << desk.sql(query);
  EXPECT_FALSE(desk.shows([](const JSONValue& t) { return withText(t, cutMismatch); }, 3s))
      << "the store refused a note";
  (void)notesShot(desk, "notes-after-lock");

  // Opened again, the film takes another mark on the same cut.
  ChildProcesses::stop(desk.app->pid(), ChildProcesses::gently);
  desk.app->waitFor(std::chrono::seconds(30));
  desk.startApp();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut")));
  ASSERT_TRUE(desk.keyUntil(
      "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s));
  writeNoteWords(desk, "Start on the gulls");
  EXPECT_TRUE(waitFor(
      [&] {
        return desk.sql("SELECT COUNT(*) FROM comments WHERE json_extract(payload, '$.editRevision') = " +
                        std::to_string(cutRevision) + " AND json_extract(payload, '$.cutID') = '" + cutID + "'") == "4";
      },
      60s))
      << desk.sql(query);
  EXPECT_FALSE(desk.shows([](const JSONValue& t) { return withText(t, cutMismatch); }, 3s));
}

TEST(DirectorNotesDesktop, MarksMadeWhileATurnoverWaitsAreListedWhereTheNotesTabCountsThem) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 6);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 6);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    std::vector<std::string> ids;
    for (const char* text : {"Open on the harbour", "Warmer at the quay"}) {
      NoteFields fields;
      fields.kind = NoteKind::story;
      fields.assignNumber = true;
      ids.push_back(film.store->notes()
                        .addComment(text, "Director", std::nullopt, film.store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    film.store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut")));
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "waitingBody"); })) << json::dump(desk.items());

  // Three marks, a second apart, each written.
  const char* words[] = {"Gulls over the quay", "Hold the rope", "Cut on the horn"};
  for (const char* w : words) {
    ASSERT_TRUE(desk.keyUntil(
        "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s))
        << "N opened no note; notes stored: " << desk.sql("SELECT COUNT(*) FROM comments") << " "
        << textOf(desk.items(), "notesSheetContent");
    writeNoteWords(desk, w);
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "noteEditor") ? nullptr : &t; }));
    desk.key("shift+Right");
  }
  EXPECT_TRUE(waitFor([&] { return desk.sql("SELECT COUNT(*) FROM comments") == "5"; }, 60s));
  // The notes the tab counts, each in the list under it.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* tab = named(t, "sheetTab0");
    return tab ? withText(*tab, "5") : nullptr;
  })) << json::dump(desk.items());
  for (const char* w : words)
    EXPECT_TRUE(desk.shows([&](const JSONValue& t) { return withText(t, w); }, 20s)) << w << " is not listed";
  for (const char* w : {"Open on the harbour", "Warmer at the quay"})
    EXPECT_TRUE(desk.shows([&](const JSONValue& t) { return withText(t, w); }, 20s)) << w << " is not listed";
  (void)notesShot(desk, "notes-while-waiting");
}

// A note the editor writes through the film's own tool server while the
// turnover's waiting view shows (the MCP SDK's client against the real
// `korvessan mcp`) is counted on the Notes tab and listed under it.
TEST(DirectorNotesDesktop, ANoteWrittenThroughTheToolServerWhileATurnoverWaitsIsListedWhereItIsCounted) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 6);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  ReviewCut cut;
  {
    auto film = filmOfOneTake(desk.film, take, 6);
    cut = film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    std::vector<std::string> ids;
    for (const char* text : {"Open on the harbour", "Warmer at the quay"}) {
      NoteFields fields;
      fields.kind = NoteKind::story;
      fields.assignNumber = true;
      ids.push_back(film.store->notes()
                        .addComment(text, "Director", cut.sequenceID, cut.editRevision, cut.id, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    film.store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut")));
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "waitingBody"); })) << json::dump(desk.items());

  const fs::path calls = desk.root / "calls.json";
  std::ofstream(calls) << json::dump(JSONValue::array(
      {JSONValue{{"name", "korvessan_add_comment"},
                 {"arguments",
                  {{"text", "Hold on the gulls"}, {"time", 2}, {"cutID", cut.id}, {"sequenceID", cut.sequenceID}}}}}));
  ChildRun called = desk.run("node", {std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/call-tools.mjs", KORVESSAN_BINARY,
                                      desk.film.string(), calls.string()});
  ASSERT_EQ(called.termination.status, 0) << called.errors << called.output;
  ASSERT_NE(called.output.find("\"isError\":false"), std::string::npos) << called.output;
  EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM comments"), "3");

  EXPECT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* tab = named(t, "sheetTab0");
    return tab ? withText(*tab, "3") : nullptr;
  })) << "the Notes tab never counted the note: "
      << textOf(desk.items(), "sheetTabs");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Hold on the gulls"); }, 30s))
      << "the note the Notes tab counts is not listed: " << textOf(desk.items(), "notesSheetContent");
  for (const char* w : {"Open on the harbour", "Warmer at the quay"})
    EXPECT_TRUE(desk.shows([&](const JSONValue& t) { return withText(t, w); }, 20s)) << w << " is not listed";
  (void)notesShot(desk, "notes-from-the-tool-server-while-waiting");
}

TEST(DirectorNotesDesktop, DailiesOfAFilmWithNoTakesOffersNoAssembly) {
  DesktopSession desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->prep().importScript("| Picture | Sound |\n|---|---|\n| The harbour at night. | Gulls. |\n", "ferry.md",
                               std::nullopt, ScriptKind::script);
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+3", notesRoom("dailies"))) << json::dump(desk.items());
  auto button = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* b = named(t, "primaryButton");
    return b && withText(*b, "Assemble") ? b : nullptr;
  });
  ASSERT_TRUE(button) << json::dump(desk.items());
  EXPECT_EQ(json::asString(json::member(*button, "help")).value_or(""), "Bring in footage first")
      << json::dump(*button);
  // Neither a click nor Ctrl+Return, the button's key, starts an assembly.
  desk.click(*button);
  desk.key("ctrl+Return");
  EXPECT_FALSE(desk.shows([](const JSONValue& t) { return withText(t, "Assembling…"); }, 5s));
  EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM turnovers"), "0");
  (void)notesShot(desk, "dailies-no-takes");
}

namespace {

// The title of every row of the menus open now.
std::vector<std::string> openMenuTitles(const DesktopSession& desk) {
  std::vector<std::string> titles;
  (void)findItem(desk.items(), [&](const JSONValue& n) {
    if (n.value("objectName", "") == "nativeItemTitle") titles.push_back(n.value("text", ""));
    return false;
  });
  return titles;
}

// The Edit menu's first row, read with the menu open and closed again.
std::string undoRow(const DesktopSession& desk) {
  auto edit = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "menuTitle" && n.value("text", "") == "Edit";
    });
  });
  if (!edit) return "(no Edit menu)";
  desk.click(*edit);
  std::string row;
  waitFor(
      [&] {
        for (const std::string& t : openMenuTitles(desk))
          if (t.rfind("Undo", 0) == 0) {
            row = t;
            return true;
          }
        return false;
      },
      20s);
  desk.key("Escape");
  waitFor([&] { return openMenuTitles(desk).empty(); }, 10s);
  return row;
}

}  // namespace

// The note menu's "Edit Note" opens the note's words for writing, the note
// tool's whole-cut note opens for writing at once, and each note made on the
// cut or a stretch is undone under its own name in the Edit menu.
TEST(DirectorNotesDesktop, NotesOpenForWritingFromTheirMenuAndTheToolsAndUndoUnderTheirOwnNames) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 6);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  std::string written;
  {
    auto film = filmOfOneTake(desk.film, take, 6);
    const auto cut = film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    NoteFields fields;
    fields.kind = NoteKind::story;
    written = film.store->notes()
                  .addComment("Open on the harbour", "Director", cut.sequenceID, cut.editRevision, cut.id, std::nullopt,
                              MediaTime::fromSeconds(1), std::nullopt, fields)
                  .id;
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut")));

  {
    SCOPED_TRACE("Edit Note in the note's menu");
    auto row = desk.waitForItem([&](const JSONValue& t) { return named(t, "noteRow-" + written); });
    ASSERT_TRUE(row) << textOf(desk.items(), "notesSheetContent");
    desk.click(centre(*row), "3");
    auto edit = desk.waitForItem([](const JSONValue& t) { return withText(t, "Edit Note"); }, 20s);
    ASSERT_TRUE(edit) << "no note menu";
    desk.click(*edit);
    EXPECT_TRUE(desk.shows(
        [](const JSONValue& t) -> const JSONValue* {
          const JSONValue* f = named(t, "noteEditor");
          return f ? withText(*f, "Open on the harbour") : nullptr;
        },
        30s))
        << "Edit Note opened no note field with its words: " << textOf(desk.items(), "notesSheetContent");
    (void)notesShot(desk, "note-menu-edit-note");
    desk.key("Return");
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "noteEditor") ? nullptr : &t; }, 30s));
  }
  {
    SCOPED_TRACE("Note on the whole cut, from the note tools");
    auto tool = desk.waitForItem([](const JSONValue& t) { return named(t, "wholeCutNote"); });
    ASSERT_TRUE(tool);
    desk.click(*tool);
    writeNoteWords(desk, "Warmer all through");
    EXPECT_TRUE(waitFor(
        [&] {
          return desk.sql(
                     "SELECT json_extract(payload, '$.scope') FROM comments WHERE json_extract(payload, "
                     "'$.text') = 'Warmer all through'") == "cut";
        },
        30s));
    EXPECT_EQ(undoRow(desk), "Undo Note on the Whole Cut");
  }
  {
    SCOPED_TRACE("Note on This Scene without a dailies scene: a stretch");
    auto tile = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
      const JSONValue* strip = named(t, "sceneStrip");
      return strip ? named(*strip, "tile-0") : nullptr;
    });
    ASSERT_TRUE(tile);
    desk.click(centre(*tile), "3");
    auto stretch = desk.waitForItem([](const JSONValue& t) { return withText(t, "Note on This Scene"); }, 20s);
    ASSERT_TRUE(stretch) << "no scene menu";
    desk.click(*stretch);
    writeNoteWords(desk, "Too long at the quay");
    EXPECT_EQ(undoRow(desk), "Undo Mark a Stretch");
  }
  // Undone, the stretch's note is dropped from the store.
  desk.key("ctrl+z");
  EXPECT_TRUE(waitFor(
      [&] {
        return desk.sql(
                   "SELECT json_extract(payload, '$.noteState') FROM comments WHERE json_extract(payload, "
                   "'$.text') = 'Too long at the quay'") == "dropped";
      },
      30s))
      << desk.sql("SELECT payload FROM comments");
}

// "Open read-back" in the editor's popover shows the read-back waiting for
// the director's OK, also after a mark made meanwhile moved the sheet to the
// notes for the next turnover.
TEST(DirectorNotesDesktop, OpenReadBackInTheEditorsPopoverShowsTheReadBack) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 6);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 6);
    const auto cut = film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    NoteFields fields;
    fields.kind = NoteKind::story;
    fields.assignNumber = true;
    const std::string id = film.store->notes()
                               .addComment("Open on the harbour", "Director", cut.sequenceID, cut.editRevision, cut.id,
                                           std::nullopt, MediaTime::fromSeconds(1), std::nullopt, fields)
                               .id;
    const Turnover t =
        film.store->turnovers().turnOver({id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    film.store->turnovers().modifyTurnover(t.id, "Read back", [&](Turnover& x) {
      x.state = TurnoverState::readBack;
      x.readBack = {ReadBackLine{id, "Open wide on the harbour.", std::nullopt, false, std::nullopt, std::nullopt}};
    });
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut")));
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "readBackBody"); })) << json::dump(desk.items());

  // A mark for the next turnover: the sheet turns to the notes.
  ASSERT_TRUE(desk.keyUntil(
      "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s));
  writeNoteWords(desk, "Gulls over the quay");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "readBackBody") ? nullptr : &t; }, 30s));

  auto pill = desk.waitForItem([](const JSONValue& t) { return named(t, "editorPillButton"); });
  ASSERT_TRUE(pill);
  desk.click(*pill);
  auto open = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* popover = named(t, "editorStatusPopover");
    return popover ? withText(*popover, "Open read-back") : nullptr;
  });
  ASSERT_TRUE(open) << "the popover offered no read-back: " << json::dump(desk.items()).substr(0, 4000);
  desk.click(*open);
  EXPECT_TRUE(desk.shows(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* body = named(t, "readBackBody");
        return body && withText(*body, "Open wide on the harbour.") && !named(t, "editorStatusPopover") ? body
                                                                                                        : nullptr;
      },
      30s))
      << "Open read-back left the sheet on: " << textOf(desk.items(), "notesSheetContent");
  (void)notesShot(desk, "open-read-back");
}

namespace {

// The kit's open menu list of a take, drawn over the window's content: the
// one holding "Circle".
const JSONValue* openKitMenu(const JSONValue& tree) {
  return findItem(tree, [](const JSONValue& n) { return n.value("z", 0.0) == 1000 && withText(n, "Circle"); });
}

}  // namespace

// A right click opens its menu at the pointer: a take's in Dailies, where
// its card was clicked, not under the card; and the scene locks bar's tile
// opens the film's scene menu.
TEST(DirectorNotesDesktop, ContextMenusOpenAtThePointerAndTheLockBarOpensTheScenesMenu) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 6);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  std::string assetID, sceneID;
  {
    auto film = filmOfOneTake(desk.film, take, 6);
    assetID = film.asset.id;
    sceneID = film.store->dailies().addScene("Harbour").id;
    film.store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "File the take", [&](Dailies& d) {
      TakeInfo t;
      t.assetID = assetID;
      t.sceneID = sceneID;
      t.code = "T1";
      d.takes[t.assetID] = t;
    });
    const ReviewCut cut = film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    // One note answered and accepted, so the scenes of the cut can be locked.
    NoteFields fields;
    fields.kind = NoteKind::pace;
    NoteAnswer answer(cut.id, film.store->revision(), "Held the quay a beat longer.", std::nullopt,
                      MediaRange(MediaTime::zero, MediaTime::fromSeconds(2)), std::nullopt, std::nullopt, 1);
    const ReviewComment note = film.store->notes().addComment(
        "Hold the quay", "Director", std::nullopt, film.store->revision(), cut.id, std::nullopt, std::nullopt,
        std::nullopt, fields, std::vector<NoteAnswer>{answer});
    film.store->turnovers().acceptAnswer(note.id);
  }
  notesEditorOfTheirOwn(desk);
  desk.start();

  {
    SCOPED_TRACE("a take's menu in Dailies");
    ASSERT_TRUE(desk.keyUntil("ctrl+3", notesRoom("dailies")));
    auto card = desk.waitForItem([&](const JSONValue& t) { return named(t, "take-" + assetID); });
    ASSERT_TRUE(card) << "the take's card never showed";
    const int x = int(card->value("x", 0.0)) + 20, y = int(card->value("y", 0.0)) + 20;
    desk.click(std::pair<int, int>{x, y}, "3");
    auto list = desk.waitForItem(openKitMenu, 20s);
    ASSERT_TRUE(list) << "no menu opened";
    EXPECT_NEAR(list->value("x", 0.0), x, 2) << json::dump(*list).substr(0, 300);
    EXPECT_NEAR(list->value("y", 0.0), y, 2) << "the menu opened under the card, not at the pointer";
    (void)notesShot(desk, "take-menu-at-pointer");
    desk.key("Escape");
    if (desk.waitForItem(openKitMenu, 2s)) desk.click(std::pair<int, int>{x, y});
  }
  {
    SCOPED_TRACE("the scene locks bar");
    ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut")));
    auto lock = desk.waitForItem([](const JSONValue& t) { return named(t, "lockScenesButton"); });
    ASSERT_TRUE(lock) << "the cut room offers no scene locking: " << textOf(desk.items(), "notesSheetContent");
    desk.click(*lock);
    auto tile = desk.waitForItem([&](const JSONValue& t) -> const JSONValue* {
      const JSONValue* bar = named(t, "lockBar");
      return bar ? named(*bar, "tile-" + sceneID) : nullptr;
    });
    ASSERT_TRUE(tile) << "the lock bar shows no tile for the scene";
    desk.click(centre(*tile), "3");
    auto entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Lock Scene"); }, 20s);
    ASSERT_TRUE(entry) << "a right click on the lock bar opened no scene menu";
    EXPECT_TRUE(withText(desk.items(), "Play from Here"));
    (void)notesShot(desk, "lock-bar-scene-menu");
    desk.click(*entry);
    EXPECT_TRUE(waitFor(
        [&] {
          return desk.sql(
                     "SELECT json_extract(s.value, '$.locked') FROM directing, json_each(CAST(payload AS "
                     "TEXT), '$.scenes') s WHERE directing.key = 'dailies'") == "1";
        },
        30s))
        << "Lock Scene from the bar's menu locked nothing";
  }
}

namespace {

// The alert's text, when the alert is shown.
std::optional<std::string> alertText(const JSONValue& tree) {
  const JSONValue* alert = named(tree, "alert");
  if (!alert) return std::nullopt;
  const JSONValue* words = findItem(*alert, [](const JSONValue& n) {
    auto text = json::asString(json::member(n, "text"));
    return text && text->find("while it was open") != std::string::npos;
  });
  return words ? json::asString(json::member(*words, "text")) : std::optional<std::string>("");
}

}  // namespace

// The film's log deleted under the running application: the change the
// director makes next (N) is refused with the alert, once; dismissed, it
// stays away while the film is polled, the film is opened again, and the
// next note is written and stored with the one before the harm.
TEST(DirectorNotesDesktop, AChangeAfterTheFilmsLogIsDeletedIsRefusedOnceAndNotesAreWrittenAgain) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut"))) << "Ctrl+4 showed no cut room";
  ASSERT_TRUE(desk.keyUntil(
      "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s))
      << "N opened no note";
  writeNoteWords(desk, "Before the log went");
  const std::string query = "SELECT json_extract(payload, '$.text') FROM comments ORDER BY cursor";
  ASSERT_TRUE(waitFor([&] { return desk.sql(query) == "Before the log went"; }, 60s)) << desk.sql(query);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "noteEditor") ? nullptr : &t; }, 20s))
      << "the note field stayed open";

  ASSERT_TRUE(fs::remove(desk.film / "project.sqlite-wal"));
  // The polls that meet the change say nothing: nothing was lost.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(alertText(desk.items())) << "the alert came before any change";

  // The next change is refused, with the film-level sentence.
  desk.key("n");
  std::optional<std::string> said;
  ASSERT_TRUE(waitFor([&] { return (said = alertText(desk.items())).has_value(); }, 30s)) << "no alert came";
  EXPECT_EQ(*said, "The film at " + desk.film.string() +
                       " was deleted, moved or cut short while it was open, so this change wasn’t saved.");
  const fs::path refused = desk.root / "shots" / "log-deleted-alert.png";
  EXPECT_EQ(desk.grab("root", refused), "");
  keepShot(refused);
  desk.key("Return");
  ASSERT_TRUE(waitFor([&] { return !alertText(desk.items()); }, 20s)) << "the alert stayed";
  // Dismissed, it stays away while the film is polled and read again.
  std::this_thread::sleep_for(3s);
  EXPECT_FALSE(alertText(desk.items())) << "the alert came back";

  // Writing a note works again, and the store has both.
  ASSERT_TRUE(desk.keyUntil(
      "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s))
      << "N opened no note after the alert: " << json::dump(desk.items()).substr(0, 2000);
  writeNoteWords(desk, "After the log went");
  EXPECT_TRUE(waitFor([&] { return desk.sql(query) == "Before the log went\nAfter the log went"; }, 60s))
      << desk.sql(query);
  EXPECT_FALSE(alertText(desk.items())) << "the second note was refused";
  (void)notesShot(desk, "log-deleted-note-after");
}

// I with no stretch selected marks two seconds from the playhead and keeps
// the note just written.
TEST(DirectorNotesDesktop, TheInKeyWithNoStretchMarksTwoSecondsAndKeepsTheNoteJustWritten) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  notesEditorOfTheirOwn(desk);
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", notesRoom("cut"))) << "Ctrl+4 showed no cut room";
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "sceneStrip"); }));
  ASSERT_TRUE(desk.keyUntil(
      "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s))
      << "N opened no note: " << textOf(desk.items(), "notesSheetContent");
  // The composer stands in the note's row, not at the sheet's foot.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* composer = named(t, "noteRowComposer");
    return composer ? named(*composer, "noteEditor") : nullptr;
  })) << textOf(desk.items(), "notesSheetContent");
  writeNoteWords(desk, "Hold the harbour longer");
  // Kept, the note's field closes; I pressed while it still stands would be typed into it.
  ASSERT_TRUE(waitFor([&] {
    const JSONValue tree = desk.items();
    return tree.is_object() && !named(tree, "noteEditor");
  })) << "the note's field stayed open";

  desk.key("i");
  const std::string stretch =
      "SELECT (json_extract(payload, '$.range.start.value') * 1.0 / json_extract(payload, '$.range.start.timescale')) "
      "|| '|' || (json_extract(payload, '$.range.duration.value') * 1.0 / "
      "json_extract(payload, '$.range.duration.timescale')) FROM comments WHERE json_extract(payload, '$.scope') = "
      "'range'";
  EXPECT_TRUE(waitFor([&] { return desk.sql(stretch) == "0.0|2.0"; })) << desk.sql(stretch);
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.text') FROM comments WHERE json_extract(payload, '$.scope') = "
                     "'moment'"),
            "Hold the harbour longer");
  // Listed, only selected: its row waits for words.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "0:00–0:02"); }))
      << textOf(desk.items(), "notesSheetContent");
  EXPECT_FALSE(desk.shows([](const JSONValue& t) { return named(t, "noteEditor"); }, 1s));
  (void)notesShot(desk, "notes-in-key-stretch");
}
