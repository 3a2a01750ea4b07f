// The cut room's keys in the running korvessan-app on an X server of the
// test's own, over a film of one eight-second take: Home and End take the
// playhead to the cut's start and last frame, as the command menu says, and
// Go to a time offers its field's time selected, so typing replaces it.
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The transport's playhead time as it reads.
std::string playheadTime(const JSONValue& tree) {
  const JSONValue* timecode = named(tree, "timecode");
  const JSONValue* time = timecode ? named(*timecode, "time") : nullptr;
  return time ? json::asString(json::member(*time, "text")).value_or("") : "";
}

class CutRoomKeysDesktop : public ::testing::Test {
protected:
  DesktopSession desk;
  void SetUp() override {
    const fs::path take = desk.root / "harbour.mov";
    ChildRun made = makeTestPattern(take, 8);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    {
      auto film = filmOfOneTake(desk.film, take, 8);
      film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    }
    // The editor is the director's own session: no set-up sheet over the room.
    SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
        .set("editorRunsOn", std::string("yourOwn"));
    desk.start();
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "filmTransport"); })) << "no cut room";
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return playheadTime(t) == "0:00" ? &t : nullptr; }));
  }
  bool reads(const std::string& time) {
    return desk.shows([&](const JSONValue& t) { return playheadTime(t) == time ? &t : nullptr; }, 20s);
  }
};

TEST_F(CutRoomKeysDesktop, HomeAndEndTakeThePlayheadToTheStartAndTheLastFrame) {
  desk.key("End");
  EXPECT_TRUE(reads("0:07")) << "End left the playhead at " << playheadTime(desk.items());
  desk.key("Home");
  EXPECT_TRUE(reads("0:00")) << "Home left the playhead at " << playheadTime(desk.items());
}

TEST_F(CutRoomKeysDesktop, GoToATimeOffersItsTimeSelectedSoTypingReplacesIt) {
  desk.key("ctrl+alt+g");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Go to a time"); }, 20s))
      << "Ctrl+Alt+G asked for no time";
  // A field for a time: 200 by 24, in the monospaced face at 13, regular.
  const JSONValue shown = desk.items();
  const JSONValue* box = named(shown, "desktopAlertFieldBox");
  const JSONValue* input = named(shown, "desktopAlertFieldInput");
  ASSERT_TRUE(box && input);
  EXPECT_NEAR(box->value("width", 0.0), 200, 0.01);
  EXPECT_NEAR(box->value("height", 0.0), 24, 0.01);
  EXPECT_NEAR(input->value("fontPixels", 0.0), 13, 0.01);
  EXPECT_EQ(input->value("fontWeight", 0), 400);
  EXPECT_EQ(input->value("fontFamily", ""), "JetBrains Mono");
  desk.type("5");
  const auto field = [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* typed = named(t, "desktopAlertFieldInput");
    return typed && json::asString(json::member(*typed, "text")) == "5" ? typed : nullptr;
  };
  EXPECT_TRUE(desk.shows(field, 20s))
      << "the field reads "
      << json::asString(json::member(*named(desk.items(), "desktopAlertFieldInput"), "text")).value_or("?");
  desk.key("Return");
  EXPECT_TRUE(reads("0:05")) << "the playhead is at " << playheadTime(desk.items());
}

}  // namespace
