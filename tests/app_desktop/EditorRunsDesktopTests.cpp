// The editor's views in the running korvessan-app, on an X server of the
// test's own: a stopped run in the cutting panel ("Open a terminal" starts
// the desktop's terminal program, "Take the turnover back" cancels the
// turnover in the film's store, read back by sqlite3), and the pill's status
// popover (its Recent rows, its choices reaching the store, Escape, and the
// connect page copying to the X clipboard, read back by xclip), and the
// breakdown room reached by its key taking a note on a shot.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestDisplay.hpp"
#include "support/TestFolder.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Without a session bus, and with a terminal of the test's own on the path.
class Desk : public DesktopSession {
public:
  fs::path marker = root / "terminal-started";

  Desk() : DesktopSession({"bin"}) {
    sessionBus = false;
    const char* path = std::getenv("PATH");
    extraEnvironment["PATH"] = (root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
    // The desktop's terminal: notes that it was started, and from where.
    const fs::path terminal = root / "bin" / "x-terminal-emulator";
    std::ofstream(terminal) << "#!/bin/sh\npwd > '" << marker.string() << ".part'\nmv '" << marker.string()
                            << ".part' '" << marker.string() << "'\n";
    ::chmod(terminal.c_str(), 0755);
  }

  std::string clipboard() const { return run("xclip", {"-o", "-selection", "clipboard"}).output; }
};

fs::path makeRunsTake(const fs::path& folder, int seconds = 20) {
  fs::path take = folder / "harbour.mov";
  ChildRun made = makeTestPattern(take, seconds);
  EXPECT_EQ(made.termination.status, 0) << made.errors;
  return take;
}

}  // namespace

TEST(EditorRunsDesktop, AStoppedRunIsToldWithItsWayOutAndTheTurnoverComesBack) {
  Desk desk;
  std::string turnoverID;
  {
    fs::path take = makeRunsTake(desk.root.path());
    auto [store, asset] = filmOfOneTake(desk.film, take, 20);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    std::vector<std::string> noteIDs;
    for (const char* text : {"Open on the harbour", "Hold the ferry longer"})
      noteIDs.push_back(store->notes()
                            .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, NoteFields{})
                            .id);
    const Turnover t =
        store->turnovers().turnOver(noteIDs, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    turnoverID = t.id;
    store->turnovers().modifyTurnover(t.id, "Cutting", [](Turnover& x) {
      x.state = TurnoverState::failed;
      x.readBackApproved = true;
    });
    const double now = double(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    EditorRun run("run-desk", EditorJob::turnover, EditorRunState::failed, "claudeCode", "", t.id, std::nullopt,
                  std::nullopt, now - 120);
    run.reason = EditorRunReason::notSignedIn;
    run.startedAt = now - 110;
    run.endedAt = now - 60;
    store->runs().saveRun(run);
  }
  // Korvessan starts the editor for this film itself.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("claudeCode"));
  desk.start();

  auto notice = desk.waitForItem([](const JSONValue& t) { return named(t, "editorStoppedNotice"); });
  ASSERT_TRUE(notice) << "the cutting panel told no stop";
  EXPECT_TRUE(withText(*notice, "The editor stopped: Claude Code isn’t signed in."));
  EXPECT_TRUE(withText(*notice,
                       "Open a terminal, run claude, and sign in. Then try again. Cut 2 isn’t finished; "
                       "notes 1–2 are still turned over."));
  // The cut room carries the stop: the window's banner stays away.
  EXPECT_FALSE(named(desk.items(), "editorRunBanner"));
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("stopped");
        return read.find("signed in") != std::string::npos && read.find("Take the turnover back") != std::string::npos;
      },
      120s))
      << read;

  {
    SCOPED_TRACE("Open a terminal starts the desktop's terminal program in the home folder");
    auto button = desk.waitForItem([](const JSONValue& t) { return named(t, "stopAction-openTerminal"); });
    ASSERT_TRUE(button);
    desk.click(*button);
    ASSERT_TRUE(waitFor([&] { return fs::exists(desk.marker); })) << "no terminal was started";
    EXPECT_EQ(trimmed(readFile(desk.marker)), (desk.root / "home").string());
  }
  {
    SCOPED_TRACE("Take the turnover back cancels it in the store");
    EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.state') FROM turnovers WHERE id = '" + turnoverID + "'"),
              "failed");
    auto button = desk.waitForItem([](const JSONValue& t) { return named(t, "stopAction-takeBack"); });
    ASSERT_TRUE(button);
    desk.click(*button);
    EXPECT_TRUE(waitFor([&] {
      return desk.sql("SELECT json_extract(payload, '$.state') FROM turnovers WHERE id = '" + turnoverID + "'") ==
             "cancelled";
    })) << desk.sql("SELECT payload FROM turnovers");
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* { return named(t, "editorStoppedNotice") ? nullptr : &t; }));
  }
}

