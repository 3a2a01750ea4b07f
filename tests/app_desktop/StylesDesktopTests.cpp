// Writing a style by hand in the running korvessan-app on an X server of the
// test's own: a new film's brief, "New Style" → "Write One…", a name typed,
// Ctrl+Return; the styles folder is read back and the brief's field shows
// the new style.
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

#include <chrono>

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

  auto field = desk.waitForItem([](const JSONValue& t) { return named(t, "nameField"); });
  ASSERT_TRUE(field);
  desk.click(*field);
  desk.type("Desk Talk");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* make = named(t, "makeStyle");
    return make && json::asDouble(json::member(*make, "opacity")).value_or(0) == 1.0 ? make : nullptr;
  })) << "a name makes Make Style available";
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

}  // namespace
