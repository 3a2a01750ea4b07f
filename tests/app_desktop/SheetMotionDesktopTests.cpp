// The film window's sheet and the cut room's reel of changes in the running
// korvessan-app on an X server of the test's own: Ctrl+B puts the brief
// sheet up and Ctrl+Shift+P the reel, Escape takes each down, and the item
// tree read inside each change shows it partly faded, still there on its way
// out until it has gone.
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
using namespace std::chrono_literals;

namespace {

// How far the sheet layer has faded the brief sheet in; none when it holds
// no brief sheet.
struct SheetShown {
  double opacity;
};

std::optional<SheetShown> sheetIn(const JSONValue& tree) {
  const JSONValue* layer = named(tree, "sheetLayer");
  if (!layer) return std::nullopt;
  const JSONValue* drawn = named(*layer, "presence");
  if (!drawn || !named(*drawn, "sheet-brief")) return std::nullopt;
  return SheetShown{drawn->value("opacity", 1.0)};
}

TEST(SheetMotionDesktop, TheBriefSheetFadesInAndOutWithTheGlide) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Night Ferry")->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));

  // A change takes a third of a second and a tree some hundredths, more on a
  // loaded machine: the sheet is put up and taken down again until a tree
  // lands inside each change.
  std::optional<double> coming, going;
  for (int round = 0; round < 20 && (!coming || !going); ++round) {
    desk.key("ctrl+b");
    ASSERT_TRUE(waitFor(
        [&] {
          const auto now = sheetIn(desk.items());
          if (now && now->opacity > 0 && now->opacity < 1) coming = now->opacity;
          return now && now->opacity == 1;
        },
        30s, 0ms))
        << "Ctrl+B put no brief sheet up";
    desk.key("Escape");
    ASSERT_TRUE(waitFor(
        [&] {
          const auto now = sheetIn(desk.items());
          if (now && now->opacity > 0 && now->opacity < 1) going = now->opacity;
          return !now;
        },
        30s, 0ms))
        << "Escape left the brief sheet up";
  }
  EXPECT_TRUE(coming) << "no tree caught the sheet fading in";
  EXPECT_TRUE(going) << "no tree caught the sheet fading out: it went in one frame";
}

// How far the reel's layer has faded the reel in; none when it holds none.
std::optional<double> reelIn(const JSONValue& tree) {
  const JSONValue* layer = named(tree, "reelLayer");
  if (!layer) return std::nullopt;
  const JSONValue* drawn = named(*layer, "presence");
  if (!drawn || !named(*drawn, "playChangesView")) return std::nullopt;
  return drawn->value("opacity", 1.0);
}

TEST(SheetMotionDesktop, TheReelOfChangesGlidesInOverTheCutRoomAndOutOnEscape) {
  DesktopSession desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    const std::string id = store->notes()
                               .addComment("Tighter at the quay", "Director", std::nullopt, store->revision(),
                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, NoteFields{})
                               .id;
    const Turnover t =
        store->turnovers().turnOver({id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    store->turnovers().completeTurnover(t.id, std::nullopt, std::nullopt,
                                        {AnswerInput(id, "Cut.", std::nullopt, 2.0, 3.0)});
  }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "cutRoom"); }));

  std::optional<double> coming, going;
  for (int round = 0; round < 20 && (!coming || !going); ++round) {
    desk.key("ctrl+shift+p");
    ASSERT_TRUE(waitFor(
        [&] {
          const auto now = reelIn(desk.items());
          if (now && *now > 0 && *now < 1) coming = now;
          return now && *now == 1;
        },
        30s, 0ms))
        << "Ctrl+Shift+P opened no reel";
    desk.key("Escape");
    ASSERT_TRUE(waitFor(
        [&] {
          const auto now = reelIn(desk.items());
          if (now && *now > 0 && *now < 1) going = now;
          return !now;
        },
        30s, 0ms))
        << "Escape left the reel open";
  }
  EXPECT_TRUE(coming) << "no tree caught the reel fading in";
  EXPECT_TRUE(going) << "no tree caught the reel fading out: it went in one frame";
}

}  // namespace