namespace {

// A film whose one sequence runs `lengths` seconds in turn, each kept as a
// cut, for a director who runs an agent of their own.
std::vector<ReviewCut> keptCuts(Desk& desk, const std::vector<double>& lengths) {
  fs::path take = makeRunsTake(desk.root.path(), 30);
  auto store = ProjectStore::create(desk.film, "Night Ferry");
  MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
  std::vector<ReviewCut> cuts;
  for (size_t i = 0; i < lengths.size(); ++i) {
    // Each change under its own id: a repeated id is taken as already made.
    store->update(store->revision(), "desktop-cut-" + std::to_string(i), "{}", "Cut the take", [&](Project& p) {
      if (p.assets.empty()) p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      cut.width = 96;
      cut.height = 54;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Harbour", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(lengths[i])), 1)};
    });
    cuts.push_back(store->cuts().createCut("Cut " + std::to_string(i + 1), std::nullopt, std::nullopt));
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  return cuts;
}

std::string directing(const Desk& desk, const std::string& field) {
  return desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$." + field + "') FROM directing WHERE key = 'state'");
}

const JSONValue* idlePage(const JSONValue& t) {
  return named(t, "editorIdlePage");
}

}  // namespace

// Clicks the item where the tree last put it until `done`: on a loaded
// machine a popover still settling can move it from under the first click.
// A control that has already changed is no longer found and not clicked.
template <class Done>
bool clickUntil(Desk& desk, const std::string& name, Done done) {
  for (int attempt = 0; attempt < 4 && !done(); ++attempt) {
    auto item = desk.waitForItem([&](const JSONValue& t) { return named(t, name); }, 30s);
    if (!item) break;
    desk.click(*item);
    if (waitFor(done, 20s)) return true;
  }
  return done();
}

TEST(EditorRunsDesktop, TheStatusPopoverTellsWhatHappenedAndItsChoicesReachTheStore) {
  Desk desk;
  const auto cuts = keptCuts(desk, {20, 26});
  ASSERT_EQ(cuts.size(), 2u);
  desk.start();

  auto pill = desk.waitForItem([](const JSONValue& t) { return named(t, "editorPillButton"); });
  ASSERT_TRUE(pill);
  desk.click(*pill);
  // Read once the popover has grown to its full size.
  auto page = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* found = idlePage(t);
    return found && json::asDouble((*found)["width"]) == 360.0 ? found : nullptr;
  });
  ASSERT_TRUE(page) << "the pill opened no status popover";
  // Newest first, the second cut with its change in running time read from the store.
  auto newest = named(*page, "recent-" + cuts[1].id);
  auto older = named(*page, "recent-" + cuts[0].id);
  ASSERT_TRUE(newest && older) << json::dump(*page);
  EXPECT_TRUE(withText(*newest, "Cut 2 is ready. +6 s.")) << json::dump(*newest);
  EXPECT_TRUE(withText(*older, "Cut 1 is ready.")) << json::dump(*older);
  EXPECT_LT(*json::asDouble((*newest)["y"]), *json::asDouble((*older)["y"]));
  // The film's takes are looked at as it opens; once that is done the status is idle.
  EXPECT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* idle = idlePage(t);
        return idle ? withText(*idle, "Nothing in progress. Write notes on Cut 2 and turn them over when you’re done.")
                    : nullptr;
      },
      60s))
      << json::dump(*page);
  EXPECT_TRUE(withText(*page, "Your own session. Korvessan shows what it does but can’t start or pause it."));
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("popover");
        return read.find("is ready. +6 s") != std::string::npos && read.find("Pause editor") != std::string::npos;
      },
      60s))
      << read;

  {
    SCOPED_TRACE("a freedom row stores the film's latitude");
    EXPECT_TRUE(clickUntil(desk, "latitude-free", [&] { return directing(desk, "latitude") == "free"; }))
        << desk.sql("SELECT * FROM directing");
  }
  {
    SCOPED_TRACE("Pause editor stores the pause and the button turns to Resume");
    EXPECT_TRUE(clickUntil(desk, "pauseEditor", [&] { return directing(desk, "editorPaused") == "1"; }));
    EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "resumeEditor"); }));
  }
  {
    SCOPED_TRACE("Escape closes the popover");
    desk.key("Escape");
    EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* { return idlePage(t) ? nullptr : &t; }));
  }
  {
    SCOPED_TRACE("a cut's row watches that cut and closes the popover");
    pill = desk.waitForItem([](const JSONValue& t) { return named(t, "editorPillButton"); });
    ASSERT_TRUE(pill);
    desk.click(*pill);
    const std::string row = "recent-" + cuts[0].id;
    auto first = desk.waitForItem([&](const JSONValue& t) { return named(t, row); });
    ASSERT_TRUE(first);
    desk.click(*first);
    EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
      const JSONValue* picker = named(t, "cutPicker");
      return !idlePage(t) && picker && withText(*picker, "Cut 1") ? &t : nullptr;
    })) << json::dump(desk.items());
  }
}

