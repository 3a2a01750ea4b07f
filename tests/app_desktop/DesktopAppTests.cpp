// The running korvessan-app on an X server of the test's own, with a session
// bus whose screen saver is a stand-in: the director's keys and clicks go in
// through xdotool, and what comes out is read where the director would see
// it (a screenshot read by tesseract, the clipboard through xclip, the
// recent-files list through xmllint) and in the film's store through sqlite3.
// Where things are in the window comes from the item tree the application
// writes when asked (under test only).
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/SessionBus.hpp"
#include "support/TestDisplay.hpp"
#include "support/TestFolder.hpp"

#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <variant>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The first shown item whose text holds `text`.
const JSONValue* holdingText(const JSONValue& tree, const std::string& text) {
  return findItem(tree, [&](const JSONValue& n) {
    auto t = json::asString(json::member(n, "text"));
    return t && t->find(text) != std::string::npos;
  });
}

std::string litListing(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return "[" + out + "]";
}

// A 60-second take, small enough to play at once on any machine.
fs::path makeTake(const fs::path& folder) {
  fs::path take = folder / "harbour.mov";
  ChildRun made = makeTestPattern(take, 60);
  EXPECT_EQ(made.termination.status, 0) << made.errors;
  return take;
}

// One X server, one session bus with the stand-in screen saver, one
// application, all on folders of the test's own.
// Qt draws its own folder panel in its plain style, or in Fusion's once the
// window's controls have taken that style; Fusion's names its list as the
// files panel's. Either is the folder panel.
const JSONValue* folderPanelList(const JSONValue& tree) {
  if (const JSONValue* plain = named(tree, "folderDialogListView")) return plain;
  return named(tree, "fileDialogListView");
}

class RunningApp : public DesktopSession {
public:
  RunningApp() {
    extraEnvironment["KORVESSAN_SOUNDS_PATH"] = (root / "Sounds").string();
    extraEnvironment["KORVESSAN_STYLES_PATH"] = (root / "Styles").string();
  }

  ::testing::AssertionResult screenShows(const std::string& name, const std::string& text) const {
    std::string read;
    if (waitFor(
            [&] {
              read = screenText(name);
              return read.find(text) != std::string::npos;
            },
            120s))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen never showed \"" << text << "\"; last read:\n" << read;
  }

  std::vector<std::string> screenSaverCalls() const {
    std::vector<std::string> out;
    std::istringstream in(readFile(saverLog));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ready\t", 0) != 0) out.push_back(line);
    return out;
  }
};

// The paths of the takes the film holds, in order, as one line.
std::string heldTakePaths(RunningApp& desk) {
  return desk.sql(
      "SELECT group_concat(path, ' ') FROM (SELECT json_extract(a.value, '$.path') AS path FROM state, "
      "json_each(json_extract(CAST(state.payload AS TEXT), '$.assets')) AS a ORDER BY path)");
}

// The folder panel opened from the palette's first row for footage.
void openFootageFolderPanel(RunningApp& desk) {
  desk.key("ctrl+k");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel"); })) << "Ctrl+K opened nothing";
  desk.type("folder of footage");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "commandRow" &&
             json::asString(json::member(n, "title")) == "Bring a folder of footage…" &&
             json::asBool(json::member(n, "selected")) == true;
    });
  })) << "the folder row isn't first";
  desk.key("Return");
  ASSERT_TRUE(desk.waitForItem(folderPanelList)) << "the panel was not the folder panel";
}

const JSONValue* bringButton(const JSONValue& tree) {
  return findItem(tree, [](const JSONValue& n) {
    return json::asString(json::member(n, "text")) == "Bring" &&
           json::asString(json::member(n, "type")).value_or("").find("Button") != std::string::npos;
  });
}

