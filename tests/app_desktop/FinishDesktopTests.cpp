// The finish room in the running korvessan-app on an X server of the test's
// own: a picture-locked film opens on its checklist, Ctrl+D opens the Deliver
// sheet and Return delivers; the files are read with ffprobe, the store with
// sqlite3, and the delivered panel on a screenshot with tesseract. The
// finishing rows' popovers keep Return and Escape of their own, which must
// not take the sheet's.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/SharedSettings.hpp"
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
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class FinishDesk : public DesktopSession {
public:
  std::string probe(const fs::path& file) const {
    return trimmed(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                   "stream=codec_name,codec_tag_string", "-of", "csv=p=0", file.string()})
                       .output);
  }
};

TEST(FinishDesktop, CtrlDThenReturnDeliversThePictureLockedCutAndTheRoomShowsTheFiles) {
  FinishDesk desk;
  // A two-second take cut whole, kept, and locked as picture.
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = desk.run("ffmpeg", {"-v",
                                      "error",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc=s=96x54:r=25:d=2",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440:sample_rate=48000:duration=2",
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
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    const auto cut = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    store->directing().lockPicture(cut.id, true);
  }
  desk.start();

  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "finishingPanel"); })) << "no checklist";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Finishing Cut 1"); }));
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* button = named(t, "primaryButton");
    return button ? withText(*button, "Deliver…") : nullptr;
  }));

  // Pressed again while no sheet shows (CI lost a first press twice); a
  // second Ctrl+D with the sheet up does nothing.
  ASSERT_TRUE(desk.keyUntil(
      "ctrl+d", [](const JSONValue& t) { return named(t, "deliverSheet"); }, 5, 15s))
      << "Ctrl+D opened no sheet";
  // The take has no transcript: once its caption lines are read, captions
  // are unticked and two files are left.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Deliver 2 files"); })) << [&] {
    JSONValue all = desk.items();
    std::string out;
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
      if (auto text = json::asString(json::member(n, "text"))) out += *text + " | ";
      if (auto c = n.find("children"); c != n.end())
        for (const auto& child : *c) walk(child);
    };
    if (const JSONValue* sheet = named(all, "deliverSheet")) walk(*sheet);
    return out;
  }();
  desk.key("Return");

  // Master and web are written.
  ASSERT_TRUE(waitFor(
      [&] {
        return desk.sql("SELECT json_array_length(payload, '$.deliveredPaths') FROM directing WHERE key = 'state'") ==
               "2";
      },
      300s))
      << "the delivery was never recorded";
  const fs::path folder = desk.root / "Videos" / "Night Ferry" / "Delivery";
  EXPECT_EQ(desk.probe(folder / "Night Ferry – Master.mov"), "prores,apcn");
  EXPECT_EQ(desk.probe(folder / "Night Ferry – Web.mp4").rfind("h264,", 0), 0u);
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.deliveredPaths[0]') FROM directing WHERE key = 'state'"),
            (folder / "Night Ferry – Master.mov").string());

  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "deliveredPanel"); })) << "no delivered panel";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Night Ferry is delivered"); }));
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* button = named(t, "primaryButton");
    return button ? withText(*button, "Show in Files") : nullptr;
  }));
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("delivered");
        return read.find("delivered") != std::string::npos;
      },
      120s))
      << read;
}

