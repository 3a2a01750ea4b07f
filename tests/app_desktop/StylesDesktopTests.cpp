// Writing a style by hand in the running korvessan-app on an X server of the
// test's own: a new film's brief, "New Style" → "Write One…", a name typed,
// Ctrl+Return; the styles folder is read back and the brief's field shows
// the new style.
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Ctrl+B, pressed again while the window may still be taking the first,
// until the brief sheet is up.
bool briefSheetUp(const DesktopSession& desk) {
  for (int press = 0; press < 4; ++press) {
    desk.key("ctrl+b");
    if (desk.waitForItem([](const JSONValue& t) { return named(t, "sheet-brief"); }, 20s)) return true;
  }
  return false;
}

// "New Style" → "Write One…" in the brief that shows; true once the
// new-style sheet stands.
bool writeOne(const DesktopSession& desk) {
  // A click on a menu that has only just shown can be lost under load.
  for (int click = 0; click < 4; ++click) {
    std::optional<JSONValue> entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Write One…"); }, 2s);
    for (int attempt = 0; attempt < 5 && !entry; ++attempt) {
      auto menu = desk.waitForItem([](const JSONValue& t) { return named(t, "newStyleMenu"); });
      EXPECT_TRUE(menu) << "the brief showed no style question";
      if (!menu) return false;
      desk.click(*menu);
      entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Write One…"); }, 15s);
    }
    EXPECT_TRUE(entry) << "the New Style menu never came";
    if (!entry) return false;
    desk.click(*entry);
    if (desk.waitForItem([](const JSONValue& t) { return named(t, "styleEditSheet"); }, 20s)) return true;
  }
  return false;
}

TEST(StylesDesktop, WritingAStyleFromTheBriefSavesItAndPicksIt) {
  DesktopSession desk({"Styles"});
  const fs::path styles = desk.root / "Styles";
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = styles.string();
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();

  ASSERT_TRUE(writeOne(desk)) << "no new-style sheet";
  // A sheet over the window, its scrim over all of it, not a part of the brief.
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "sheet-writeStyleHost"); }))
      << "the new-style sheet stands inside the brief";

  // The form comes in view with the keyboard at its name: typing needs no click.
  auto field = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* f = named(t, "nameField");
    return f && f->value("keyboard", false) ? f : nullptr;
  });
  ASSERT_TRUE(field) << "the name field has no keyboard";
  EXPECT_GE(field->value("y", -1.0), 0);
  EXPECT_LT(field->value("y", 1e9) + field->value("height", 0.0), 1000) << "the name field lies below the window";
  desk.type("Desk Talk");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* make = named(t, "makeStyle");
    return make && json::asDouble(json::member(*make, "opacity")).value_or(0) == 1.0 ? make : nullptr;
  })) << "a name makes Make Style available";
  EXPECT_EQ(desk.grab("root", desk.root / "shots" / "brief-write-style.png"), "");
  keepShot(desk.root / "shots" / "brief-write-style.png");
  desk.key("ctrl+Return");

  ASSERT_TRUE(waitFor([&] {
    try {
      const auto listed = StyleLibrary::list(styles);
      return listed.size() == 1 && listed[0].name == "Desk Talk";
    } catch (const std::exception&) {
      return false;
    }
  })) << "the style was written into the styles folder";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* title = named(t, "styleTitle");
    return title && json::asString(json::member(*title, "text")) == "Desk Talk" ? title : nullptr;
  })) << "the brief's field shows the style just made";
  // The sheet fades away over the window with the glide.
  EXPECT_TRUE(waitFor([&] { return !named(desk.items(), "styleEditSheet"); })) << "the sheet closed";
}