TEST(DesktopApp, TheDirectorsQuestionsPanelsClipboardAndScreenWorkInTheRunningApplication) {
  RunningApp desk;
  // The film: one take cut and kept, so it opens on the cut room, with the
  // director running an editor session of their own.
  fs::path take = makeTake(desk.root.path());
  std::string cutID;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 60);
    cutID = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt).id;
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  // A clip where the footage panel opens, so an Escape that imported would show.
  fs::copy_file(take, desk.root / "Videos" / "pickup.mov");
  const std::string assetsBefore = desk.sql("SELECT COUNT(*) FROM events WHERE summary LIKE 'Import%'");

  desk.startDisplay();
  desk.startSession();
  desk.startApp();

  {
    SCOPED_TRACE("opening the film lists it among the recent files");
    const fs::path list = desk.root / "data" / "recently-used.xbel";
    const std::string uri = "file://" + desk.root.path().string() + "/Night%20Ferry.korvessan";
    EXPECT_TRUE(waitFor([&] {
      ChildRun r = desk.run(
          "xmllint",
          {"--xpath", "string(//*[local-name()='bookmark'][@href='" + uri + "']//*[local-name()='application']/@name)",
           list.string()});
      return r.termination.status == 0 && trimmed(r.output) == "Korvessan";
    })) << readFile(list);
  }

  {
    SCOPED_TRACE("Copy Request for Your Editor puts the request on the clipboard");
    auto more = desk.waitForItem([](const JSONValue& t) { return named(t, "notesSheetMore"); });
    ASSERT_TRUE(more);
    desk.click(centre(*more));
    auto entry = desk.waitForItem([](const JSONValue& t) { return holdingText(t, "Copy Request for Your Editor"); });
    ASSERT_TRUE(entry);
    desk.click(centre(*entry));
    const std::string expected = "Check my Korvessan film at " + desk.film.string() + " for anything waiting on you.";
    std::string pasted;
    EXPECT_TRUE(waitFor([&] {
      pasted = desk.run("xclip", {"-o", "-selection", "clipboard"}).output;
      return pasted == expected;
    })) << pasted;
  }

  {
    SCOPED_TRACE("a playing cut holds the screen saver off once, and gives it back on stop");
    // Played only once the picture is prepared, so nothing but the keys starts or stops it.
    ASSERT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* {
          const JSONValue* stage = named(t, "filmStage");
          return stage && !findItem(*stage,
                                    [](const JSONValue& n) {
                                      return json::asString(json::member(n, "objectName")) == "preparingBadge";
                                    })
                     ? stage
                     : nullptr;
        },
        180s));
    desk.key("space");
    ASSERT_TRUE(waitFor([&] { return !desk.screenSaverCalls().empty(); })) << "no Inhibit came";
    EXPECT_EQ(desk.screenSaverCalls(), (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a cut\t41"}));
    desk.key("space");
    ASSERT_TRUE(waitFor([&] { return desk.screenSaverCalls().size() >= 2; })) << "no UnInhibit came";
    EXPECT_EQ(desk.screenSaverCalls(),
              (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a cut\t41", "UnInhibit\t41"}));
  }

  auto lockPicture = [&] {
    ProjectStore store(desk.film);
    store.directing().lockPicture(cutID, true);
  };
  auto pictureEvents = [&] { return desk.sql("SELECT summary FROM events WHERE summary LIKE '%picture' ORDER BY id"); };
  auto askToUnlock = [&] {
    std::optional<JSONValue> alert;
    // The titlebar may still be settling when the chip first shows: a click
    // that found nothing is tried again where the chip is then. Once the
    // alert is up, its scrim takes any later click.
    for (int attempt = 0; attempt < 5 && !alert; ++attempt) {
      auto chip = desk.waitForItem([](const JSONValue& t) { return named(t, "pictureLockChip"); });
      ASSERT_TRUE(chip) << "the lock chip never showed";
      desk.click(centre(*chip));
      alert = desk.waitForItem([](const JSONValue& t) { return named(t, "desktopAlert"); }, 15s);
    }
    ASSERT_TRUE(alert) << "no alert came";
    const JSONValue* unlock = named(*alert, "desktopAlertButton0");
    const JSONValue* cancel = named(*alert, "desktopAlertButton1");
    ASSERT_TRUE(unlock && cancel);
    EXPECT_EQ(json::asString(json::member(*unlock, "text")), "Unlock Picture");
    EXPECT_EQ(json::asString(json::member(*cancel, "text")), "Cancel");
    // The default button stands at the trailing end.
    EXPECT_GT(centre(*unlock).first, centre(*cancel).first);
  };

  {
    SCOPED_TRACE("the lock chip asks before unlocking, and Return unlocks");
    lockPicture();
    askToUnlock();
    EXPECT_TRUE(desk.screenShows("unlock", "Unlock picture?"));
    desk.key("Return");
    EXPECT_TRUE(waitFor([&] { return pictureEvents() == "Locked picture\nUnlocked picture"; })) << pictureEvents();
  }

  {
    SCOPED_TRACE("asked again, Escape keeps the picture locked");
    lockPicture();
    askToUnlock();
    desk.key("Escape");
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* { return named(t, "desktopAlert") ? nullptr : &t; }));
    EXPECT_EQ(pictureEvents(), "Locked picture\nUnlocked picture\nLocked picture");
    EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "pictureLockChip"); }, 10s));
  }

  {
    SCOPED_TRACE("Ctrl+I shows the footage panel; Escape closes it and brings nothing in");
    desk.key("ctrl+i");
    auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); });
    ASSERT_TRUE(title) << "no panel came";
    EXPECT_EQ(json::asString(json::member(*title, "text")), "Bring footage");
    EXPECT_TRUE(desk.screenShows("panel", "Bring footage"));
    {
      SCOPED_TRACE("Qt's own panel is drawn in the kit's dark colours, its title light on it");
      EXPECT_EQ(json::asString(json::member(*title, "color")), "#fff1f2f4");
      const JSONValue shown = desk.items();
      const JSONValue* panel = findItem(shown, [](const JSONValue& n) {
        return json::asString(json::member(n, "type")) == "PopupItem" && findItem(n, [](const JSONValue& c) {
                 return json::asString(json::member(c, "objectName")) == "dialogTitleBarLabel";
               });
      });
      ASSERT_TRUE(panel);
      std::vector<std::string> white;
      (void)findItem(*panel, [&](const JSONValue& n) {
        const std::string colour = json::asString(json::member(n, "color")).value_or("");
        if (json::asString(json::member(n, "type")) == "Rectangle" && colour == "#ffffffff") white.push_back(colour);
        return false;
      });
      EXPECT_TRUE(white.empty()) << white.size() << " white parts in the panel";
    }
    desk.key("Escape");
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }));
    EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM events WHERE summary LIKE 'Import%'"), assetsBefore);
    EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'asset.added'"), "0");
  }

  {
    SCOPED_TRACE("quitting while a cut plays gives the screen back");
    desk.key("space");
    ASSERT_TRUE(waitFor([&] { return desk.screenSaverCalls().size() >= 3; })) << "no second Inhibit came";
    desk.app->signal(SIGTERM);
    auto ended = desk.app->waitFor(60s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::exit, 0}));
    desk.app.reset();
    // The application waits for the screen saver's answer only so long; on a
    // loaded machine the stand-in may write its line after the application
    // has gone.
    waitFor([&] { return desk.screenSaverCalls().size() >= 4; }, 10s);
    EXPECT_EQ(desk.screenSaverCalls(),
              (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a cut\t41", "UnInhibit\t41",
                                        "Inhibit\tKorvessan\tPlaying a cut\t42", "UnInhibit\t42"}));
  }
}

