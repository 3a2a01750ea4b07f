// The loudness target from the Cutting pane to the tool server: "−16 LUFS ·
// Podcast" chosen in the live pane is written to the shared file, and the
// real `korvessan mcp`, asked through the MCP SDK's own client, then judges
// a cut's mix against −16.
#include "app/models/AppPreferences.hpp"
#include "app_views/KitViewHarness.hpp"
#include "cli/SdkCalls.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

const char* loudnessPaneScene = R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Item {
    SettingsView { width: 940; height: 700; panes: SettingsPanes {} }
}
)";

// A film whose one cut is twenty seconds of a −30 LUFS sine.
std::shared_ptr<ProjectStore> sineCutFilm(const fs::path& film, const fs::path& take) {
  const std::string sine = "0.0316227766*sin(2*PI*997*t)";
  auto made =
      subprocess::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "aevalsrc=" + sine + "|" + sine + ":s=48000:d=20", "-c:a", "pcm_s24le", take.string()},
                             "");
  EXPECT_EQ(made.status, 0) << made.err;
  struct stat st {};
  ::stat(take.c_str(), &st);
  const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
  auto store = ProjectStore::create(film, "Sine");
  store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
    std::vector<AudioStream> sound{AudioStream(1, 0, "Stereo", 2, 48000, std::nullopt, AudioSettings())};
    project.assets.push_back(MediaAsset("asset-a", "sine.wav", take.string(), MediaTime::fromSeconds(20), {}, sound,
                                        int64_t(st.st_size), modified, std::nullopt));
    project.sequences.front().clips.push_back(Clip("clip-a", "asset-a", "a", ClipKind::audio, 0,
                                                   MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 20), 1));
  });
  return store;
}

TEST(LoudnessRoundTrip, ThePodcastTargetChosenInTheCuttingPaneIsTheToolServersTarget) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  ScopedEnv caches("KORVESSAN_CACHE_DIR", (folder / "caches").string());
  ScopedEnv films("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string());
  const auto before = SharedSettings::defaults();
  // The shared file where the tool server looks for it under this folder.
  const fs::path sharedFile = folder / (std::string(SharedSettings::suiteName) + ".json");
  SharedSettings::setDefaults(std::make_shared<SettingsStore>(sharedFile));
  AppPreferences::set(AppPreferences::Key::settingsTab, std::string("cutting"));
  {
    registerApplicationViews();
    KitView view(QString::fromUtf8(loudnessPaneScene), QSize(940, 700), QStringLiteral("rooms/settings"));
    QObject* select = view.object(QStringLiteral("loudnessSelect"));
    ASSERT_TRUE(select);
    ASSERT_TRUE(QMetaObject::invokeMethod(select, "chosen", Q_ARG(QVariant, QVariant(-16))));
    view.run();
    EXPECT_EQ(select->property("shown").toString(), QStringLiteral("\u221216 LUFS \u00b7 Podcast"));
  }
  SharedSettings::setDefaults(before);
  const auto written = SettingsStore(sharedFile).value("loudnessTarget");
  ASSERT_TRUE(written && std::holds_alternative<double>(*written));
  EXPECT_EQ(std::get<double>(*written), -16.0);

  const fs::path film = folder / "Sine.korvessan";
  sineCutFilm(film, folder / "sine.wav");
  const JSONValue answers =
      sdk::callTools(folder.path(), film, JSONValue::array({sdk::call("korvessan_measure_audio")}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  const JSONValue& target = answers[0]["value"]["target"];
  EXPECT_EQ(target["lufs"], -16.0) << target;
  EXPECT_EQ(target["says"], "The mix is \u221230 LUFS, 14 LU under the \u221216 LUFS target.") << target;
}

}  // namespace
}  // namespace korvessan::testing
