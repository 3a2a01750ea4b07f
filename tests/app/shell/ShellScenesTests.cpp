/*
 * Runs the application once per scene in its snapshot mode and checks the item tree that the run
 * leaves behind as JSON. The draw helper turns a scene's name into a parsed tree. The tests then
 * pick items out of it by objectName and compare their places, texts and font values with fixed
 * numbers. The last test also sends pointer events into the run and reads where the drag left
 * things.
 */
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessan {
namespace {

using namespace testing;

// Owns the parsed tree. The pointers that all returns lead into it, so a test keeps its Drawn in a
// local for as long as it uses them.
struct Drawn {
  JSONValue tree;
  std::string output;
};

// The checks are EXPECT because gtest's ASSERT can return only from a void function. After a
// failed run the code therefore still goes on to read the tree.
Drawn draw(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_NE(result.output.find("rendered " + scene), std::string::npos);
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return {JSONValue::parse(readText(tree)), result.output};
}

// Gives pointers into the given tree, not copies, in the order of the walk. An item that carries
// no visible entry counts as hidden.
std::vector<const JSONValue*> all(const JSONValue& tree, const std::string& objectName) {
  std::vector<const JSONValue*> out;
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") == objectName && n.value("visible", false)) out.push_back(&n);
  });
  return out;
}

TEST(ShellScenes, TheFilmWindowsTitlebar) {
  SnapshotRun run;
  auto drawn = draw(run, "00-shell");
  const auto& bar = named(drawn.tree, "titlebar");
  EXPECT_EQ(bar.value("height", 0.0), 52);
  // The default of -1 makes a missing y fail, where a default of 0 would pass unnoticed.
  EXPECT_EQ(bar.value("y", -1.0), 0);
  // Spelling out std::pair in the first entry fixes the list's element type, and the bare braces
  // after it convert to that.
  for (auto [name, x] :
       {std::pair{"windowButton-close", 20}, {"windowButton-minimize", 40}, {"windowButton-zoom", 60}}) {
    const auto& button = named(drawn.tree, name);
    EXPECT_EQ(button.value("x", 0.0), x) << name;
    // Centred in the band.
    EXPECT_EQ(button.value("y", 0.0) * 2 + button.value("height", 0.0), 52) << name;
  }
  std::vector<std::string> crumb;
  for (auto* n : all(drawn.tree, "crumbText")) crumb.push_back(n->value("text", ""));
  EXPECT_EQ(crumb, (std::vector<std::string>{"Launch film", "Cut 3"}));
  // The note tools' symbols at 12 in medium weight.
  const auto symbols = all(named(drawn.tree, "noteTools"), "toolSymbol");
  ASSERT_EQ(symbols.size(), 3u);
  for (auto* t : symbols) {
    EXPECT_EQ(t->value("fontWeight", 0), 500);
    EXPECT_EQ(t->value("fontPixels", 0.0), 12);
  }
  // Their chevrons small and semibold.
  const auto chevrons = all(drawn.tree, "crumbChevron");
  ASSERT_EQ(chevrons.size(), 2u);
  for (auto* c : chevrons) {
    EXPECT_EQ(c->value("fontWeight", 0), 600);
    EXPECT_EQ(c->value("fontPixels", 0.0), 8);
  }

  std::vector<std::string> rooms, helps;
  each(named(drawn.tree, "roomSwitcher"), [&](const JSONValue& n) {
    const std::string name = n.value("objectName", "");
    // A prefix test: rfind from position 0 can match only at the start. "room-cut" passes, and
    // substr(5) leaves "cut".
    if (name.rfind("room-", 0) == 0) {
      rooms.push_back(name.substr(5));
      helps.push_back(n.value("help", ""));
    }
  });
  EXPECT_EQ(rooms, (std::vector<std::string>{"dailies", "cut", "finish"}));
  EXPECT_EQ(helps, (std::vector<std::string>{"Dailies (Ctrl+3)", "Cut (Ctrl+4)", "Lock picture first"}));
  EXPECT_EQ(named(drawn.tree, "cutPicker").value("help", ""), "Every cut (Ctrl+Y)");
  EXPECT_EQ(named(drawn.tree, "shareButton").value("help", ""), "Share a screening link (Ctrl+Shift+S)");
}

