// The Dailies room's search in the running korvessan-app on an X server of
// the test's own: Ctrl+F brings up the search with its field taking the
// keys, a search that finds nothing says so, and Escape ends the search. The
// search's header is read on a screenshot with tesseract.
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestDisplay.hpp"
#include "support/TestFolder.hpp"

#include "DesktopSession.hpp"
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

TEST(DailiesSearchDesktop, CtrlFSearchesTheFootageAndEscapeEndsTheSearch) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "desktop-test", "{}", "Bring the take",
                  [&](Project& p) { p.assets.push_back(asset); });
    const DailiesScene harbour = store->dailies().addScene("Harbour");
    // Logged into its scene, and the brief written: the room, not the onboarding, shows.
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Log the take", [&](Dailies& d) {
      TakeInfo logged(asset.id);
      logged.sceneID = harbour.id;
      d.takes[asset.id] = logged;
    });
    Brief brief;
    brief.logline = "A ferry crosses at night.";
    brief.feeling = "Quiet.";
    store->brief().saveBrief(brief, desk.root / "styles");
  }
  // The director edits with a session of their own, so no setup sheet covers the room;
  // nothing is looked at behind the test's back.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  SettingsStore(desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json"))
      .set("lookAutomatically", false);
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "dailiesRoom"); }, 40s)) << [&] {
    std::string out;
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
      if (auto name = json::asString(json::member(n, "objectName")); name && !name->empty()) out += "#" + *name + " ";
      if (auto text = json::asString(json::member(n, "text")); text && !text->empty()) out += *text + " | ";
      if (auto c = n.find("children"); c != n.end())
        for (const auto& child : *c) walk(child);
    };
    walk(desk.items());
    return out.substr(0, 3000);
  }();
  ASSERT_FALSE(named(desk.items(), "dailiesSearch"));

  desk.key("ctrl+f");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "dailiesSearch"); })) << "Ctrl+F showed no search";
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("search");
        return read.find("Circled only") != std::string::npos;
      },
      120s))
      << read;

  // The field has the keys: what is typed is searched, and nothing matches.
  desk.type("zebra");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "0 shots for \u201Czebra\u201D"); }));
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "No shots look like \u201Czebra\u201D"); }));
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Search words only"); }));

  desk.key("Escape");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    return named(t, "dailiesSearch") ? nullptr : named(t, "dailiesSceneView");
  })) << "Escape left the search up";
}

}  // namespace