TEST(EditorRunsDesktop, TheConnectPageCopiesTheConfigurationToTheDesktopsClipboard) {
  Desk desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
        .set("editorRunsOn", std::string("yourOwn"));
  }
  desk.start();
  auto pill = desk.waitForItem([](const JSONValue& t) { return named(t, "editorPillButton"); });
  ASSERT_TRUE(pill);
  desk.click(*pill);
  auto page = desk.waitForItem(idlePage);
  ASSERT_TRUE(page);
  EXPECT_TRUE(withText(*page, "No editor has opened this film yet."));
  auto connect = withText(*page, "Connect an editor…");
  ASSERT_TRUE(connect) << json::dump(*page);
  desk.click(*connect);

  auto connecting = desk.waitForItem([](const JSONValue& t) { return named(t, "connectEditorPage"); });
  ASSERT_TRUE(connecting);
  auto config = named(*connecting, "mcpConfig");
  ASSERT_TRUE(config);
  const std::string shown = *json::asString((*config)["text"]);
  const JSONValue parsed = JSONValue::parse(shown);
  EXPECT_EQ(parsed["mcpServers"]["korvessan"]["args"], JSONValue::array({"mcp"}));
  // The film is open with its store: the request can be copied too.
  EXPECT_TRUE(withText(*connecting, "Then paste this into your editor to start:"));

  auto copy = named(*connecting, "copy-Copy configuration");
  ASSERT_TRUE(copy);
  desk.click(*copy);
  EXPECT_TRUE(waitFor([&] { return desk.clipboard() == shown; })) << desk.clipboard();
  auto request = named(*connecting, "copy-Copy request for your editor");
  ASSERT_TRUE(request);
  desk.click(*request);
  EXPECT_TRUE(waitFor([&] { return desk.clipboard().find(desk.film.string()) != std::string::npos; }))
      << desk.clipboard();

  // Escape leaves the page for the sections, then closes the popover.
  desk.key("Escape");
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return idlePage(t) && !named(t, "connectEditorPage") && named(t, "freedomSection") ? &t : nullptr;
  }));
  desk.key("Escape");
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* { return idlePage(t) ? nullptr : &t; }));
}