struct Row {
  std::string title;
  bool disabled;
  bool lit;
};

// Unlike all, this doesn't ask whether a row is visible. A missing disabled or lit entry reads as
// false.
std::vector<Row> rows(const JSONValue& card) {
  std::vector<Row> out;
  each(card, [&](const JSONValue& n) {
    if (n.value("objectName", "") == "menuRow")
      out.push_back({n.value("title", ""), n.value("disabled", false), n.value("lit", false)});
  });
  return out;
}

TEST(ShellScenes, TheThreeMenuCards) {
  SnapshotRun run;
  auto drawn = draw(run, "53-menus");
  // The place must match exactly, the width only has to reach minWidth. The disabled and lit lists
  // name a subset of titles, in row order.
  struct Card {
    const char* name;
    double x, y, minWidth;
    std::vector<std::string> titles;
    std::vector<std::string> disabled;
    std::vector<std::string> lit;
  };
  const Card cards[] = {
      {"pictureMenuCard",
       300,
       250,
       220,
       {"Mark This Frame", "Draw a Box", "Mark a Stretch", "Note on the Whole Cut", "Look…", "Copy Time",
        "Copy Frame as Image", "Show This Take in Dailies"},
       {"Copy Frame as Image"},  // a preview has no tool runtime
       {"Mark This Frame"}},
      {"sceneMenuCard",
       460,
       560,
       220,
       {"Play from Here", "Mark Here", "Note on This Scene", "Lock Scene", "Open in Dailies", "Every Cut"},
       {},
       {"Lock Scene"}},
      {"noteMenuCard",
       1140,
       300,
       240,
       {"Play from Note", "Edit Note", "Kind", "Copy Time", "Copy Link to Note 2", "Show Its Answer", "Remove Box",
        "Remove Note"},
       {"Show Its Answer", "Remove Box"},
       {}},
  };
  for (const auto& c : cards) {
    SCOPED_TRACE(c.name);
    const auto& card = named(drawn.tree, c.name);
    EXPECT_EQ(card.value("x", 0.0), c.x);
    EXPECT_EQ(card.value("y", 0.0), c.y);
    EXPECT_GE(card.value("width", 0.0), c.minWidth);
    std::vector<std::string> titles, disabled, lit;
    // Splits the rows by state, keeping their order: the scene card gives six titles, no disabled
    // ones and "Lock Scene" as the lit one.
    for (const auto& r : rows(card)) {
      titles.push_back(r.title);
      if (r.disabled) disabled.push_back(r.title);
      if (r.lit) lit.push_back(r.title);
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(disabled, c.disabled);
    EXPECT_EQ(lit, c.lit);
    // On the system's floating card, the whole card: stroked, with its lip.
    const auto backs = all(card, "systemPopBackground");
    // Has to stop the test on a mismatch, since backs[0] is read next.
    ASSERT_EQ(backs.size(), 1u);
    // The two defaults differ, so a side missing from both items fails instead of comparing equal.
    for (const char* side : {"x", "y", "width", "height"})
      EXPECT_EQ(backs[0]->value(side, -1.0), card.value(side, 0.0));
    const auto fills = all(*backs[0], "popCard");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->value("borderWidth", 0), 1);
    EXPECT_EQ(all(*backs[0], "popLip").size(), 1u);
    // The rows' symbols at 12 in medium weight.
    for (auto* symbol : all(card, "menuRowSymbol")) {
      EXPECT_EQ(symbol->value("fontWeight", 0), 500);
      EXPECT_EQ(symbol->value("fontPixels", 0.0), 12);
    }
  }
  // The scene card opens with its scene's header.
  auto headers = all(named(drawn.tree, "sceneMenuCard"), "menuHeader");
  ASSERT_EQ(headers.size(), 1u);
}