// Over the brief sheet of a film in the cut room, whose own Ctrl+Return
// saves the brief, the new-style sheet's Ctrl+Return makes the style.
TEST(StylesDesktop, CtrlReturnMakesTheStyleOverTheBriefSheet) {
  DesktopSession desk({"Styles"});
  const fs::path styles = desk.root / "Styles";
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = styles.string();
  ProjectStore::create(desk.film, "Night Ferry")->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  ASSERT_TRUE(briefSheetUp(desk)) << "Ctrl+B put no brief sheet up";
  ASSERT_TRUE(desk.wheelIntoView("newStyleMenu")) << "the brief sheet has no style question";
  ASSERT_TRUE(writeOne(desk)) << "no new-style sheet";
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* f = named(t, "nameField");
    return f && f->value("keyboard", false) ? f : nullptr;
  })) << "the name field has no keyboard";
  desk.type("Desk Talk");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* make = named(t, "makeStyle");
    return make && json::asDouble(json::member(*make, "opacity")).value_or(0) == 1.0 ? make : nullptr;
  })) << "a name makes Make Style available";
  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    try {
      const auto listed = StyleLibrary::list(styles);
      return listed.size() == 1 && listed[0].name == "Desk Talk";
    } catch (const std::exception&) {
      return false;
    }
  })) << "Ctrl+Return made no style";
  EXPECT_TRUE(waitFor([&] { return !named(desk.items(), "styleEditSheet"); })) << "the new-style sheet stayed";
  EXPECT_TRUE(named(desk.items(), "sheet-brief")) << "the brief sheet went with it";
}

// The new-style sheet written from the brief that shows, with the keys on
// its Cancel, where no field takes Ctrl+Return first: Ctrl+Return there
// makes the style "Desk Talk" in `styles` and closes the sheet.
void ctrlReturnOnCancelMakesTheStyle(const DesktopSession& desk, const fs::path& styles) {
  if (!writeOne(desk)) {
    ADD_FAILURE() << "no new-style sheet";
    return;
  }
  // The brief sheet under it has a "cancel" of its own: the one with the keys.
  const auto holdsKeys = [&](const std::string& name) {
    return bool(desk.waitForItem(
        [&name](const JSONValue& t) {
          return findItem(t, [&name](const JSONValue& n) {
            return json::asString(json::member(n, "objectName")) == name && n.value("keyboard", false);
          });
        },
        3s));
  };
  if (!holdsKeys("nameField")) {
    ADD_FAILURE() << "the name field has no keyboard";
    return;
  }
  desk.type("Desk Talk");
  bool onCancel = false;
  for (int tab = 0; tab < 12 && !onCancel; ++tab) {
    desk.key("Tab");
    onCancel = holdsKeys("cancel");
  }
  if (!onCancel) {
    ADD_FAILURE() << "Tab never reached Cancel";
    return;
  }
  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    try {
      const auto listed = StyleLibrary::list(styles);
      return listed.size() == 1 && listed[0].name == "Desk Talk";
    } catch (const std::exception&) {
      return false;
    }
  })) << "Ctrl+Return made no style";
  EXPECT_TRUE(waitFor([&] { return !named(desk.items(), "styleEditSheet"); })) << "the new-style sheet stayed";
}

// With the keys on the new-style sheet's Cancel, where no field takes
// Ctrl+Return first, the key is still the sheet's: the brief sheet under it
// holds its own Ctrl+Return only while it is the top sheet.
TEST(StylesDesktop, CtrlReturnOnTheSheetsButtonsMakesTheStyleOverTheBriefSheet) {
  DesktopSession desk({"Styles"});
  const fs::path styles = desk.root / "Styles";
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = styles.string();
  ProjectStore::create(desk.film, "Night Ferry")->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  ASSERT_TRUE(briefSheetUp(desk)) << "Ctrl+B put no brief sheet up";
  ASSERT_TRUE(desk.wheelIntoView("newStyleMenu")) << "the brief sheet has no style question";
  ctrlReturnOnCancelMakesTheStyle(desk, styles);
  EXPECT_TRUE(named(desk.items(), "sheet-brief")) << "the brief sheet went with it";
}

// On a new film's brief step with its answers typed, the titlebar's
// Continue takes Ctrl+Return; the new-style sheet over the step takes it
// from its own buttons as well, and the brief is not stored.
TEST(StylesDesktop, CtrlReturnOnTheSheetsButtonsMakesTheStyleOverTheBriefStep) {
  DesktopSession desk({"Styles"});
  const fs::path styles = desk.root / "Styles";
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = styles.string();
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  for (const auto& answer :
       {std::pair{"loglineField", "A ferry crosses at night."}, std::pair{"feelingField", "Quiet."}}) {
    const std::string field = answer.first;
    auto at = desk.waitForItem([&field](const JSONValue& t) { return named(t, field); });
    ASSERT_TRUE(at) << field;
    desk.click(*at);
    desk.type(answer.second);
  }
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* go = named(t, "primaryButton");
    return go && json::asDouble(json::member(*go, "opacity")).value_or(0) == 1.0 ? go : nullptr;
  })) << "the answers make Continue available";
  ctrlReturnOnCancelMakesTheStyle(desk, styles);
  EXPECT_EQ(ProjectStore(desk.film).brief().brief().logline, "") << "Continue stored the brief";
}