TEST(DesktopApp, CtrlReturnTurnsOverFromTheSheetAndANotesLinkGoesToTheClipboard) {
  RunningApp desk;
  // The film: one take cut, and three notes written on the cut.
  fs::path take = makeTake(desk.root.path());
  std::vector<std::string> noteIDs;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 60);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    for (const char* text : {"Open on the harbour", "Lose the second wave", "Hold the ferry longer"})
      noteIDs.push_back(store->notes()
                            .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, NoteFields{})
                            .id);
  }
  // No editor of Korvessan's own, so the turnover waits where the test leaves it.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));

  desk.startDisplay();
  desk.startSession();
  desk.startApp();

  {
    SCOPED_TRACE("the titlebar's Turn over opens the turnover sheet");
    // The titlebar may still be settling when the button first shows: a click
    // that opened nothing is tried again; a click while the sheet shows only
    // asks for the same sheet.
    std::optional<JSONValue> sheet;
    for (int attempt = 0; attempt < 5 && !sheet; ++attempt) {
      auto button = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
        const JSONValue* b = named(t, "primaryButton");
        return b && json::asString(json::member(*b, "text")) == "Turn over" ? b : nullptr;
      });
      ASSERT_TRUE(button) << "the titlebar offered no Turn over";
      desk.click(centre(*button));
      sheet = desk.waitForItem([](const JSONValue& t) { return named(t, "turnoverSheet"); }, 15s);
    }
    ASSERT_TRUE(sheet) << "the sheet never opened";
    EXPECT_TRUE(holdingText(*sheet, "Turn over 3 notes"));
    EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM turnovers"), "0");
  }

  {
    SCOPED_TRACE("while the sheet shows, Ctrl+Return turns over once and the titlebar does nothing more");
    desk.key("ctrl+Return");
    EXPECT_TRUE(waitFor([&] { return desk.sql("SELECT COUNT(*) FROM turnovers") == "1"; }))
        << "Ctrl+Return on the sheet turned nothing over";
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* { return named(t, "turnoverSheet") ? nullptr : &t; }));
    EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM json_each((SELECT payload FROM turnovers), '$.noteIDs')"), "3");
    // Two enabled shortcuts on one key would have run neither; the titlebar's
    // alone would have opened the sheet again rather than turning over.
    EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'turnover.updated'"), "1")
        << desk.sql("SELECT summary FROM events WHERE kind = 'turnover.updated'");
  }

  {
    SCOPED_TRACE("Copy Link to Note 3 on the cutting panel puts the note's link on the clipboard");
    {
      ProjectStore store(desk.film);
      const auto turnover = store.turnovers().turnovers().back();
      // As if the director had OKed the read-back and the editor had cut note 1.
      store.turnovers().modifyTurnover(turnover.id, "Cutting", [&](Turnover& t) {
        t.state = TurnoverState::cutting;
        t.readBackApproved = true;
        t.progress = {{noteIDs[0], NoteProgress::done}};
      });
    }
    const std::string third = desk.sql("SELECT id FROM comments WHERE json_extract(payload, '$.number') = 3");
    ASSERT_EQ(third, noteIDs[2]);
    // Right-clicking the row opens its menu; the row may still be moving into place.
    std::optional<JSONValue> entry;
    for (int attempt = 0; attempt < 5 && !entry; ++attempt) {
      auto row = desk.waitForItem([](const JSONValue& t) {
        return findItem(t, [](const JSONValue& n) {
          return json::asString(json::member(n, "objectName")) == "stepRow" && holdingText(n, "Hold the ferry longer");
        });
      });
      ASSERT_TRUE(row) << "the cutting panel showed no row for note 3";
      const auto at = centre(*row);
      ChildRun r = desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(at.first),
                                        std::to_string(at.second), "click", "3"});
      EXPECT_EQ(r.termination.status, 0) << r.errors;
      entry = desk.waitForItem([](const JSONValue& t) { return holdingText(t, "Copy Link to Note 3"); }, 15s);
    }
    ASSERT_TRUE(entry) << "no menu came";
    desk.click(centre(*entry));
    std::string pasted;
    EXPECT_TRUE(waitFor([&] {
      pasted = desk.run("xclip", {"-o", "-selection", "clipboard"}).output;
      return pasted == "korvessan://note/" + third;
    })) << pasted;
  }
}

TEST(DesktopApp, MusicBroughtInAsFootageGoesToTheLibraryWithItsToast) {
  RunningApp desk;
  fs::path take = makeTake(desk.root.path());
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 60);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  const fs::path song = desk.root / "Videos" / "Lighthouse.wav";
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=48000:duration=6", song.string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;

  desk.startDisplay();
  desk.startSession();
  desk.startApp();

  desk.key("ctrl+i");
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); })) << "no panel came";
  // The panel's path field, then the song's path typed in.
  desk.key("ctrl+l");
  desk.focus();
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "30", song.string()});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  desk.key("Return");

  EXPECT_TRUE(waitFor([&] { return fs::exists(desk.root / "Sounds" / "Lighthouse.wav"); }, 120s))
      << "the song never reached the library";
  // The toast stays 8 s: its words are looked for in the window's items.
  EXPECT_TRUE(desk.waitForItem(
      [](const JSONValue& t) { return holdingText(t, "Lighthouse is music, so it’s in your Library"); }, 60s))
      << "no toast told of the song";
  EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'asset.added'"), "0");
}

// The film window's Bring footage panel takes several files as the desktop
// picks them: a click and a Ctrl-click bring those two, a click and a
// Shift-click the files between as well, and Ctrl+A lights every file.
TEST(DesktopApp, TheBringFootagePanelTakesSeveralFilesByCtrlShiftAndCtrlA) {
  RunningApp desk;
  fs::path take = makeTake(desk.root.path());
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 60);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  const std::vector<std::string> names = {"bay.mov", "cliff.mov", "dock.mov", "eddy.mov"};
  for (const std::string& name : names) {
    ChildRun made = makeTestPattern(desk.root / "Videos" / name, 2);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  const auto row = [](const std::string& name) {
    return [name](const JSONValue& t) {
      return findItem(t, [&](const JSONValue& n) {
        auto id = json::asString(json::member(n, "objectName"));
        return id && id->rfind("fileDialogDelegate", 0) == 0 && holdingText(n, name);
      });
    };
  };
  const auto lit = [&](const JSONValue& t) {
    std::vector<std::string> out;
    for (const std::string& name : names)
      if (const JSONValue* r = row(name)(t); r && json::asBool(json::member(*r, "highlighted")).value_or(false))
        out.push_back(name);
    return out;
  };
  const auto clickHolding = [&](const std::string& name, const char* key) {
    auto at = desk.waitForItem(row(name));
    ASSERT_TRUE(at) << "the panel does not list " << name;
    const auto [x, y] = centre(*at);
    std::vector<std::string> how = {"mousemove", "--window", desk.window, std::to_string(x), std::to_string(y)};
    if (key) how.insert(how.end(), {"keydown", key});
    how.insert(how.end(), {"click", "1"});
    if (key) how.insert(how.end(), {"keyup", key});
    ChildRun clicked = desk.run("xdotool", how);
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
  };
  const auto bring = [&] {
    auto button = desk.waitForItem(bringButton);
    ASSERT_TRUE(button) << "the panel had no Bring button";
    desk.click(*button);
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }, 30s));
  };
  const auto panel = [&] {
    ASSERT_TRUE(desk.keyUntil("ctrl+i", [](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }))
        << "no panel came";
  };
  const auto brought = [&](std::vector<std::string> files) {
    std::vector<std::string> all = {take.string()};
    for (const std::string& f : files) all.push_back((desk.root / "Videos" / f).string());
    std::sort(all.begin(), all.end());
    std::string expected;
    for (const std::string& p : all) expected += (expected.empty() ? "" : " ") + p;
    std::string paths;
    EXPECT_TRUE(waitFor(
        [&] {
          paths = heldTakePaths(desk);
          return paths == expected;
        },
        120s))
        << paths;
  };

  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  {
    SCOPED_TRACE("a click and a Ctrl-click");
    panel();
    clickHolding("bay.mov", nullptr);
    clickHolding("dock.mov", "ctrl");
    EXPECT_TRUE(desk.waitForItem(
        [&](const JSONValue& t) {
          return lit(t) == std::vector<std::string>{"bay.mov", "dock.mov"} ? &t : nullptr;
        },
        20s))
        << litListing(lit(desk.items()));
    bring();
    brought({"bay.mov", "dock.mov"});
  }
  {
    SCOPED_TRACE("a click and a Shift-click");
    panel();
    clickHolding("cliff.mov", nullptr);
    clickHolding("eddy.mov", "shift");
    EXPECT_TRUE(desk.waitForItem(
        [&](const JSONValue& t) {
          return lit(t) == std::vector<std::string>{"cliff.mov", "dock.mov", "eddy.mov"} ? &t : nullptr;
        },
        20s))
        << litListing(lit(desk.items()));
    bring();
    brought(names);
  }
  {
    SCOPED_TRACE("Ctrl+A");
    panel();
    clickHolding("bay.mov", nullptr);
    desk.key("ctrl+a");
    EXPECT_TRUE(desk.waitForItem([&](const JSONValue& t) { return lit(t) == names ? &t : nullptr; }, 20s))
        << litListing(lit(desk.items()));
    desk.key("Escape");
  }
}

