// The look sheet in the running korvessan-app on an X server of the test's
// own: "Look…" from the picture's menu opens it on a film with a look in the
// looks folder, a tile picks that look, and Ctrl+Return keeps it; the store
// is read back with sqlite3, the screen with a screenshot.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/looks/CubeLUT.hpp"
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

// "Look…" from the picture's menu. A click on a menu that has only just shown
// can be lost under load: the entry is clicked again while its menu stays, and
// the menu opened again once gone.
bool openLookSheet(const DesktopSession& desk) {
  // A sheet the film opens with (the editor's set-up, where no program is
  // chosen) covers the picture: a right click on it opens nothing behind it,
  // so the director closes it first.
  for (int press = 0; press < 4 && desk.waitForItem([](const JSONValue& t) { return named(t, "scrim"); }, 2s);
       ++press) {
    desk.pressUntil(
        "Escape", {},
        [&](std::chrono::seconds limit) { return waitFor([&] { return !named(desk.items(), "scrim"); }, limit); }, 1,
        10s);
  }
  for (int click = 0; click < 4; ++click) {
    std::optional<JSONValue> entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Look…"); }, 2s);
    for (int attempt = 0; attempt < 5 && !entry; ++attempt) {
      auto picture = desk.waitForItem([](const JSONValue& t) { return named(t, "picture"); });
      if (!picture) return false;
      desk.click(centre(*picture), "3");
      entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Look…"); }, 15s);
    }
    if (!entry) return false;
    desk.click(centre(*entry));
    if (desk.waitForItem([](const JSONValue& t) { return named(t, "lookSheet"); }, 20s)) return true;
  }
  return false;
}

TEST(LooksDesktop, LookFromThePictureMenuPicksALookAndCtrlReturnKeepsIt) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 4);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  const fs::path looks = desk.root / "Videos" / "Korvessan" / "Looks";
  fs::create_directories(looks);
  std::ofstream(looks / "Negative.cube")
      << CubeLUT::make(17, CubeLUT::Kind::threeD, "Negative", [](const CubeLUT::RGB& c) {
           return CubeLUT::RGB{1 - c[0], 1 - c[1], 1 - c[2]};
         }).text();
  desk.start();
  ASSERT_TRUE(openLookSheet(desk)) << "no look sheet";

  // The looks folder's look is offered, drawn on the film's own frame.
  auto tile = desk.waitForItem([](const JSONValue& t) { return named(t, "tile-Negative"); });
  ASSERT_TRUE(tile) << "the looks folder's look is not offered";
  desk.click(centre(*tile));
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) {
    const JSONValue* percent = named(t, "strengthPercent");
    const JSONValue* slider = named(t, "strengthSlider");
    return percent && slider && json::asDouble(json::member(*slider, "opacity")) == 1.0 ? percent : nullptr;
  })) << "picking the tile left the strength off";
  const fs::path shot = desk.root / "shots" / "look-sheet.png";
  EXPECT_EQ(desk.grab("root", shot), "");

  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT summary FROM events WHERE kind = 'look.updated' ORDER BY id DESC LIMIT 1") ==
           "Changed the look of the film";
  })) << "the look was never stored";
  EXPECT_EQ(desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.film.name') FROM looks WHERE key = 'film'"),
            "Negative");
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "lookSheet") ? nullptr : &t; }, 30s))
      << "the sheet stayed open";
}