TEST(EditorRunsDesktop, TheBreakdownRoomTakesANoteOnAShot) {
  Desk desk;
  const std::string close = "shot-close";
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    // The director OK'd the script and the editor's plan of its shots.
    store->prep().importScript("INT. FERRY - DUSK\n\nMara stands at the rail.\n", "ferry.fountain", std::nullopt,
                               ScriptKind::script);
    store->prep().changeScript("OK", [](AVScript& s) { s.okAt = 1.7e9; });
    store->prep().changeBreakdown("Planned", [&](Breakdown& b) {
      BreakdownSetup setup;
      setup.id = "setup-harbour";
      setup.number = 1;
      setup.name = "Harbour at dusk";
      b.setups = {setup};
      BreakdownShot a;
      a.id = "shot-wide";
      a.code = "1A";
      a.setupID = setup.id;
      a.what = "The ferry leaves the harbour";
      a.size = ShotSize::wide;
      a.seconds = 6;
      BreakdownShot c = a;
      c.id = close;
      c.code = "1B";
      c.what = "Mara at the rail";
      c.size = ShotSize::close;
      c.seconds = 4;
      b.shots = {a, c};
      b.okAt = 1.7e9;
    });
  }
  desk.start();
  // The film opens on its breakdown; the rooms' keys go to the script and back.
  const auto selected = [](const std::string& room) {
    return [room](const JSONValue& t) -> const JSONValue* {
      const JSONValue* entry = named(t, "room-" + room);
      return entry && json::asBool(json::member(*entry, "selected")).value_or(false) ? entry : nullptr;
    };
  };
  ASSERT_TRUE(desk.waitForItem(selected("breakdown"))) << json::dump(desk.items());
  // Each page opens at its head, its list standing at its beginning: read
  // once its rows are there and its beginning has stood for two trees.
  const auto atHead = [&](const std::string& list, const std::string& row) -> ::testing::AssertionResult {
    JSONValue last;
    const auto page = desk.waitForItem([&](const JSONValue& t) -> const JSONValue* {
      const JSONValue* shown = named(t, list);
      if (!shown || !shown->contains("scrollY") || !named(*shown, row)) return nullptr;
      const bool settled = json::member(*shown, "scrollTop") == json::member(last, "scrollTop");
      last = *shown;
      return settled ? shown : nullptr;
    });
    if (!page) return ::testing::AssertionFailure() << list << " never settled";
    if (json::member(*page, "scrollY") == json::member(*page, "scrollTop")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << list << " stands at " << json::dump(json::member(*page, "scrollY"))
                                         << " where its beginning is " << json::dump(json::member(*page, "scrollTop"));
  };
  EXPECT_TRUE(atHead("breakdownList", "shot-" + close));
  ASSERT_TRUE(desk.keyUntil("ctrl+1", selected("script"))) << "Ctrl+1 left the breakdown showing";
  EXPECT_TRUE(atHead("scriptPage", "rowNumber"));
  auto row = desk.keyUntil("ctrl+2", [&](const JSONValue& t) -> const JSONValue* {
    return named(t, "breakdownRoom") ? named(t, "shot-" + close) : nullptr;
  });
  ASSERT_TRUE(row) << "Ctrl+2 showed no breakdown: " << json::dump(desk.items());
  EXPECT_TRUE(atHead("breakdownList", "shot-" + close)) << "back from the script";
  desk.click(*row);
  auto field = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* code = named(t, "inspectorCode");
    return code && withText(*code, "1B") ? named(t, "noteField") : nullptr;
  });
  ASSERT_TRUE(field) << json::dump(desk.items());
  desk.click(*field);
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "20", "Hold on her longer"});
  EXPECT_EQ(typed.termination.status, 0) << typed.errors;
  auto add = desk.waitForItem([](const JSONValue& t) { return named(t, "addNote"); });
  ASSERT_TRUE(add);
  // The field holds the words before the button is pressed.
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* f = named(t, "noteField");
    return f && findItem(
                    *f,
                    [](const JSONValue& n) { return json::asString(json::member(n, "text")) == "Hold on her longer"; })
               ? f
               : nullptr;
  })) << json::dump(desk.items());
  desk.click(*add);
  const std::string query =
      "SELECT json_extract(CAST(payload AS TEXT), '$.notes[0].text') || '|' || "
      "json_extract(CAST(payload AS TEXT), '$.notes[0].shotIDs[0]') FROM directing WHERE key = 'breakdown'";
  EXPECT_TRUE(waitFor([&] { return desk.sql(query) == "Hold on her longer|" + close; })) << desk.sql(query);

  // The shoot list prints through the desktop's print dialog (to a PDF file
  // here, as no printer is set up); Escape closes it and prints nothing.
  const fs::path printed = desk.root / "home" / "print.pdf";
  std::string dialog;
  const auto shown = [&] {
    ChildRun found = desk.run("xdotool", {"search", "--name", "^Print the shoot list$"});
    dialog = trimmed(found.output);
    if (auto n = dialog.find('\n'); n != std::string::npos) dialog = dialog.substr(0, n);
    return found.termination.status == 0 && !dialog.empty();
  };
  // A click while the room lays out again after the note can be lost.
  ASSERT_TRUE(clickUntil(desk, "printShootList", shown)) << "no print dialog";
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("print");
        return read.find("Print") != std::string::npos;
      },
      60s))
      << read;
  desk.run("xdotool", {"windowfocus", dialog});
  desk.run("xdotool", {"key", "--window", dialog, "Escape"});
  EXPECT_TRUE(waitFor([&] {
    return desk.run("xdotool", {"search", "--name", "^Print the shoot list$"}).output.empty();
  })) << "Escape kept the print dialog";
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "breakdownRoom"); }));
  EXPECT_FALSE(fs::exists(printed));
}

