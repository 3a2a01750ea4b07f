// A film opened in the running korvessan-app with takes nobody has listened
// to: the passes that transcribe them, look at them and compare their sound
// start within seconds of the window showing, with no other process writing
// to the film. The jobs are read from the film's database with sqlite3.
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/ProjectStore.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "media/inspect/MediaInspector.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(BackgroundPassesDesktop, AFilmOpenedWithUnheardTakesStartsItsPasses) {
  DesktopSession desk;
  std::vector<MediaAsset> takes;
  for (const char* name : {"harbour_take1", "harbour_take2"}) {
    const fs::path speech = desk.root / (std::string(name) + ".wav"), take = desk.root / (std::string(name) + ".mov");
    ChildRun said = desk.run("espeak-ng", {"-v", "en-us", "-w", speech.string(), "the ferry leaves at nine tonight"});
    ASSERT_EQ(said.termination.status, 0) << said.errors;
    // Twelve seconds, so that their sound is long enough to compare.
    ChildRun made = desk.run(
        "ffmpeg",
        {"-v",         "error",         "-y",        "-f",       "lavfi",   "-i",   "testsrc=s=96x54:r=25:d=12",
         "-i",         speech.string(), "-af",       "apad",     "-t",      "12",   "-c:v",
         "libx264",    "-preset",       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
         take.string()});
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    takes.push_back(MediaInspector::inspect(take, std::nullopt));
  }
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->update(store->revision(), "desktop-test", "{}", "Bring the takes", [&](Project& p) {
      for (const auto& t : takes) p.assets.push_back(t);
    });
    const DailiesScene harbour = store->dailies().addScene("Harbour");
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Log the takes", [&](Dailies& d) {
      for (const auto& t : takes) {
        TakeInfo logged(t.id);
        logged.sceneID = harbour.id;
        d.takes[t.id] = logged;
      }
    });
    Brief brief;
    brief.logline = "A ferry crosses at night.";
    brief.feeling = "Quiet.";
    store->brief().saveBrief(brief, desk.root / "styles");
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  // Nothing else touches the film: whatever job appears, the window started it.
  auto jobs = [&] {
    ChildRun read = desk.run(
        "sqlite3", {"-readonly", (desk.film / "project.sqlite").string(), "SELECT CAST(payload AS TEXT) FROM jobs"});
    return read.output;
  };
  auto has = [&](const std::string& kind) { return jobs().find("\"kind\":\"" + kind + "\"") != std::string::npos; };
  EXPECT_TRUE(waitFor([&] { return has("transcription"); }, 30s)) << jobs();
  EXPECT_TRUE(waitFor([&] { return has("index"); }, 30s)) << jobs();
  EXPECT_TRUE(waitFor([&] { return has("sync"); }, 30s)) << jobs();
}

}  // namespace