// The script room in the same running application: a film whose script
// came in through the store, opened on the script room, the first row's
// picture edited by keys alone, the edit read back from the film, then
// Dailies by Ctrl+3 and the script room again by Ctrl+1.
TEST(FinishDesktop, TheScriptRoomByKeyTakesAnEditOfAPictureIntoTheStore) {
  FinishDesk desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->prep().importScript(
        "| Picture | Sound |\n|---|---|\n| The harbour at night. | HOST: We sail at ten. |\n| | Gulls. |\n", "ferry.md",
        std::nullopt, ScriptKind::script);
  }
  // The director runs the editor: a new script asks nobody who edits.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  const int before = std::stoi(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'script.updated'"));
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "scriptPage"); })) << "no script page";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "2 rows "); }));

  // With Caps Lock on, N types a capital and isn't the page's key.
  const auto rowOne = [](const JSONValue& t) { return withText(t, "Row 1 selected"); };
  desk.key("Caps_Lock");
  desk.key("n");
  desk.key("Caps_Lock");
  EXPECT_FALSE(desk.shows(rowOne, 5s)) << "N with Caps Lock on selected a row";

  // N selects the first row, Return edits its picture, Ctrl+A and the new
  // words replace it, and Return stores them.
  desk.key("n");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Row 1 selected"); })) << "N selected nothing";
  desk.key("Return");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "\u21A9 saves \u00B7 esc puts it back"); }))
      << "Return started no edit";
  desk.key("ctrl+a");
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "30", "Wide on the ferry lights."});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  desk.key("Return");
  ASSERT_TRUE(waitFor(
      [&] {
        return desk.sql("SELECT json_extract(payload, '$.rows[0].picture.text') FROM directing WHERE key = 'script'") ==
               "Wide on the ferry lights.";
      },
      90s))
      << desk.sql("SELECT payload FROM directing WHERE key = 'script'");
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.rows[0].picture.yours') FROM directing WHERE key = 'script'"),
            "1");
  EXPECT_EQ(std::stoi(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'script.updated'")), before + 1)
      << "one edit, one event";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Your words"); })) << "no chip after the reload";
  // Return edits the same row again; Escape drops the typing and stores
  // nothing, and a second Escape clears the selection.
  desk.key("Return");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "\u21A9 saves \u00B7 esc puts it back"); }));
  ChildRun more = desk.run("xdotool", {"type", "--delay", "30", " Rain."});
  ASSERT_EQ(more.termination.status, 0) << more.errors;
  desk.key("Escape");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Row 1 selected"); })) << "Escape kept editing";
  desk.key("Escape");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Row 1 selected") == nullptr ? &t : nullptr; }))
      << "the second Escape kept the selection";
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.rows[0].picture.text') FROM directing WHERE key = 'script'"),
            "Wide on the ferry lights.");
  EXPECT_EQ(std::stoi(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'script.updated'")), before + 1)
      << "Escape stored nothing";

  // Away to Dailies by Ctrl+3 and back by Ctrl+1: the page shows the stored edit.
  desk.key("ctrl+3");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "scriptRoom") == nullptr ? &t : nullptr; }))
      << "Ctrl+3 left the script room showing";
  desk.key("ctrl+1");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "scriptPage"); })) << "Ctrl+1 showed no script page";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Wide on the ferry lights."); }));
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("script");
        return read.find("ferry lights") != std::string::npos;
      },
      120s))
      << read;
}

}  // namespace

// The page's menus are made when first asked for: the More menu opens, and
// a row's menu, at its first right click, takes the row out of the script.
TEST(FinishDesktop, TheScriptPagesMenusOpenAndARowsMenuTakesTheRowOut) {
  FinishDesk desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->prep().importScript(
        "| Picture | Sound |\n|---|---|\n| The harbour at night. | HOST: We sail at ten. |\n| | Gulls. |\n", "ferry.md",
        std::nullopt, ScriptKind::script);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "scriptPage"); })) << "no script page";
  // The page's More menu is made when first asked for too.
  auto more = desk.waitForItem([](const JSONValue& t) { return named(t, "sourceMore"); });
  ASSERT_TRUE(more) << "no More button";
  desk.click(*more);
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Read as a Story…"); })) << "More opened nothing";
  desk.key("Escape");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Read as a Story…") ? nullptr : &t; }));

  auto secondRow = [](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      const std::string name = json::asString(json::member(n, "objectName")).value_or("");
      return name.rfind("row-", 0) == 0 && findItem(n, [](const JSONValue& c) {
                                             return json::asString(json::member(c, "text")) == "Gulls.";
                                           }) != nullptr;
    });
  };
  auto row = desk.waitForItem(secondRow);
  ASSERT_TRUE(row) << "the second row isn't shown";
  // The number column, clear of the text cells.
  desk.click({int(*json::asDouble((*row)["x"])) + 8, centre(*row).second}, "3");
  auto takeOut = desk.waitForItem([](const JSONValue& t) { return withText(t, "Take Out Row"); });
  ASSERT_TRUE(takeOut) << "the right click opened no menu";
  desk.click(*takeOut);
  EXPECT_TRUE(waitFor(
      [&] {
        return desk.sql("SELECT json_array_length(payload, '$.rows') FROM directing WHERE key = 'script'") == "1";
      },
      60s))
      << desk.sql("SELECT payload FROM directing WHERE key = 'script'");
}