TEST(DesktopApp, AFolderChosenInTheFolderPanelBringsBothItsTakesIn) {
  RunningApp desk;
  fs::path take = makeTake(desk.root.path());
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 60);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  // A folder of two takes where the panel opens, beside a file the folder
  // panel does not list.
  const fs::path rushes = desk.root / "Videos" / "Rushes";
  fs::create_directories(rushes);
  for (const char* name : {"quay.mov", "ferry.mov"}) {
    ChildRun made = makeTestPattern(rushes / name, 3);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  fs::copy_file(take, desk.root / "Videos" / "loose.mov");
  ASSERT_EQ(heldTakePaths(desk), take.string());

  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  // The film opens after the window shows; the palette offers its footage
  // once it has.
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));

  // The palette's entry: the folder panel, titled for footage, on ~/Videos.
  ASSERT_NO_FATAL_FAILURE(openFootageFolderPanel(desk));
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); });
  ASSERT_TRUE(title) << "no panel came";
  EXPECT_EQ(json::asString(json::member(*title, "text")), "Bring footage");
  // The folder picked in the list, then the panel's Bring.
  auto rushesRow = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      auto name = json::asString(json::member(n, "objectName"));
      return name && name->rfind("folderDialogDelegate", 0) == 0 && holdingText(n, "Rushes");
    });
  });
  ASSERT_TRUE(rushesRow) << "the panel did not list the folder";
  desk.click(*rushesRow);
  auto bring = desk.waitForItem(bringButton);
  ASSERT_TRUE(bring) << "the panel had no Bring button";
  desk.click(*bring);

  std::vector<std::string> all = {(rushes / "ferry.mov").string(), (rushes / "quay.mov").string(), take.string()};
  std::sort(all.begin(), all.end());
  const std::string expected = all[0] + " " + all[1] + " " + all[2];
  std::string paths;
  EXPECT_TRUE(waitFor(
      [&] {
        paths = heldTakePaths(desk);
        return paths == expected;
      },
      120s))
      << paths;
  EXPECT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }, 30s));
  // The next footage panel opens beside the folder chosen.
  {
    SCOPED_TRACE("a folder typed into the path field, gone into and brought");
    const fs::path pickups = desk.root / "Videos" / "Pickups";
    fs::create_directories(pickups);
    ChildRun made = makeTestPattern(pickups / "gull.mov", 2);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    ASSERT_NO_FATAL_FAILURE(openFootageFolderPanel(desk));
    desk.key("ctrl+l");
    desk.focus();
    ChildRun typed = desk.run("xdotool", {"type", "--delay", "30", pickups.string()});
    ASSERT_EQ(typed.termination.status, 0) << typed.errors;
    desk.key("Return");
    auto again = desk.waitForItem(bringButton);
    ASSERT_TRUE(again);
    desk.click(*again);
    EXPECT_TRUE(waitFor(
        [&] {
          paths = heldTakePaths(desk);
          return paths.find((pickups / "gull.mov").string()) != std::string::npos;
        },
        120s))
        << paths;
  }
  const auto folders = SettingsStore(desk.root / "config" / "korvessan-app.json").value("panelFolders");
  ASSERT_TRUE(folders && std::holds_alternative<JSONValue>(*folders));
  EXPECT_EQ(json::asString(json::member(std::get<JSONValue>(*folders), "footage")), (desk.root / "Videos").string());
}

