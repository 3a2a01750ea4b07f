// Writing a style by hand in the running korvessan-app on an X server of the
// test's own: a new film's brief, "New Style" → "Write One…", a name typed,
// Ctrl+Return; the styles folder is read back and the brief's field shows
// the new style.
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(StylesDesktop, WritingAStyleFromTheBriefSavesItAndPicksIt) {
  DesktopSession desk({"Styles"});
  const fs::path styles = desk.root / "Styles";
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = styles.string();
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();

  // A click on a menu that has only just shown can be lost under load.
  bool sheet = false;
  for (int click = 0; click < 4 && !sheet; ++click) {
    std::optional<JSONValue> entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Write One…"); }, 2s);
    for (int attempt = 0; attempt < 5 && !entry; ++attempt) {
      auto menu = desk.waitForItem([](const JSONValue& t) { return named(t, "newStyleMenu"); });
      ASSERT_TRUE(menu) << "the brief showed no style question";
      desk.click(*menu);
      entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Write One…"); }, 15s);
    }
    ASSERT_TRUE(entry) << "the New Style menu never came";
    desk.click(*entry);
    sheet = bool(desk.waitForItem([](const JSONValue& t) { return named(t, "styleEditSheet"); }, 20s));
  }
  ASSERT_TRUE(sheet) << "no new-style sheet";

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
  EXPECT_FALSE(named(desk.items(), "styleEditSheet")) << "the sheet closed";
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

}  // namespace