namespace {

// The spread of the picture's pixels on a grab of the window: a flat fill
// (black, or the canvas) is near 0, the test pattern far above.
double pictureSpread(const FinishDesk& desk, const JSONValue& picture, const std::string& name) {
  const fs::path shot = desk.root / "shots" / (name + ".png");
  if (!desk.grab(desk.window, shot).empty()) return -1;
  const int x = int(*json::asDouble(picture["x"])), y = int(*json::asDouble(picture["y"]));
  const int w = int(*json::asDouble(picture["width"])), h = int(*json::asDouble(picture["height"]));
  if (w < 40 || h < 40) return -1;
  const std::string crop = std::to_string(w - 20) + "x" + std::to_string(h - 20) + "+" + std::to_string(x + 10) + "+" +
                           std::to_string(y + 10);
  ChildRun spread = desk.run("convert", {shot.string(), "-crop", crop, "-format", "%[fx:standard_deviation]", "info:"});
  return spread.termination.status == 0 ? std::stod(spread.output) : -1;
}

}  // namespace

// Lock picture by its keys from the cut room: the Finish room opens on the
// locked cut's frame at the playhead, with no seek or play to wake it.
TEST(FinishDesktop, LockingPictureByKeysShowsTheLockedCutsFrameInTheFinishRoomAtOnce) {
  FinishDesk desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  desk.start();
  auto stage = desk.waitForItem([](const JSONValue& t) { return named(t, "picture"); });
  ASSERT_TRUE(stage) << "the cut room shows no picture";
  ASSERT_TRUE(waitFor([&] { return pictureSpread(desk, *stage, "cut") > 0.1; }, 60s)) << "the cut never showed";

  ASSERT_TRUE(desk.keyUntil(
      "ctrl+shift+l", [](const JSONValue& t) { return named(t, "lockPictureSheet"); }, 5, 15s))
      << "Ctrl+Shift+L opened no lock sheet";
  auto lock = desk.waitForItem([](const JSONValue& t) { return named(t, "lockPictureButton"); });
  ASSERT_TRUE(lock);
  desk.click(*lock);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "finishingPanel"); })) << "no checklist";
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.pictureLocked') FROM directing WHERE key = 'state'"), "1");

  auto picture = desk.waitForItem([](const JSONValue& t) {
    const JSONValue* room = named(t, "finishRoom");
    return room ? named(*room, "picture") : nullptr;
  });
  ASSERT_TRUE(picture) << "the finish room shows no picture";
  double spread = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        spread = pictureSpread(desk, *picture, "finish");
        return spread > 0.1;
      },
      60s))
      << "the finish room's picture stayed flat: " << spread;
}