// The folder panel brings the folder the director lit in its list with the
// arrow keys, as it brings one clicked; a folder gone into and brought at
// once is brought itself, not the row the list lights on coming to it.
TEST(DesktopApp, TheFolderPanelBringsTheFolderTheKeysLitOrTheOneGoneInto) {
  RunningApp desk;
  fs::path take = makeTake(desk.root.path());
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 60);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  // Three folders of a take each; the second holds a folder of its own, so
  // the list lights a row on coming into it.
  const fs::path videos = desk.root / "Videos";
  const fs::path ashore = videos / "Ashore", berth = videos / "Berth", cove = videos / "Cove";
  const fs::path north = berth / "North";
  for (const fs::path& made : {ashore / "ashore.mov", berth / "berth.mov", north / "north.mov", cove / "cove.mov"}) {
    fs::create_directories(made.parent_path());
    ChildRun run = makeTestPattern(made, 2);
    ASSERT_EQ(run.termination.status, 0) << run.errors;
  }
  ASSERT_EQ(heldTakePaths(desk), take.string());

  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  const auto openFolderPanel = [&] {
    ASSERT_NO_FATAL_FAILURE(openFootageFolderPanel(desk));
    // The list is filled before a key moves in it.
    ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) {
      return findItem(t, [](const JSONValue& n) {
        auto name = json::asString(json::member(n, "objectName"));
        return name && name->rfind("folderDialogDelegate", 0) == 0 && holdingText(n, "Cove");
      });
    })) << "the panel did not list the folders";
  };
  const auto bring = [&] {
    auto button = desk.waitForItem(bringButton);
    ASSERT_TRUE(button) << "the panel had no Bring button";
    desk.click(*button);
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }, 30s));
  };
  // What the film holds once it has brought `expected` beside what it held.
  std::vector<std::string> held = {take.string()};
  const auto brings = [&](std::vector<fs::path> expected) {
    for (const fs::path& p : expected) held.push_back(p.string());
    std::sort(held.begin(), held.end());
    std::string want, paths;
    for (const std::string& p : held) want += (want.empty() ? "" : " ") + p;
    EXPECT_TRUE(waitFor(
        [&] {
          paths = heldTakePaths(desk);
          return paths == want;
        },
        120s))
        << "held " << paths << ", not " << want;
  };
  {
    SCOPED_TRACE("Down, Down, then Bring");
    openFolderPanel();
    desk.key("Down");
    desk.key("Down");
    bring();
    brings({cove / "cove.mov"});
  }
  {
    SCOPED_TRACE("a folder gone into with the keys and brought at once");
    openFolderPanel();
    desk.key("Down");
    desk.key("Return");
    ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) {
      return findItem(t, [](const JSONValue& n) {
        auto name = json::asString(json::member(n, "objectName"));
        return name && name->rfind("folderDialogDelegate", 0) == 0 && holdingText(n, "North");
      });
    })) << "the panel did not go into the folder";
    bring();
    brings({berth / "berth.mov", north / "north.mov"});
  }
}