// Twelve rules written into the new-style sheet through its adding field:
// Tab from there goes round Cancel, the name, the sentence, every rule's
// words and trash in order and the adding row, and Shift+Tab back the same
// way; each stop lies in sight in the sheet's body, and a trash with the
// keys shows.
TEST(StylesDesktop, TabAndShiftTabWalkEveryRuleOfTheNewStyleSheet) {
  DesktopSession desk({"Styles"});
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = (desk.root / "Styles").string();
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_TRUE(writeOne(desk)) << "no new-style sheet";
  auto pending = desk.waitForItem([](const JSONValue& t) { return named(t, "pendingField"); });
  ASSERT_TRUE(pending) << "the sheet has no adding field";
  desk.click(*pending);
  const int rules = 12;
  for (int n = 1; n <= rules; ++n) {
    desk.type("Rule " + std::to_string(n) + " keeps the cut moving.");
    desk.key("Return");
  }
  ASSERT_TRUE(desk.shows([&](const JSONValue& t) {
    int rows = 0;
    findItem(t, [&rows](const JSONValue& n) {
      rows += json::asString(json::member(n, "objectName")) == "ruleText";
      return false;
    });
    return rows == rules ? &t : nullptr;
  })) << "the adding field didn't make twelve rules";

  // {name, words}: a rule's words say which rule holds the keys.
  std::vector<std::pair<std::string, std::string>> turn = {{"cancel", ""}, {"nameField", ""}, {"summaryField", ""}};
  for (int n = 1; n <= rules; ++n) {
    const std::string words = "Rule " + std::to_string(n) + " keeps the cut moving.";
    turn.emplace_back("ruleText", words);
    turn.emplace_back("removeRule", words);
  }
  turn.emplace_back("pendingArea", "");
  turn.emplace_back("pendingField", "");
  const auto step = [&](const std::string& key, size_t n) {
    SCOPED_TRACE(key + " to stop " + std::to_string(n) + " " + turn[n].first + " " + turn[n].second);
    desk.key(key);
    const std::string& name = turn[n].first;
    const std::string& words = turn[n].second;
    // The trash holding the keys stands in the row of the words before it.
    std::optional<JSONValue> tree = desk.waitForItem(
        [&](const JSONValue& t) -> const JSONValue* {
          const JSONValue* held = findItem(t, [](const JSONValue& i) { return i.value("keyboard", false); });
          if (!held || json::asString(json::member(*held, "objectName")) != name) return nullptr;
          if (name == "ruleText" && json::asString(json::member(*held, "text")) != words) return nullptr;
          if (name == "removeRule") {
            const JSONValue* text = findItem(t, [&](const JSONValue& i) {
              return json::asString(json::member(i, "objectName")) == "ruleText" &&
                     json::asString(json::member(i, "text")) == words;
            });
            if (!text || std::abs(*json::asDouble((*text)["y"]) - *json::asDouble((*held)["y"])) > 20) return nullptr;
          }
          return &t;
        },
        20s);
    ASSERT_TRUE(tree) << "the keys went elsewhere";
    const JSONValue* held = findItem(*tree, [](const JSONValue& i) { return i.value("keyboard", false); });
    const JSONValue* body = named(*tree, "sheetScroller");
    ASSERT_TRUE(held && body);
    if (name == "removeRule") {
      EXPECT_EQ(json::asDouble(json::member(*held, "opacity")).value_or(0), 1.0);
    }
    if (name == "cancel") return;
    const double top = *json::asDouble((*body)["y"]), bottom = top + *json::asDouble((*body)["height"]);
    const double y = *json::asDouble((*held)["y"]);
    EXPECT_GE(y, top - 0.5) << "above the body";
    EXPECT_LE(y + *json::asDouble((*held)["height"]), bottom + 0.5) << "below the body's foot";
  };
  // A turn that has gone astray stops there: every later stop would wait in vain.
  for (size_t n = 0; n < turn.size() && !::testing::Test::HasFatalFailure(); ++n) step("Tab", n);
  for (size_t n = turn.size() - 1; n-- > 0 && !::testing::Test::HasFatalFailure();) step("shift+Tab", n);
  EXPECT_EQ(desk.grab("root", desk.root / "shots" / "style-sheet-rules-walk.png"), "");
  keepShot(desk.root / "shots" / "style-sheet-rules-walk.png");
}