// The film menu opens as the kit's menu card, hanging from the film's name.
TEST(ShellScenes, TheFilmMenuIsTheKitsMenu) {
  SnapshotRun run;
  auto drawn = draw(run, "53b-film-menu");
  const auto cards = all(drawn.tree, "kitMenuCard");
  ASSERT_EQ(cards.size(), 1u);
  const auto& card = *cards[0];
  const auto& button = named(drawn.tree, "filmMenu");
  EXPECT_EQ(card.value("x", 0.0), button.value("x", -1.0));
  // The card's top lies 4 below the button's bottom edge: a button at y 10 and 32 high puts it at
  // 46.
  EXPECT_EQ(card.value("y", 0.0), button.value("y", 0.0) + button.value("height", 0.0) + 4);
  EXPECT_GE(card.value("width", 0.0), 220);
  EXPECT_EQ(card.value("type", ""), "GateMenuCard");
  // Without the application model: a divider and the brief, lit under the pointer.
  std::vector<std::string> titles, lit;
  for (const auto& r : rows(card)) {
    titles.push_back(r.title);
    if (r.lit) lit.push_back(r.title);
  }
  // The divider isn't a menuRow, so rows leaves it out and one title remains.
  EXPECT_EQ(titles, (std::vector<std::string>{"Edit the Brief…"}));
  EXPECT_EQ(lit, titles);
  // No menu of the platform's controls anywhere in the window.
  each(drawn.tree, [&](const JSONValue& n) {
    const std::string type = n.value("type", "");
    // The last test is on the prefix, so "QQuickMenuItem" is refused as well.
    EXPECT_TRUE(type != "Menu" && type != "MenuItem" && type.rfind("QQuickMenu", 0) != 0) << type;
  });
}

// Where the transport offers no stretches (the finish room has no note
// tools), every drag on the strip seeks, Shift and Alt held or not: the strip
// follows the pointer and the playhead ends where the drag did.
TEST(ShellScenes, AStripThatOffersNoStretchesSeeksOnEveryDrag) {
  SnapshotRun run;
  // This first run, without events, only tells where the strip lies, so that the drag can be aimed
  // at it.
  const auto drawn = draw(run, "36-finish");
  const auto& strip = named(drawn.tree, "sceneStrip");
  const double left = strip.value("x", 0.0), top = strip.value("y", 0.0);
  const double y = top + 20, from = left + 150, to = left + 250;
  // The modifier is added to the press alone; the moves and the release carry none.
  for (const char* held : {"", " shift", " alt"}) {
    SCOPED_TRACE(std::string("held:") + held);
    auto tree = run.folder / "dragged.json";
    // Events are joined by "|". With left at 100 and top at 700, the Shift pass begins "press
    // 250.000000 720.000000 shift|move 300.000000 720.000000".
    const std::string events = "press " + std::to_string(from) + " " + std::to_string(y) + held + "|move " +
                               std::to_string(from + 50) + " " + std::to_string(y) + "|move " + std::to_string(to) +
                               " " + std::to_string(y) + "|release " + std::to_string(to) + " " + std::to_string(y);
    auto result = run.app({"--snapshot", "36-finish", (run.folder / "dragged.png").string()},
                          {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}, {"KORVESSAN_SNAPSHOT_EVENTS", events}});
    // The passes share one dragged.json, so a failed run must stop here, or the tree of the pass
    // before could be read as this one's.
    ASSERT_EQ(result.termination.status, 0) << result.errors;
    const JSONValue after = JSONValue::parse(readText(tree));
    // With the drag ending at 350, the playhead's x must lie between 344.5 and 345.5.
    EXPECT_NEAR(named(after, "playhead").value("x", 0.0) + 5, to, 0.5);
    // The default of true makes a missing visible entry fail.
    EXPECT_FALSE(named(after, "stretch").value("visible", true));
  }
}

}  // namespace
}  // namespace korvessan