// A film whose first footage is still being logged, with nobody chosen to
// edit: "Who's editing?" opens by itself and takes the keyboard, so Escape
// answers its Cancel and the sheet goes, the film window keeping the keys.
TEST(EditorRunsDesktop, TheWhoIsEditingSheetThatOpensByItselfAnswersEscape) {
  Desk desk;
  {
    fs::path take = makeRunsTake(desk.root.path(), 60);
    auto made = filmOfOneTake(desk.film, take, 60);
  }
  desk.start();
  auto sheet = desk.waitForItem([](const JSONValue& t) { return named(t, "editorSetupSheet"); });
  ASSERT_TRUE(sheet) << "\"Who’s editing?\" never opened by itself";
  EXPECT_TRUE(withText(*sheet, "Who’s editing?"));
  const fs::path shot = desk.root / "shots" / "who-is-editing.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);

  // One press, not pressed again: a sheet that had not taken the keyboard
  // would let it fall through to the window below.
  desk.key("Escape");
  EXPECT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* { return named(t, "editorSetupSheet") ? nullptr : &t; }, 20s))
      << "Escape left the sheet open";
  EXPECT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
}

// The sheet's start-work choice stands in a settings row on the settings
// card, and a click on "Ask me first" there picks it in the running window.
TEST(EditorRunsDesktop, TheWhoIsEditingSheetsStartWorkRowTakesAClick) {
  Desk desk;
  {
    fs::path take = makeRunsTake(desk.root.path(), 60);
    auto made = filmOfOneTake(desk.film, take, 60);
  }
  desk.start();
  auto sheet = desk.waitForItem([](const JSONValue& t) { return named(t, "startWorkRow"); });
  ASSERT_TRUE(sheet) << "the sheet shows no start-work row";
  const JSONValue* ask = withText(*sheet, "Ask me first");
  const JSONValue* away = withText(*sheet, "Right away");
  ASSERT_TRUE(ask && away);
  const std::string chosenInk = away->value("color", "");
  const std::string otherInk = ask->value("color", "");
  ASSERT_NE(chosenInk, otherInk) << "the choice shows no chosen segment";
  desk.click(*ask);
  EXPECT_TRUE(desk.waitForItem(
      [&](const JSONValue& t) -> const JSONValue* {
        const JSONValue* row = named(t, "startWorkRow");
        const JSONValue* now = row ? withText(*row, "Ask me first") : nullptr;
        const JSONValue* before = row ? withText(*row, "Right away") : nullptr;
        return now && before && now->value("color", "") == chosenInk && before->value("color", "") == otherInk
                   ? now
                   : nullptr;
      },
      20s))
      << "a click on Ask me first left Right away chosen";
}