// A finishing run that ended failed leaves the captions it was on still
// "working": the Deliver sheet says the editor stopped there, as the run's
// bar does, rather than that it is still on them.
TEST(FinishDesktop, AfterAFailedFinishingRunTheDeliverSheetSaysTheEditorStopped) {
  FinishDesk desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    const auto cut = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    store->directing().lockPicture(cut.id, true);
    FinishingItem captions;
    for (const FinishingItem& item : FinishingItem::defaults())
      if (item.id == "captions") captions = item;
    captions.state = "working";
    captions.progress = 0.3;
    store->directing().updateFinishing({captions});
    const double now = double(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    EditorRun run("run-finish", EditorJob::finish, EditorRunState::failed, "claudeCode", "", std::nullopt, std::nullopt,
                  std::nullopt, now - 120);
    run.reason = EditorRunReason::stoppedWithoutFinishing;
    run.startedAt = now - 110;
    run.endedAt = now - 60;
    store->runs().saveRun(run);
  }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "finishingPanel"); })) << "no checklist";
  // No run works on the captions any more: neither the titlebar's pill nor
  // the checklist's row moves as though one did.
  const auto row = desk.waitForItem([](const JSONValue& t) { return named(t, "finishRow-captions"); });
  ASSERT_TRUE(row);
  const JSONValue* rowText = named(*row, "workingText");
  ASSERT_TRUE(rowText) << "the captions row shows no state";
  EXPECT_EQ(json::asString(json::member(*rowText, "text")), "Stopped");
  EXPECT_FALSE(named(*row, "workingBar")) << "the captions row's bar still shows";
  {
    const JSONValue tree = desk.items();
    EXPECT_FALSE(named(tree, "meter-working")) << "the pill's bar still moves";
    EXPECT_FALSE(findItem(tree, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "text" &&
             json::asString(json::member(n, "text")) == "Captions";
    })) << "the pill still says Captions";
  }
  const fs::path checklist = desk.root / "shots" / "finish-stopped.png";
  EXPECT_EQ(desk.grab("root", checklist), "");
  keepShot(checklist);
  ASSERT_TRUE(desk.keyUntil(
      "ctrl+d", [](const JSONValue& t) { return named(t, "deliverSheet"); }, 5, 15s))
      << "Ctrl+D opened no sheet";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    return withText(t, "The editor stopped before finishing captions. These files use it as it is now.");
  }));
  EXPECT_FALSE(findItem(desk.items(), [](const JSONValue& n) {
    return json::asString(json::member(n, "text")).value_or("").rfind("The editor is still on", 0) == 0;
  })) << "the sheet still says the editor is at work";
  // The store keeps the item as the run left it.
  EXPECT_EQ(desk.sql("SELECT json_extract(value, '$.state') FROM directing, json_each(payload, '$.finishing') "
                     "WHERE directing.key = 'state' AND json_extract(value, '$.id') = 'captions'"),
            "working");
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("deliver-stopped");
        return read.find("stopped before finishing") != std::string::npos;
      },
      120s))
      << read;
}

// A finishing run that found no Claude Code, which the director has since
// installed and signed in: unlocking the picture from the lock chip and
// locking it again by the keys takes the finishing up again, and the banner
// no longer says Claude Code can't be found.
TEST(FinishDesktop, LockingAgainAfterInstallingTheEditorStartsTheFinishing) {
  FinishDesk desk;
  // Claude Code as installed since: it answers its version and its sign-in
  // check, and works on whatever else it is given until it is stopped.
  const fs::path claude = desk.root / "home" / ".local" / "bin" / "claude";
  fs::create_directories(claude.parent_path());
  std::ofstream(claude)
      << "#!/bin/sh\n"
         "case \"$1\" in --version) echo '2.0.0 (Claude Code)'; exit 0 ;; esac\n"
         "case \"$*\" in *'Reply with the single word ready'*)\n"
         "  echo '{\"type\":\"result\",\"subtype\":\"success\",\"result\":\"ready\"}'; exit 0 ;; esac\n"
         "exec sleep 600\n";
  ::chmod(claude.c_str(), 0755);
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("claudeCode"));
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  std::string cutID;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    cutID = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt).id;
    store->directing().lockPicture(cutID, true);
    const double now = double(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    EditorRun run("run-finish", EditorJob::finish, EditorRunState::failed, "claudeCode", "", std::nullopt, std::nullopt,
                  std::nullopt, now - 120);
    run.reason = EditorRunReason::notInstalled;
    run.endedAt = now + 1;
    store->runs().saveRun(run);
  }
  desk.start();
  const std::string missing = "Korvessan couldn\u2019t find Claude Code on this computer.";
  ASSERT_TRUE(desk.shows([&](const JSONValue& t) { return withText(t, missing); }))
      << "the stopped finishing run isn't told";

  std::optional<JSONValue> alert;
  for (int attempt = 0; attempt < 5 && !alert; ++attempt) {
    auto chip = desk.waitForItem([](const JSONValue& t) { return named(t, "pictureLockChip"); });
    ASSERT_TRUE(chip) << "the lock chip never showed";
    desk.click(centre(*chip));
    alert = desk.waitForItem([](const JSONValue& t) { return named(t, "desktopAlert"); }, 15s);
  }
  ASSERT_TRUE(alert) << "the lock chip asked nothing";
  desk.key("Return");
  ASSERT_TRUE(waitFor([&] {
    return desk.sql("SELECT json_extract(payload, '$.pictureLocked') FROM directing WHERE key = 'state'") == "0";
  })) << "the picture stayed locked";
  ASSERT_TRUE(desk.keyUntil(
      "ctrl+shift+l", [](const JSONValue& t) { return named(t, "lockPictureSheet"); }, 5, 15s))
      << "Ctrl+Shift+L opened no lock sheet";
  auto lock = desk.waitForItem([](const JSONValue& t) { return named(t, "lockPictureButton"); });
  ASSERT_TRUE(lock);
  desk.click(*lock);
  ASSERT_TRUE(waitFor([&] {
    return desk.sql("SELECT json_extract(payload, '$.pictureLocked') FROM directing WHERE key = 'state'") == "1";
  })) << "the picture didn't lock again";

  // The finishing is taken up: the run leaves its failure, and the banner goes.
  std::string state;
  EXPECT_TRUE(waitFor(
      [&] {
        state = desk.sql(
            "SELECT json_extract(CAST(payload AS TEXT), '$.state') || ' ' || "
            "ifnull(json_extract(CAST(payload AS TEXT), '$.reason'), '-') FROM editor_runs "
            "WHERE id = 'run-finish'");
        return state.rfind("failed", 0) != 0 && !state.empty();
      },
      90s))
      << state;
  EXPECT_EQ(desk.sql("SELECT count(*) FROM editor_runs WHERE json_extract(CAST(payload AS TEXT), '$.job') = 'finish'"),
            "1");
  EXPECT_TRUE(waitFor([&] { return !withText(desk.items(), missing); }, 30s)) << "the banner still says " << missing;
}

