// Missing footage in the running korvessan-app on an X server of the test's
// own: a film whose take was moved away shows the missing banner, "Find
// footage…" opens the sheet, "Search Here" in the folder panel searches the
// folder it opens in, and Relink writes the take's new path (read back with
// sqlite3).
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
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

#include <chrono>
#include <filesystem>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const JSONValue* titled(const JSONValue& tree, const std::string& title) {
  return findItem(tree, [&](const JSONValue& n) { return json::asString(json::member(n, "title")) == title; });
}

TEST(RelinkDesktop, AMovedTakeShowsTheBannerAndTheSheetRelinksIt) {
  DesktopSession desk({"Shoot", "Videos/Day 2"});
  const fs::path take = desk.root / "Shoot" / "A001.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "desktop-test", "{}", "Import", [&](Project& p) { p.assets.push_back(asset); });
  }
  // Moved into the Videos folder, where the folder panel opens.
  const fs::path moved = desk.root / "Videos" / "Day 2" / "A001.mov";
  fs::rename(take, moved);
  // The director runs the editor, so no editor set-up sheet covers the
  // window (its scrim took the first click on the banner).
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return titled(t, "1 take is missing."); }))
      << "no missing-footage banner";
  // A click just after the window shows can be lost under load: clicked
  // again while the sheet stays away (not otherwise needed).
  bool sheet = false;
  for (int click = 0; click < 4 && !sheet; ++click) {
    auto find = desk.waitForItem([](const JSONValue& t) { return withText(t, "Find footage…"); });
    ASSERT_TRUE(find);
    desk.click(*find);
    sheet = desk.shows([](const JSONValue& t) { return named(t, "relinkSheet"); }, 15s);
  }
  if (!sheet) desk.grab("root", desk.root / "shots" / "no-sheet.png");
  ASSERT_TRUE(sheet) << "no relink sheet; " << (desk.root / "shots" / "no-sheet.png");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Offline"); }));

  auto choose = desk.waitForItem([](const JSONValue& t) { return withText(t, "Choose…"); });
  ASSERT_TRUE(choose);
  desk.click(*choose);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Search Here"); }, 30s)) << "no folder panel";
  const fs::path shot = desk.root / "shots" / "relink-panel.png";
  desk.grab("root", shot);
  auto accept = desk.waitForItem([](const JSONValue& t) { return withText(t, "Search Here"); }, 10s);
  ASSERT_TRUE(accept);
  desk.click(*accept);

  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Relink 1 take"); })) << "the take was not found";
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Found"); }));
  auto relink = desk.waitForItem([](const JSONValue& t) { return named(t, "relinkButton"); });
  ASSERT_TRUE(relink);
  desk.click(*relink);
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT summary FROM events WHERE summary LIKE 'Relinked%' ORDER BY id DESC LIMIT 1") ==
           "Relinked A001.mov";
  })) << desk.sql("SELECT summary FROM events ORDER BY id DESC LIMIT 3");
  EXPECT_NE(desk.sql("SELECT CAST(payload AS TEXT) FROM state").find(moved.string()), std::string::npos);
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return titled(t, "1 take is missing.") ? nullptr : &t; }, 30s))
      << "the banner stayed";
}

// Escape closes the sheet, and the window's keys answer at once: Ctrl+Shift+S
// opens the Share sheet without a second press. Opening the sheet says
// nothing of a binding loop (the session fails on any QML warning).
// A film whose cut plays a take that has gone opens with the banner that
// says so, and no alert about the take it couldn't read stands over it.
TEST(RelinkDesktop, AMissingTakeInTheCutIsTheBannersAloneWithNoAlertOverIt) {
  DesktopSession desk({"Shoot"});
  const fs::path take = desk.root / "Shoot" / "A001.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  fs::remove(take);
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return titled(t, "1 take is missing."); }))
      << "no missing-footage banner";
  // Once the picture has given up preparing the cut, the banner stands alone.
  ASSERT_TRUE(waitFor(
      [&] {
        const JSONValue t = desk.items();
        return named(t, "picture") && !named(t, "preparingBadge");
      },
      60s));
  const JSONValue after = desk.items();
  const JSONValue* alert = named(after, "alertMessage");
  EXPECT_FALSE(alert) << "an alert over the banner: "
                      << (alert ? json::asString(json::member(*alert, "text")).value_or("") : "");
}