TEST(DesktopApp, TheDailiesRoomCirclesATakeByKeyAndRenamesASceneInItsRow) {
  RunningApp desk;
  // The film: two 12-second takes with sound, logged in one scene, no cut yet.
  std::vector<MediaAsset> takes;
  for (const char* name : {"A001_C001.mov", "A001_C002.mov"}) {
    const fs::path take = desk.root / name;
    ChildRun made = desk.run("ffmpeg", {"-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc2=s=160x90:r=24:d=12",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=frequency=330:sample_rate=48000:duration=12",
                                        "-c:v",
                                        "libx264",
                                        "-preset",
                                        "ultrafast",
                                        "-pix_fmt",
                                        "yuv420p",
                                        "-c:a",
                                        "aac",
                                        "-shortest",
                                        take.string()});
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    takes.push_back(MediaInspector::inspect(take, std::nullopt));
  }
  std::string sceneID;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->update(store->revision(), "desktop-test", "{}", "Bring the takes", [&](Project& p) {
      for (const MediaAsset& a : takes) p.assets.push_back(a);
    });
    // A brief with its two lines, so the film opens past its first steps.
    Brief brief;
    brief.logline = "A night ferry crosses the harbour.";
    brief.feeling = "Quiet, then warm.";
    store->brief().saveBrief(brief, desk.root / "data" / "Styles");
    sceneID = store->dailies().addScene("Harbour").id;
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Log the takes", [&](Dailies& d) {
      for (size_t i = 0; i < takes.size(); ++i) {
        TakeInfo t;
        t.assetID = takes[i].id;
        t.sceneID = sceneID;
        t.code = "T" + std::to_string(i + 1);
        d.takes[t.assetID] = t;
      }
    });
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  auto circled = [&] {
    return desk.sql(
        "SELECT json_extract(t.value, '$.circled') FROM directing, json_each(CAST(payload AS TEXT), "
        "'$.takes') t WHERE directing.key = 'dailies' ORDER BY t.key");
  };
  auto titles = [&] {
    return desk.sql(
        "SELECT json_extract(s.value, '$.title') FROM directing, json_each(CAST(payload AS TEXT), "
        "'$.scenes') s WHERE directing.key = 'dailies'");
  };
  const std::string first = std::min(takes[0].id, takes[1].id);

  desk.startDisplay();
  desk.startSession();
  desk.startApp();

  auto room = desk.waitForItem([](const JSONValue& t) { return named(t, "room-dailies"); });
  ASSERT_TRUE(room) << "no Dailies room in the switcher";
  desk.click(centre(*room));

  {
    SCOPED_TRACE("a picked take is circled by C");
    auto card = desk.waitForItem([&](const JSONValue& t) { return named(t, "take-" + first); });
    ASSERT_TRUE(card) << "the scene's takes never showed";
    desk.click(centre(*card));
    desk.key("c");
    EXPECT_TRUE(waitFor([&] { return circled() == "1\n0"; })) << circled();
    EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) {
      const JSONValue* counts = named(t, "footerCircled");
      return counts && json::asString(json::member(*counts, "text")) == "1 circled ·" ? counts : nullptr;
    })) << "the footer never counted the circle";
  }

  {
    SCOPED_TRACE("Return opens the picked take in the viewer, space plays it and its picture shows");
    desk.key("Return");
    auto viewer = desk.waitForItem([](const JSONValue& t) { return named(t, "dailiesTakeViewer"); });
    ASSERT_TRUE(viewer) << "the take viewer never opened";
    auto timeTag = [&] {
      auto tag = desk.waitForItem([](const JSONValue& t) {
        const JSONValue* hud = named(t, "takePosition");
        return hud ? named(*hud, "text") : nullptr;
      });
      return tag ? json::asString(json::member(*tag, "text")).value_or("") : std::string();
    };
    EXPECT_EQ(timeTag(), "0:00 / 0:12");
    desk.key("space");
    EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) {
      const JSONValue* play = named(t, "takePlayState");
      return play && json::asString(json::member(*play, "accessibleName")) == "Pause" ? play : nullptr;
    })) << "space never started the take";
    EXPECT_TRUE(waitFor([&] { return timeTag() != "0:00 / 0:12"; })) << timeTag();
    // Playing keeps the screen awake, saying why.
    EXPECT_TRUE(waitFor([&] {
      for (const std::string& call : desk.screenSaverCalls())
        if (call.rfind("Inhibit\tKorvessan\tPlaying a take\t", 0) == 0) return true;
      return false;
    }));
    // The picture box shows the take's test pattern, not a flat fill.
    auto box = desk.waitForItem([](const JSONValue& t) { return named(t, "takePictureBox"); });
    ASSERT_TRUE(box);
    const fs::path shot = desk.root / "shots" / "take.png";
    ASSERT_EQ(desk.grab(desk.window, shot), "");
    const int x = int(*json::asDouble((*box)["x"])), y = int(*json::asDouble((*box)["y"]));
    const int w = int(*json::asDouble((*box)["width"])), h = int(*json::asDouble((*box)["height"]));
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 40);
    const std::string crop = std::to_string(w - 20) + "x" + std::to_string(h - 20) + "+" + std::to_string(x + 10) +
                             "+" + std::to_string(y + 10);
    ChildRun spread =
        desk.run("convert", {shot.string(), "-crop", crop, "-format", "%[fx:standard_deviation]", "info:"});
    ASSERT_EQ(spread.termination.status, 0) << spread.errors;
    EXPECT_GT(std::stod(spread.output), 0.1) << spread.output;
    // Escape goes back to the takes and stops the take.
    desk.key("Escape");
    EXPECT_TRUE(desk.waitForItem([&](const JSONValue& t) { return named(t, "take-" + first); }));
    EXPECT_TRUE(waitFor([&] {
      for (const std::string& call : desk.screenSaverCalls())
        if (call.rfind("UnInhibit\t", 0) == 0) return true;
      return false;
    }));
  }

  {
    SCOPED_TRACE("a double click opens the scene's title in its row; Return stores it");
    auto row = desk.waitForItem([&](const JSONValue& t) { return named(t, "row-" + sceneID); });
    ASSERT_TRUE(row);
    const auto at = centre(*row);
    ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(at.first),
                                            std::to_string(at.second), "click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
    ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "sceneTitleField"); }))
        << "the title field never opened";
    // The field opens with its title selected: typing replaces it. Emptied,
    // it says what it asks for.
    desk.key("BackSpace");
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) {
          const JSONValue* field = named(t, "sceneTitleField");
          const JSONValue* hint = field ? named(*field, "sceneTitlePlaceholder") : nullptr;
          return hint && hint->value("text", "") == "Scene name" ? hint : nullptr;
        },
        20s))
        << "the emptied title field shows no placeholder";
    desk.focus();
    ChildRun typed = desk.run("xdotool", {"type", "--delay", "40", "  Ferry dock "});
    ASSERT_EQ(typed.termination.status, 0) << typed.errors;
    desk.key("Return");
    EXPECT_TRUE(waitFor([&] { return titles() == "Ferry dock"; })) << titles();
    EXPECT_TRUE(desk.screenShows("dailies", "Ferry dock"));
  }
  EXPECT_EQ(circled(), "1\n0");

  {
    SCOPED_TRACE("a Ctrl-click picks a take in the grid and X sets it aside");
    auto unusable = [&] {
      return desk.sql(
          "SELECT json_extract(t.value, '$.unusable') FROM directing, json_each(CAST(payload AS TEXT), "
          "'$.takes') t WHERE directing.key = 'dailies' ORDER BY t.key");
    };
    const std::string second = std::max(takes[0].id, takes[1].id);
    auto card = desk.waitForItem([&](const JSONValue& t) { return named(t, "take-" + second); });
    ASSERT_TRUE(card) << "the scene's grid never came back";
    const auto at = centre(*card);
    ChildRun clicked =
        desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(at.first), std::to_string(at.second),
                             "keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
    // Select mode: the bar names the picked take and nothing opened.
    ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) {
      const JSONValue* title = named(t, "barTitle");
      const std::string text = title ? json::asString(json::member(*title, "text")).value_or("") : "";
      return !text.empty() && text.rfind("Click", 0) != 0 ? title : nullptr;
    })) << "the bar never named the picked take";
    // One press, one change: a key whose release came late once set the take
    // aside and back again.
    const auto dailiesEvents = [&] {
      return std::stoi(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'dailies.updated'"));
    };
    const int before = dailiesEvents();
    desk.key("x");
    EXPECT_TRUE(waitFor([&] { return unusable() == "0\n1"; })) << unusable();
    EXPECT_TRUE(desk.screenShows("dailies-set-aside", "Usable Again"));
    EXPECT_EQ(dailiesEvents(), before + 1) << "the press set the take aside more than once";
    EXPECT_EQ(circled(), "1\n0");
  }

  {
    SCOPED_TRACE("the row's menu deletes the scene after the desktop's alert; its takes go back to Unsorted");
    auto row = desk.waitForItem([&](const JSONValue& t) { return named(t, "row-" + sceneID); });
    ASSERT_TRUE(row);
    const auto at = centre(*row);
    ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(at.first),
                                            std::to_string(at.second), "click", "3"});
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
    auto entry = desk.waitForItem([](const JSONValue& t) { return holdingText(t, "Delete Scene…"); });
    ASSERT_TRUE(entry) << "no menu came";
    desk.click(centre(*entry));
    auto alert = desk.waitForItem([](const JSONValue& t) { return named(t, "desktopAlert"); });
    ASSERT_TRUE(alert) << "no alert came";
    EXPECT_TRUE(holdingText(*alert, "Delete scene 1, Ferry dock?"));
    EXPECT_TRUE(holdingText(*alert, "Its 2 takes go back to Unsorted, circles and all."));
    const JSONValue* yes = named(*alert, "desktopAlertButton0");
    ASSERT_TRUE(yes);
    EXPECT_EQ(json::asString(json::member(*yes, "text")), "Delete Scene");
    desk.key("Return");
    EXPECT_TRUE(waitFor([&] { return titles().empty(); })) << titles();
    EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM directing, json_each(CAST(payload AS TEXT), '$.takes') t WHERE "
                       "directing.key = 'dailies' AND json_extract(t.value, '$.sceneID') IS NULL"),
              "2");
    // The circle stays with its take.
    EXPECT_EQ(circled(), "1\n0");
  }
}