// The credits' text area takes Return as the next line: the popover stays
// open with both lines and nothing is stored.
TEST(FinishDesktop, ReturnInTheCreditsStartsALineAndStoresNothing) {
  FinishDesk desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    const auto cut = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    store->directing().lockPicture(cut.id, true);
  }
  desk.start();
  auto button = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* row = named(t, "finishRow-titles");
    return row ? named(*row, "directorButton") : nullptr;
  });
  ASSERT_TRUE(button) << "the titles row offers no button: " << json::dump(desk.items()).substr(0, 3000);
  // A click as the room settles can be lost: clicked again while no popover shows.
  std::optional<JSONValue> area;
  for (int attempt = 0; attempt < 4 && !area; ++attempt) {
    desk.click(*button);
    area = desk.waitForItem([](const JSONValue& t) { return named(t, "creditsArea"); }, 5s);
  }
  ASSERT_TRUE(area) << "no credits area";
  // On its first line, where the text goes.
  const JSONValue* editor = named(*area, "editor");
  ASSERT_TRUE(editor);
  desk.click(*editor);
  // Typed where the click left the keyboard, in the popover's field.
  for (const std::vector<std::string>& keys : {std::vector<std::string>{"type", "--delay", "60", "Director"},
                                               {"key", "Return"},
                                               {"type", "--delay", "60", "Mara Lind"}}) {
    ChildRun r = desk.run("xdotool", keys);
    ASSERT_EQ(r.termination.status, 0) << r.errors;
  }
  const auto holds = [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* a = named(t, "creditsArea");
    return a ? findItem(*a, [](const JSONValue& n) { return n.value("text", "") == "Director\nMara Lind"; }) : nullptr;
  };
  EXPECT_TRUE(desk.shows(holds, 20s)) << "the area does not hold both lines: " << [&] {
    const JSONValue tree = desk.items();
    const JSONValue* a = named(tree, "creditsArea");
    return a ? json::dump(*a).substr(0, 2000) : std::string("(gone)");
  }();
  const auto credits = [&] {
    return desk.sql(
        "SELECT ifnull(json_extract(CAST(payload AS TEXT), '$.credits'), '') FROM directing WHERE key = "
        "'state'");
  };
  EXPECT_EQ(credits(), "") << "Return saved the credits";
  const fs::path shot = desk.root / "shots" / "credits-two-lines.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);
  // The button stands ready to save them; Escape closes the popover and,
  // as any close but the button, keeps nothing.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "primary" && n.value("text", "").rfind("Save", 0) == 0;
    });
  })) << "no Save Credits";
  ChildRun escaped = desk.run("xdotool", {"key", "Escape"});
  ASSERT_EQ(escaped.termination.status, 0) << escaped.errors;
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "creditsArea") ? nullptr : &t; }, 20s));
  EXPECT_EQ(credits(), "");
}