TEST(RelinkDesktop, EscapeClosesTheSheetAndCtrlShiftSOpensShareAtOnce) {
  DesktopSession desk({"Shoot"});
  // The cut plays a take that is there; a second take, not in the cut, has gone.
  const fs::path take = desk.root / "Shoot" / "A001.mov", gone = desk.root / "Shoot" / "A002.mov";
  for (const auto& [file, seconds] : {std::pair{take, 2}, std::pair{gone, 3}}) {
    ChildRun made = makeTestPattern(file, seconds);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    MediaAsset other = MediaInspector::inspect(gone, std::nullopt);
    store->update(store->revision(), "desktop-test-import", "{}", "Import",
                  [&](Project& p) { p.assets.push_back(other); });
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  fs::remove(gone);
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  const bool banner = desk.shows([](const JSONValue& t) { return titled(t, "1 take is missing."); }, 60s);
  if (!banner) desk.grab("root", desk.root / "shots" / "no-banner.png");
  if (!banner) keepShot(desk.root / "shots" / "no-banner.png");
  ASSERT_TRUE(banner) << "no missing-footage banner";

  bool sheet = false;
  for (int click = 0; click < 4 && !sheet; ++click) {
    auto find = desk.waitForItem([](const JSONValue& t) { return withText(t, "Find footage…"); });
    ASSERT_TRUE(find);
    desk.click(*find);
    sheet = desk.shows([](const JSONValue& t) { return named(t, "relinkSheet"); }, 15s);
  }
  if (!sheet) desk.grab("root", desk.root / "shots" / "no-sheet.png");
  if (!sheet) keepShot(desk.root / "shots" / "no-sheet.png");
  ASSERT_TRUE(sheet) << "no relink sheet";
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Offline"); }));

  // One Escape, pressed again only while the window never took it (a press
  // lost to load).
  const bool closed = desk.pressUntil(
      "Escape", {},
      [&](std::chrono::seconds limit) { return waitFor([&] { return !named(desk.items(), "relinkSheet"); }, limit); },
      3, 15s);
  ASSERT_TRUE(closed) << "Escape left the sheet open";
  EXPECT_EQ(desk.sql("SELECT count(*) FROM events WHERE summary LIKE 'Relinked%'"), "0");

  // The sheet has gone from the tree: one press of Ctrl+Shift+S opens Share.
  desk.key("ctrl+shift+s");
  const bool share = desk.shows([](const JSONValue& t) { return named(t, "shareSheet"); }, 20s);
  const fs::path shot = desk.root / "shots" / "share-after-relink.png";
  desk.grab("root", shot);
  keepShot(shot);
  ASSERT_TRUE(share) << "Ctrl+Shift+S after the sheet closed did nothing; " << shot;

  // The share sheet has the keyboard, after a click on the titlebar too:
  // Escape closes it.
  const JSONValue tree = desk.items();
  const JSONValue* bar = named(tree, "titlebar");
  ASSERT_TRUE(bar);
  desk.click(
      std::pair<int, int>{int(bar->value("x", 0.0) + bar->value("width", 0.0) / 2), int(bar->value("y", 0.0) + 8)});
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "shareSheet"); }, 5s))
      << "a click on the titlebar closed the share sheet";
  desk.key("Escape");
  EXPECT_TRUE(waitFor([&] { return !named(desk.items(), "shareSheet"); }, 15s)) << "Escape left the share sheet open";
}

}  // namespace