// After Escape on "Who’s editing?", the popover tells the work the pill
// tells (footage still to log), in the pill's own words, and nothing there
// says a cut is being made.
TEST(EditorRunsDesktop, ThePopoverSaysWhatThePillSaysOnceWhoIsEditingIsLeft) {
  Desk desk;
  {
    fs::path take = makeRunsTake(desk.root.path(), 60);
    auto made = filmOfOneTake(desk.film, take, 60);
  }
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "editorSetupSheet"); }))
      << "\"Who’s editing?\" never opened by itself";
  desk.key("Escape");
  ASSERT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* { return named(t, "editorSetupSheet") ? nullptr : &t; }, 20s));
  const auto pillText = [&] {
    const JSONValue all = desk.items();
    const JSONValue* button = named(all, "editorPillButton");
    const JSONValue* text = button ? named(*button, "text") : nullptr;
    return text ? text->value("text", "") : std::string();
  };
  std::string said;
  ASSERT_TRUE(waitFor(
      [&] {
        said = pillText();
        return said.rfind("Logging ", 0) == 0;
      },
      90s))
      << "the pill said " << said;
  auto pill = desk.waitForItem([](const JSONValue& t) { return named(t, "editorPillButton"); });
  ASSERT_TRUE(pill);
  desk.click(*pill);
  auto page = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* found = idlePage(t);
    return found && json::asDouble((*found)["width"]) == 360.0 ? found : nullptr;
  });
  ASSERT_TRUE(page) << "the pill opened no status popover";
  const JSONValue* sentence = named(*page, "statusSentence");
  ASSERT_TRUE(sentence);
  EXPECT_EQ(sentence->value("text", ""), said + ".");
  EXPECT_TRUE(withText(*page, said)) << "the chip did not say what the pill says: " << json::dump(*page);
  EXPECT_FALSE(findItem(*page, [](const JSONValue& n) {
    return n.value("text", "").find("Cutting") != std::string::npos;
  })) << json::dump(*page);
  // The status section's head: the gem, "Editor", and the chip at the far
  // end in mono type; the sentence under it small and secondary.
  const JSONValue* header = named(*page, "statusHeader");
  ASSERT_TRUE(header) << "the status section has no head";
  const JSONValue* title = named(*header, "statusTitle");
  const JSONValue* chip = named(*header, "statusChip");
  ASSERT_TRUE(title && chip);
  EXPECT_EQ(title->value("text", ""), "Editor");
  EXPECT_TRUE(findItem(*header, [](const JSONValue& n) { return n.value("type", "") == "GemMark"; }))
      << "no gem before the title";
  EXPECT_GT(chip->value("x", 0.0), title->value("x", 0.0) + title->value("width", 0.0) + 8);
  EXPECT_NEAR(chip->value("x", 0.0) + chip->value("width", 0.0), header->value("x", 0.0) + header->value("width", 0.0),
              1)
      << "the chip stands short of the section's end";
  const JSONValue* chipText = findItem(*chip, [](const JSONValue& n) { return n.contains("fontFamily"); });
  ASSERT_TRUE(chipText);
  EXPECT_EQ(chipText->value("fontResolvedFamily", ""), "JetBrains Mono") << "the chip's words are not mono";
  EXPECT_LT(sentence->value("fontPixels", 99.0), 13) << "the sentence is not in small type";
  EXPECT_GT(sentence->value("y", 0.0), header->value("y", 0.0) + header->value("height", 0.0) - 1);
  const fs::path shot = desk.root / "shots" / "popover-after-who-is-editing.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);
  desk.key("Escape");
}