// The brief's style list with three styles: the pointer moved onto a row
// picks it; a letter typed with the pointer at rest makes every row anew,
// one under the pointer, and the typing's choice (the first row) stands, so
// Return picks the first style, not the one under the pointer.
TEST(StylesDesktop, ARowMadeUnderAPointerAtRestLeavesTheKeysChoice) {
  DesktopSession desk({"Styles"});
  const fs::path styles = desk.root / "Styles";
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = styles.string();
  for (const char* name : {"Alpha Harbour", "Bravo Harbour", "Charlie Harbour"})
    StyleLibrary::create(name, std::string("Long takes at the water's edge."), std::nullopt, styles);
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();

  const auto rows = [](const JSONValue& t) {
    std::vector<const JSONValue*> out;
    const JSONValue* list = named(t, "styleList");
    if (!list) return out;
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
      if (json::asBool(json::member(n, "visible")) != true) return;
      if (json::asString(json::member(n, "objectName")) == "styleRow") out.push_back(&n);
      if (auto c = n.find("children"); c != n.end())
        for (const auto& child : *c) walk(child);
    };
    walk(*list);
    return out;
  };
  // The lit row's title: a lit row is filled, the others are clear.
  const auto lit = [&](const JSONValue& t) {
    for (const JSONValue* row : rows(t))
      if (json::asString(json::member(*row, "color")).value_or("#00000000").substr(0, 3) != "#00")
        if (const JSONValue* title = findItem(*row, [](const JSONValue& n) {
              return json::asDouble(json::member(n, "fontWeight")).value_or(0) == 600;
            }))
          return json::asString(json::member(*title, "text")).value_or("");
    return std::string();
  };

  // The style question lies further down the page.
  const std::optional<JSONValue> shown = desk.wheelIntoView("styleField");
  ASSERT_TRUE(shown) << "no style field";
  desk.click(centre(*shown));
  auto opened =
      desk.waitForItem([&](const JSONValue& t) -> const JSONValue* { return rows(t).size() == 4 ? &t : nullptr; });
  ASSERT_TRUE(opened) << "the style list never showed its four rows";
  ASSERT_TRUE(waitFor([&] { return lit(desk.items()) == "None"; }, 20s)) << "the list doesn't start on None";

  // The pointer moved onto the third row ("Bravo Harbour") picks it. On a
  // loaded machine the list may still be settling into place: each look
  // moves the pointer onto the row where it stands now.
  std::string litRow;
  std::pair<int, int> third{-1, -1};
  ASSERT_TRUE(waitFor(
      [&] {
        const JSONValue t = desk.items();
        litRow = lit(t);
        if (litRow == "Bravo Harbour") return true;
        const auto shownRows = rows(t);
        if (shownRows.size() < 3) return false;
        third = centre(*shownRows[2]);
        desk.run("xdotool",
                 {"mousemove", "--window", desk.window, std::to_string(third.first), std::to_string(third.second - 4)});
        desk.run("xdotool",
                 {"mousemove", "--window", desk.window, std::to_string(third.first), std::to_string(third.second)});
        return false;
      },
      20s))
      << "a moving pointer didn't pick its row: " << litRow;

  // "a" leaves the three styles ("None" has no a): every row is made anew,
  // one of them under the resting pointer, and the first stays lit.
  desk.type("a");
  const auto underThePointer = [&](const JSONValue& t) {
    return findItem(t, [&](const JSONValue& n) {
      if (json::asString(json::member(n, "objectName")) != "styleRow") return false;
      const double x = *json::asDouble(n["x"]), y = *json::asDouble(n["y"]);
      return third.first >= x && third.first < x + *json::asDouble(n["width"]) && third.second >= y &&
             third.second < y + *json::asDouble(n["height"]);
    });
  };
  JSONValue tree;
  ASSERT_TRUE(waitFor([&] {
    tree = desk.items();
    return rows(tree).size() == 3;
  })) << "typing didn't narrow the list";
  // Rows just made may be drawn once before the list has laid them out.
  ASSERT_TRUE(waitFor([&] { return underThePointer(desk.items()) != nullptr; }, 20s))
      << "no row came under the pointer";
  // Frames drawn after the rows were made hand the resting pointer to them.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(lit(desk.items()), "Alpha Harbour") << "the row made under the resting pointer took the choice";

  desk.key("Return");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* title = named(t, "styleTitle");
    return title && json::asString(json::member(*title, "text")) == "Alpha Harbour" ? title : nullptr;
  })) << "Return didn't pick the keys' choice";
}