// A new film's brief step in the running application: the title, logline and
// feeling typed from the keyboard, an "@" in the feeling offering the
// Library and Return picking its row, Ctrl+Return continues, and the store
// names the film and holds the brief with the mention.
TEST(DesktopApp, ANewFilmsBriefIsTypedAndStoredWithCtrlReturn) {
  RunningApp desk;
  ProjectStore::create(desk.film, "Untitled film");
  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "onboardingBriefStep"); }))
      << "the brief step never showed";
  auto type = [&](const std::string& field, const std::string& text) {
    auto item = desk.waitForItem([&](const JSONValue& t) { return named(t, field); });
    ASSERT_TRUE(item) << field;
    desk.click(centre(*item));
    desk.focus();
    ChildRun typed = desk.run("xdotool", {"type", "--delay", "40", text});
    ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  };
  type("titleField", "Harbour");
  type("loglineField", "A ferry leaves at dawn.");
  type("feelingField", "Tired, then proud. @Dissol");
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) {
    const JSONValue* row = named(t, "mentionRow-0");
    return row && row->value("visible", false) ? row : nullptr;
  })) << "no mention list under the \"@\"";
  desk.key("Return");
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* chips = named(t, "feelingMentions");
    if (!chips || !chips->value("visible", false) || !chips->contains("children")) return nullptr;
    for (const auto& chip : (*chips)["children"])
      if (chip.value("objectName", "") == "mentionChip" && chip.value("text", "") == "Dissolve") return chips;
    return nullptr;
  })) << "the picked mention shows no chip";
  auto primary = desk.waitForItem([](const JSONValue& t) {
    const JSONValue* b = named(t, "primaryButton");
    return b && json::asString(json::member(*b, "text")) == "Continue" && json::member(*b, "opacity").get<double>() == 1
               ? b
               : nullptr;
  });
  ASSERT_TRUE(primary) << "Continue never became enabled: "
                       << json::asString(json::member(*named(desk.items(), "titleField"), "text")).value_or("?");
  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT summary FROM revisions WHERE summary LIKE 'Named the film%'") == "Named the film Harbour";
  })) << desk.sql("SELECT summary FROM revisions");
  EXPECT_TRUE(waitFor([&] {
    // Quoted, since the reader trims: the pick ends with its space.
    return desk.sql(
               "SELECT '[' || json_extract(CAST(payload AS TEXT), '$.feeling') || ']' FROM directing WHERE key = "
               "'brief'") == "[Tired, then proud. @Dissolve ]";
  })) << desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.feeling') FROM directing WHERE key = 'brief'");
  EXPECT_EQ(desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.logline') FROM directing WHERE key = 'brief'"),
            "A ferry leaves at dawn.");
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "onboardingFootageDrop"); }))
      << "the drop step follows the stored brief";
}

// New Film in the running application: once "Who's editing?" is put away
// the brief step stands at its top, the form 40 below the page's top with
// its title label in sight and the empty title holding the keyboard; Tab
// goes on to the logline with the page still, and a field Tab reaches below
// the fold scrolls into view.
TEST(DesktopApp, ANewFilmsBriefOpensAtItsTop) {
  RunningApp desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    Brief brief;
    brief.logline = "A ferry leaves at dawn.";
    brief.feeling = "Quiet";
    store->brief().saveBrief(brief, desk.root / "Styles");
  }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); })) << "the film never showed";
  ASSERT_TRUE(desk.keyUntil("ctrl+n", [](const JSONValue& t) { return named(t, "sheet-editorSetup"); }))
      << "New Film asked nobody who edits";
  desk.key("Escape");
  const auto keyboard = [](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) { return json::asBool(json::member(n, "keyboard")) == true; });
  };
  auto step = desk.waitForItem([&](const JSONValue& t) -> const JSONValue* {
    const JSONValue* shown = named(t, "onboardingBriefStep");
    const JSONValue* key = keyboard(t);
    return shown && !named(t, "sheet-editorSetup") && key &&
                   json::asString(json::member(*key, "objectName")) == std::string("titleField")
               ? shown
               : nullptr;
  });
  ASSERT_TRUE(step) << "the new film's brief never held the keyboard in its title: " << json::dump(desk.items());
  const double top = *json::asDouble((*step)["y"]);
  const double bottom = top + *json::asDouble((*step)["height"]);
  const auto scroller = [](const JSONValue& at) {
    return findItem(at, [](const JSONValue& n) { return n.contains("scrollY"); });
  };
  const auto still = [&](const JSONValue& shownStep) -> ::testing::AssertionResult {
    const JSONValue* page = scroller(shownStep);
    const JSONValue* form = named(shownStep, "briefForm");
    if (!page || !form) return ::testing::AssertionFailure() << "no page or form";
    const double y = *json::asDouble((*page)["scrollY"]);
    const double formY = *json::asDouble((*form)["y"]);
    if (y == *json::asDouble((*page)["scrollTop"]) && formY == top + 40) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page stands " << y << " down, the form " << formY - top
                                         << " under its top";
  };
  EXPECT_TRUE(still(*step)) << "the brief opened scrolled";
  const JSONValue* label = findItem(*step, [](const JSONValue& n) {
    return json::asString(json::member(n, "type")) == std::string("SectionLabel") &&
           json::asString(json::member(n, "text")) == std::string("Title");
  });
  ASSERT_TRUE(label);
  EXPECT_GE(*json::asDouble((*label)["y"]), top) << "the title label is under the title bar";

  // Typing names the film; Tab goes on to the logline, the page still.
  desk.type("Harbour");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* title = named(t, "titleField");
    return title && json::asString(json::member(*title, "text")) == std::string("Harbour") ? title : nullptr;
  })) << "the typing went elsewhere";
  const auto inside = [](const JSONValue& item, const JSONValue& box) {
    const double y = *json::asDouble(item["y"]), boxY = *json::asDouble(box["y"]);
    return y >= boxY && y + *json::asDouble(item["height"]) <= boxY + *json::asDouble(box["height"]);
  };
  desk.key("Tab");
  auto logline = desk.waitForItem([&](const JSONValue& t) -> const JSONValue* {
    const JSONValue* field = named(t, "loglineField");
    const JSONValue* key = keyboard(t);
    return field && key && inside(*key, *field) ? named(t, "onboardingBriefStep") : nullptr;
  });
  ASSERT_TRUE(logline) << "Tab didn't reach the logline";
  EXPECT_TRUE(still(*logline));

  // On through the form to the avoid field, below the fold: it comes into view.
  std::optional<JSONValue> avoid;
  for (int press = 0; press < 40 && !avoid; ++press) {
    desk.key("Tab");
    avoid = desk.waitForItem(
        [&](const JSONValue& t) -> const JSONValue* {
          const JSONValue* field = named(t, "avoidField");
          const JSONValue* key = keyboard(t);
          return field && key && inside(*key, *field) ? field : nullptr;
        },
        3s);
  }
  ASSERT_TRUE(avoid) << "Tab never reached the avoid field";
  const double avoidY = *json::asDouble((*avoid)["y"]);
  EXPECT_GE(avoidY, top);
  EXPECT_LE(avoidY + *json::asDouble((*avoid)["height"]), bottom) << "the avoid field stayed below the fold";
}

