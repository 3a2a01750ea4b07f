// The library's "@" list in the running korvessan-app on an X server of the
// test's own: a sound ffmpeg made on the Sounds shelf is offered under the
// brief's "@" with its row, Return picks it, and the store holds the mention.
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;

namespace {

TEST(LibraryDesktop, ASoundOnTheShelfIsOfferedUnderTheAtAndPicked) {
  DesktopSession desk;
  desk.extraEnvironment["KORVESSAN_SOUNDS_PATH"] = (desk.root / "Sounds").string();
  desk.extraEnvironment["KORVESSAN_IMAGES_PATH"] = (desk.root / "Images").string();
  fs::create_directories(desk.root / "Sounds");
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=880:duration=1",
                                      (desk.root / "Sounds" / "Harbour Bell.wav").string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  ProjectStore::create(desk.film, "Untitled film");
  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  auto type = [&](const std::string& name, const std::string& text) {
    auto field = desk.waitForItem([&](const JSONValue& t) { return named(t, name); });
    ASSERT_TRUE(field) << name;
    desk.click(centre(*field));
    desk.focus();
    ChildRun typed = desk.run("xdotool", {"type", "--delay", "40", text});
    ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  };
  type("titleField", "Harbour");
  type("loglineField", "A bell at the harbour.");
  // Lower case: the search and the pick keep the shelf's own spelling.
  type("feelingField", "Quiet. @harbour b");
  auto row = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* r = named(t, "mentionRow-0");
    if (!r || !r->value("visible", false)) return nullptr;
    const JSONValue* name = named(*r, "mentionRowName");
    return name && name->value("text", "") == "Harbour Bell" ? r : nullptr;
  });
  ASSERT_TRUE(row) << "the shelf's sound isn't offered under the \"@\"";
  EXPECT_TRUE(row->value("lit", false));
  desk.key("Return");
  auto primary = desk.waitForItem([](const JSONValue& t) {
    const JSONValue* b = named(t, "primaryButton");
    return b && json::asString(json::member(*b, "text")) == "Continue" && json::member(*b, "opacity").get<double>() == 1
               ? b
               : nullptr;
  });
  ASSERT_TRUE(primary) << "Continue never became enabled";
  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT '[' || json_extract(CAST(payload AS TEXT), '$.feeling') || ']' FROM directing WHERE key = "
                    "'brief'") == "[Quiet. @Harbour Bell ]";
  })) << desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.feeling') FROM directing WHERE key = 'brief'");
}

}  // namespace