namespace {

// How bright the middle of the picture is in a grab of the window: the sum of
// red, green and blue over a small square there, on average.
double pictureLight(const DesktopSession& desk, const JSONValue& picture, const fs::path& shot) {
  if (!desk.grab("root", shot).empty()) return -1;
  const auto [x, y] = centre(picture);
  ChildRun r =
      desk.run("convert", {shot.string(), "-crop", "8x8+" + std::to_string(x - 4) + "+" + std::to_string(y - 4),
                           "+repage", "-depth", "8", "RGB:-"});
  if (r.termination.status != 0 || r.output.empty()) return -1;
  double sum = 0;
  for (unsigned char c : r.output) sum += c;
  return sum / (double(r.output.size()) / 3);
}

std::string playheadAt(const JSONValue& tree) {
  const JSONValue* timecode = named(tree, "timecode");
  const JSONValue* time = timecode ? named(*timecode, "time") : nullptr;
  return time ? json::asString(json::member(*time, "text")).value_or("") : "";
}

// The playhead a second or more into the third take, short of its end.
const JSONValue* intoTheThirdTake(const JSONValue& tree) {
  const std::string at = playheadAt(tree);
  return at == "0:07" || at == "0:08" || at == "0:09" ? &tree : nullptr;
}

}  // namespace

// One missing take of two: the take that is there shows and plays, Space
// plays the cut on over the gap, and once the file is put back Play plays
// the take that was missing too.
TEST(RelinkDesktop, AMissingTakeLeavesTheRestOfTheCutToPlayAndPlaysOnceItIsBack) {
  DesktopSession desk({"Shoot"});
  const fs::path first = desk.root / "Shoot" / "take1.mov", third = desk.root / "Shoot" / "take3.mov";
  const fs::path away = desk.root / "take3.mov";
  for (const fs::path& take : {first, third}) {
    ChildRun made = makeTestPattern(take, 6);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  {
    auto [store, asset] = filmOfOneTake(desk.film, first, 6);
    const MediaAsset other = MediaInspector::inspect(third, std::nullopt);
    store->update(store->revision(), "desktop-test-third", "{}", "Cut the third take", [&](Project& p) {
      p.assets.push_back(other);
      const MediaTime after = p.sequences.at(0).clips.at(0).end();
      p.sequences.at(0).clips.push_back(Clip("clip-3", other.id, "Ridge", ClipKind::video, 0, after,
                                             MediaRange(MediaTime::zero, MediaTime::fromSeconds(6)), 1));
    });
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  fs::rename(third, away);
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return titled(t, "1 take is missing."); }))
      << "no missing-footage banner";
  ASSERT_TRUE(waitFor(
      [&] {
        const JSONValue t = desk.items();
        return named(t, "picture") && !named(t, "preparingBadge");
      },
      60s));
  const JSONValue picture = *named(desk.items(), "picture");
  const fs::path shot = desk.root / "shots" / "missing-take.png";
  // The test pattern of the take that is there, not a black viewer.
  EXPECT_TRUE(waitFor([&] { return pictureLight(desk, picture, shot) > 60; }, 30s))
      << "the viewer stays black over the take that is there";
  // Space plays on, over the gap too.
  desk.key("space");
  EXPECT_TRUE(desk.shows(intoTheThirdTake, 60s))
      << "Space played nothing: the playhead stands at " << playheadAt(desk.items());
  desk.key("space");

  // The file is put back: Play prepares the cut again and the take plays.
  fs::rename(away, third);
  desk.key("Home");
  desk.key("space");
  EXPECT_TRUE(desk.shows(intoTheThirdTake, 60s)) << "the cut did not play again once the take was back";
  desk.key("space");
  EXPECT_TRUE(waitFor([&] { return pictureLight(desk, picture, shot) > 60; }, 30s)) << "the take put back shows black";
  keepShot(shot);
}