// The brief's style question in the running application: the field opens
// the style list, typed words narrow it and Return picks; the stored brief
// names the style and the film keeps its own copy of it.
TEST(DesktopApp, TheBriefsStyleIsPickedFromTheListByKeyAndStored) {
  RunningApp desk;
  ProjectStore::create(desk.film, "Untitled film");
  StyleLibrary::create("Desk Talk", std::string("Quick explainers."), std::nullopt, desk.root / "Styles");
  StyleLibrary::create("Long Walk", std::string("Slow and wide."), std::nullopt, desk.root / "Styles");
  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "onboardingBriefStep"); }))
      << "the brief step never showed";
  auto type = [&](const std::string& field, const std::string& text) {
    auto item = desk.waitForItem([&](const JSONValue& t) { return named(t, field); });
    ASSERT_TRUE(item) << field;
    desk.click(centre(*item));
    desk.focus();
    ChildRun typed = desk.run("xdotool", {"type", "--delay", "40", text});
    ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  };
  type("titleField", "Harbour");
  type("loglineField", "A ferry leaves at dawn.");
  type("feelingField", "Tired, then proud.");
  // The style question lies further down the page.
  const std::optional<JSONValue> shown = desk.wheelIntoView("styleField");
  ASSERT_TRUE(shown) << "no style field";
  EXPECT_TRUE(holdingText(*shown, "None"));
  desk.click(centre(*shown));
  auto search = desk.waitForItem([](const JSONValue& t) { return named(t, "styleSearch"); });
  ASSERT_TRUE(search) << "the style list never opened";
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return holdingText(t, "Long Walk"); }));
  desk.focus();
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "40", "long"});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  EXPECT_TRUE(waitFor([&] { return !holdingText(desk.items(), "Desk Talk"); }, 20s)) << "the list didn't narrow";
  desk.key("Return");
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) {
    const JSONValue* title = named(t, "styleTitle");
    return title && json::asString(json::member(*title, "text")) == "Long Walk" ? title : nullptr;
  })) << "the field didn't take the pick";
  auto primary = desk.waitForItem([](const JSONValue& t) {
    const JSONValue* b = named(t, "primaryButton");
    return b && json::asString(json::member(*b, "text")) == "Continue" && json::member(*b, "opacity").get<double>() == 1
               ? b
               : nullptr;
  });
  ASSERT_TRUE(primary) << "Continue never became enabled";
  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.style') FROM directing WHERE key = 'brief'") ==
           "long-walk";
  })) << desk.sql("SELECT CAST(payload AS TEXT) FROM directing WHERE key = 'brief'");
  EXPECT_TRUE(fs::exists(desk.film / "Style" / "style.json")) << "the film keeps its own copy";
}

}  // namespace

// `make run`: the application on the sample film, its standard error kept.
// While the footage is looked at, the text-reading library's complaints
// about the pictures go to the program's log, none to the terminal.
TEST(DesktopApp, TheSampleFilmsFootageIsLookedAtWithNothingOfTheTextReaderOnTheTerminal) {
  RunningApp desk;
  const fs::path errors = desk.root / "stderr.txt";
  const fs::path log = desk.root / "logs" / "Korvessan.log";
  desk.startDisplay();
  desk.startSession();
  ChildLaunch how;
  how.program = "/bin/sh";
  how.arguments = {"-c", "exec \"$0\" --sample 2>\"$1\"", KORVESSAN_APP_BINARY, errors.string()};
  how.environment = desk.environment();
  how.environment["DBUS_SESSION_BUS_ADDRESS"] = desk.busAddress();
  how.environment["QT_QPA_PLATFORM"] = "xcb";
  how.environment["KORVESSAN_SNAPSHOT_TREE"] = desk.tree.string();
  how.output = ChildStream::null;
  // The window shows once the sample is made, its takes transcribed by the
  // on-device speech model that the first transcription fetches into this
  // run's own cache; then its footage is looked at. Minutes beside the whole
  // suite, and longer where the fetch is slow: both waits share one deadline
  // inside the case's limit rather than each its own share of it.
  const auto until = std::chrono::steady_clock::now() + 560s;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::seconds>(until - std::chrono::steady_clock::now());
  };
  // A launch that finds no X server ends at once, as the session's own
  // launches may (see DesktopSession::startApp): it is started again, its
  // words written over by the next launch's.
  for (int attempt = 0; attempt < 3; ++attempt) {
    desk.app = ChildProcesses::launch(how);
    waitFor([&] { return desk.app->waitFor(std::chrono::milliseconds(0)) || !desk.shownWindow("Korvessan").empty(); },
            left());
    if (!desk.app->waitFor(std::chrono::milliseconds(0)) ||
        readFile(errors).find("no Qt platform plugin could be initialized") == std::string::npos)
      break;
    std::cerr << "the application found no X server and is started again; it said:\n" << readFile(errors);
  }
  ASSERT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0)))
      << "the application ended before its window showed; it said:\n"
      << readFile(errors).substr(0, 2000);
  ASSERT_TRUE(waitFor([&] { return !desk.shownWindow("Korvessan").empty(); }, left())) << "the window never showed";

  // The library's messages, each a line of the log's own now.
  EXPECT_TRUE(waitFor([&] { return readFile(log).find("Error in pix") != std::string::npos; }, left()))
      << "the sample's footage was never read for text";
  EXPECT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
  const std::string said = readFile(errors);
  EXPECT_EQ(said.find("Error in "), std::string::npos) << said.substr(0, 2000);
  EXPECT_EQ(said.find("Warning in "), std::string::npos) << said.substr(0, 2000);
}
