// The running korvessan-app while two tool servers write the film without
// pause and are killed and started again every few seconds: each note the
// director types and keeps with Return is listed with its words and stored,
// or its words stay in the composer with the reason on the error line.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"
#include "support/KilledToolServers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NotesUnderKilledAgentsDesktop, EveryNoteKeptWithReturnIsListedAndStoredOrStaysInTheComposerWithTheReason) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 8);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 8);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* entry = named(t, "room-cut");
    return entry && json::asBool(json::member(*entry, "selected")).value_or(false) ? entry : nullptr;
  })) << "Ctrl+4 showed no cut room";

  KilledToolServers agents(KORVESSAN_BINARY, desk.film.string(), desk.environment(), [](int n) {
    return JSONValue{{"op", "reframe"}, {"clipID", "clip"}, {"scale", 1 + (n % 5) / 10.0}};
  });
  ASSERT_TRUE(waitFor([&] { return agents.starts() >= 3 && agents.done() > 50; }, 120s));

  const auto editing = [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* field = named(t, "noteEditor");
    return field && field->value("keyboard", false) ? field : nullptr;
  };
  const auto fieldText = [&] {
    const JSONValue tree = desk.items();
    const JSONValue* field = named(tree, "noteEditor");
    return field ? json::dump(*field).substr(0, 1500) : std::string("no note editor in the tree");
  };
  std::vector<std::string> kept;
  int told = 0;
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const std::string words = "Hold the gulls longer " + std::to_string(k);
    desk.key("n");
    ASSERT_TRUE(desk.shows(editing, 90s)) << "N opened no note for writing: " << fieldText();
    desk.type(words);
    ASSERT_TRUE(desk.shows(
        [&](const JSONValue& t) -> const JSONValue* {
          const JSONValue* field = editing(t);
          return field && json::asString(json::member(*field, "text")) == words ? field : nullptr;
        },
        60s))
        << "the field with the caret never held the words: " << fieldText();
    desk.key("Return");
    ASSERT_TRUE(waitFor(
        [&] {
          const JSONValue tree = desk.items();
          return !named(tree, "noteEditor") || named(tree, "alertMessage");
        },
        90s))
        << "Return left the note open with nothing said: " << fieldText();
    const JSONValue tree = desk.items();
    if (named(tree, "noteEditor")) {
      // Kept in the composer with the reason: the director was told.
      EXPECT_TRUE(named(tree, "alertMessage")) << "the words stayed in the composer with nothing said";
      ++told;
      break;
    }
    kept.push_back(words);
    EXPECT_TRUE(desk.shows([&](const JSONValue& t) { return withText(t, words); }, 60s))
        << "note " << k << " was kept but isn't listed";
  }
  agents.stop();
  EXPECT_GE(agents.starts(), 3);
  EXPECT_LT(told, 4) << "no note was kept";
  // The rows listed then may since have scrolled out of the list's view,
  // which builds only what it shows: the store says what was kept.
  for (const auto& words : kept) {
    SCOPED_TRACE(words);
    EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM comments WHERE json_extract(payload, '$.text') = '" + words + "'"), "1");
  }
}