// Without the render worker beside the application no look can be drawn:
// the film's error says so, the sheet keeps its placeholders with no words
// of its own, and the log says why.
TEST(LooksDesktop, WithoutTheRenderWorkerTheFilmsErrorSaysSoOverTheSheetsPlaceholders) {
  DesktopSession desk({"alone"});
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  // A copy of the application alone in its folder: no `korvessan` beside it.
  desk.appBinary = desk.root / "alone" / "korvessan-app";
  std::error_code ec;
  fs::create_hard_link(KORVESSAN_APP_BINARY, desk.appBinary, ec);
  if (ec) fs::copy_file(KORVESSAN_APP_BINARY, desk.appBinary);
  ASSERT_FALSE(fs::exists(desk.root / "alone" / "korvessan"));
  desk.start();
  ASSERT_TRUE(openLookSheet(desk)) << "no look sheet";

  auto problem = desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* alert = named(t, "alertMessage");
        return alert && !json::asString(json::member(*alert, "text")).value_or("").empty() ? alert : nullptr;
      },
      60s);
  ASSERT_TRUE(problem) << "the film's error never said the preview couldn't be made\n"
                       << readFile(desk.root / "logs" / "Korvessan.log");
  const JSONValue tree = desk.items();
  const JSONValue* said = findItem(tree, [](const JSONValue& n) {
    return json::asString(json::member(n, "text")).value_or("").rfind("The preview couldn’t be made.", 0) == 0;
  });
  EXPECT_FALSE(said) << "the sheet says it too";
  // The stills stand inside the picture column, clear of the footer.
  const JSONValue* column = named(tree, "lookPictureColumn");
  const JSONValue* stills = named(tree, "stills");
  const JSONValue* applyTo = named(tree, "applyTo");
  ASSERT_TRUE(column && stills && applyTo);
  const double bottom = stills->value("y", 0.0) + stills->value("height", 0.0);
  EXPECT_GT(stills->value("height", 0.0), 0) << "no stills under the picture";
  EXPECT_LE(bottom, column->value("y", 0.0) + column->value("height", 0.0)) << "the stills run out of their column";
  EXPECT_LE(bottom, applyTo->value("y", 0.0)) << "the stills run under the footer";
  const fs::path shot = desk.root / "shots" / "look-sheet-no-worker.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);
  EXPECT_TRUE(waitFor(
      [&] {
        return readFile(desk.root / "logs" / "Korvessan.log").find("A look preview couldn’t be drawn: ") !=
               std::string::npos;
      },
      30s))
      << readFile(desk.root / "logs" / "Korvessan.log");
}

// A preview that fails for real (the take's file gone while the film is
// open, as an unplugged drive takes it) is said once, by the film's error in
// the window's alert: the sheet keeps its placeholder art and says nothing
// of its own, and nothing says it again after the sheet closes.
TEST(LooksDesktop, APreviewThatFailsIsTheFilmsErrorAndTheSheetKeepsItsPlaceholders) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "picture"); })) << "no picture";
  fs::remove(take);
  ASSERT_TRUE(openLookSheet(desk)) << "no look sheet";

  auto said = desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* alert = named(t, "alertMessage");
        return alert && !json::asString(json::member(*alert, "text")).value_or("").empty() ? alert : nullptr;
      },
      60s);
  ASSERT_TRUE(said) << "the film's error never said the preview failed\n"
                    << readFile(desk.root / "logs" / "Korvessan.log");
  const JSONValue tree = desk.items();
  EXPECT_FALSE(findItem(tree, [](const JSONValue& n) {
    return json::asString(json::member(n, "text")).value_or("").rfind("The preview couldn’t be made.", 0) == 0;
  })) << "the sheet says it too";
  EXPECT_TRUE(named(tree, "largePicture")) << "the sheet's picture went with its preview";
  const fs::path shot = desk.root / "shots" / "look-sheet-failed.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);

  const JSONValue* ok = named(tree, "alertOK");
  ASSERT_TRUE(ok);
  desk.click(*ok);
  ASSERT_TRUE(waitFor([&] { return !named(desk.items(), "alertMessage"); }, 15s)) << "OK left the alert up";
  const bool closed = desk.pressUntil(
      "Escape", {},
      [&](std::chrono::seconds limit) { return waitFor([&] { return !named(desk.items(), "lookSheet"); }, limit); }, 3,
      15s);
  ASSERT_TRUE(closed) << "Escape left the sheet open";
  const JSONValue after = desk.items();
  const JSONValue* alert = named(after, "alertMessage");
  EXPECT_FALSE(alert) << "an alert says it again after the sheet: "
                      << (alert ? json::asString(json::member(*alert, "text")).value_or("") : "");
  const fs::path closedShot = desk.root / "shots" / "look-sheet-failed-closed.png";
  EXPECT_EQ(desk.grab("root", closedShot), "");
  keepShot(closedShot);
}

}  // namespace