// Settings › Styles › a style, as the page stands in the settings window: the
// link rows at least 56 high with the hover across the whole row, the back
// bar 44 high (20 before the button, 24 after the actions) naming Styles,
// its help on a resting pointer, the title block in the body (30 in, 2
// down, the brand face at 17), the subtitle's lines 18.12 apart, Escape back
// to the pane; a new style's foot 12 above and below its buttons, 28 in.
TEST(StylesDesktop, AStylesPageStandsAsLaidOutAndEscapeGoesBack) {
  DesktopSession desk({"Styles"});
  const fs::path styles = desk.root / "Styles";
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = styles.string();
  StyleLibrary::create("Desk Talk", std::string("Long takes at the water's edge."), std::nullopt, styles);
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+5", "Styles", settings), settings);
  const auto num = [](const JSONValue& n, const char* key) {
    return json::asDouble(json::member(n, key)).value_or(-1);
  };
  const auto move = [&](std::pair<int, int> at) {
    ChildRun moved =
        desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(at.first), std::to_string(at.second)});
    EXPECT_EQ(moved.termination.status, 0) << moved.errors;
  };
  const auto inWindow = [&](const std::string& title, const std::function<const JSONValue*(const JSONValue&)>& find,
                            std::chrono::seconds limit = 30s) {
    std::optional<JSONValue> found;
    waitFor(
        [&] {
          const auto tree = desk.windowItems(title);
          if (const JSONValue* item = tree ? find(*tree) : nullptr) found = *item;
          return found.has_value();
        },
        limit);
    return found;
  };

  // The link row: at least 56 high, and the pointer over it lights all of it.
  auto row = inWindow("Styles", [](const JSONValue& t) { return named(t, "styleRow"); });
  ASSERT_TRUE(row) << "no style row";
  EXPECT_GE(num(*row, "height"), 56);
  std::optional<JSONValue> hover;
  ASSERT_TRUE(waitFor(
      [&] {
        move(centre(*row));
        hover = inWindow(
            "Styles", [](const JSONValue& t) { return named(t, "linkHover"); }, 3s);
        return hover.has_value();
      },
      30s))
      << "the pointer over the row lit nothing";
  for (const char* key : {"x", "y", "width", "height"}) EXPECT_EQ(num(*hover, key), num(*row, key)) << key;
  EXPECT_EQ(num(*hover, "opacity"), 0.5);

  // A click anywhere on the row opens its page, here near its leading edge.
  bool opened = false;
  for (int click = 0; click < 4 && !opened; ++click) {
    ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(int(num(*row, "x")) + 4),
                                            std::to_string(centre(*row).second), "click", "1"});
    EXPECT_EQ(clicked.termination.status, 0) << clicked.errors;
    opened = waitFor([&] { return !desk.shownWindow("Desk Talk").empty(); }, 15s);
  }
  ASSERT_TRUE(opened) << "the row opened no page";
  auto title = inWindow("Desk Talk", [](const JSONValue& t) { return named(t, "pageSubtitle"); });
  ASSERT_TRUE(title) << "the page shows no subtitle";
  const auto page = desk.windowItems("Desk Talk");
  ASSERT_TRUE(page);
  const JSONValue *bar = named(*page, "settingsBackBar"), *back = named(*page, "settingsBack"),
                  *actions = named(*page, "pageActions"), *scroller = named(*page, "pageScroller"),
                  *heading = named(*page, "pageTitle"), *subtitle = named(*page, "pageSubtitle"),
                  *block = named(*page, "pageTitleBlock"), *backText = named(*page, "backText");
  ASSERT_TRUE(bar && back && actions && scroller && heading && subtitle && block && backText);
  EXPECT_EQ(num(*bar, "height"), 44);
  EXPECT_EQ(num(*back, "x") - num(*bar, "x"), 20);
  EXPECT_EQ(num(*back, "y") + num(*back, "height") / 2, num(*bar, "y") + 22) << "the button is centred in the bar";
  EXPECT_EQ(num(*bar, "x") + num(*bar, "width") - num(*actions, "x") - num(*actions, "width"), 24);
  EXPECT_EQ(backText->value("text", ""), "Styles");
  // The title block lies in the body, under the bar.
  EXPECT_EQ(num(*scroller, "y"), num(*bar, "y") + 44);
  EXPECT_EQ(num(*heading, "x") - num(*scroller, "x"), 30);
  EXPECT_EQ(num(*heading, "y") - num(*scroller, "y"), 2);
  EXPECT_EQ(heading->value("text", ""), "Desk Talk");
  EXPECT_NEAR(num(*heading, "fontPixels"), 17, 0.01);
  EXPECT_EQ(heading->value("fontFamily", ""), "Archivo Instance 112 700");
  EXPECT_EQ(num(*subtitle, "y"), num(*heading, "y") + num(*heading, "height") + 6);
  EXPECT_NEAR(num(*subtitle, "fontPixels"), 12, 0.01);
  EXPECT_EQ(subtitle->value("text", ""), "Long takes at the water's edge.");
  EXPECT_NEAR(num(*subtitle, "height"), 15 + 12 * 0.26, 0.01) << "one web-style line of 1.45 at 12";
  EXPECT_NEAR(num(*block, "height"), num(*heading, "height") + 6 + num(*subtitle, "height") + 10, 0.01);

  // The back button's help, on a resting pointer.
  std::optional<JSONValue> tipped;
  ASSERT_TRUE(waitFor(
      [&] {
        move({centre(*back).first, centre(*back).second + 1});
        move(centre(*back));
        tipped = inWindow(
            "Desk Talk",
            [](const JSONValue& t) {
              return findItem(t, [](const JSONValue& n) { return n.value("toolTip", "") == "Back to Styles (esc)"; });
            },
            5s);
        return tipped.has_value();
      },
      40s))
      << "no help on the back button";
  const fs::path shot = desk.root / "shots" / "settings-style-page.png";
  EXPECT_EQ(desk.grab(settings, shot), "");
  keepShot(shot);

  // Escape goes back to the pane, in the same window.
  EXPECT_EQ(desk.keyUntilWindow("Escape", "Styles", settings), settings) << "Escape didn't go back to Styles";

  // A new style's page has its foot: 12 above and below the buttons, 28 in.
  auto make = inWindow("Styles", [](const JSONValue& t) { return named(t, "newStyle"); });
  ASSERT_TRUE(make);
  bool fresh = false;
  for (int click = 0; click < 4 && !fresh; ++click) {
    ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(centre(*make).first),
                                            std::to_string(centre(*make).second), "click", "1"});
    EXPECT_EQ(clicked.termination.status, 0) << clicked.errors;
    fresh = waitFor([&] { return !desk.shownWindow("New style").empty(); }, 15s);
  }
  ASSERT_TRUE(fresh) << "New Style opened no page";
  auto foot = inWindow("New style", [](const JSONValue& t) { return named(t, "pageFoot"); });
  ASSERT_TRUE(foot) << "a new style's page has no foot";
  const auto fresher = desk.windowItems("New style");
  ASSERT_TRUE(fresher);
  const JSONValue* button = named(*fresher, "makeStyle");
  ASSERT_TRUE(button);
  EXPECT_EQ(num(*button, "y") - num(*foot, "y"), 12);
  EXPECT_EQ(num(*foot, "y") + num(*foot, "height") - num(*button, "y") - num(*button, "height"), 12);
  EXPECT_EQ(num(*foot, "x") + num(*foot, "width") - num(*button, "x") - num(*button, "width"), 28);
  const fs::path footShot = desk.root / "shots" / "settings-new-style-page.png";
  EXPECT_EQ(desk.grab(settings, footShot), "");
  keepShot(footShot);
  EXPECT_EQ(desk.keyUntilWindow("Escape", "Styles", settings), settings);
}

}  // namespace
