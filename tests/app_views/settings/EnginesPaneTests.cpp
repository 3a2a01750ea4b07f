// The live Engines pane: the "This computer" group reads this machine, then
// with facts handed to it shows its advice; "Use Recommended" stores what the
// advice says and the row then reads "In use". A still stores nothing.
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/rooms/settings/EnginesPane.hpp"
#include "app/rooms/settings/TranscriptionGroup.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/SharedSettings.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* enginesScene = R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Flickable {
    id: root
    property bool still: false
    contentHeight: pane.height
    EnginesPane { id: pane; width: 760; preview: root.still; panes: SettingsPanes {} }
}
)";

// The shared suite is made once per process, in whichever folder the first
// reader saw: each case gives it a file of its own folder, and puts the
// process's back after.
class OwnSharedSettings {
public:
  explicit OwnSharedSettings(const std::filesystem::path& folder) : before_(SharedSettings::defaults()) {
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(folder / "shared.json"));
  }
  ~OwnSharedSettings() { SharedSettings::setDefaults(before_); }
  OwnSharedSettings(const OwnSharedSettings&) = delete;
  OwnSharedSettings& operator=(const OwnSharedSettings&) = delete;

private:
  std::shared_ptr<SettingsStore> before_;
};

std::optional<std::string> sharedText(std::string_view key) {
  return SharedSettings::defaults()->text(key);
}

TEST(EnginesPaneView, UseRecommendedStoresTheAdviceAndTheRowThenReadsInUse) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  OwnSharedSettings shared(folder.path());
  // Who edits is the director's own session: the advice names no editor.
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", SettingsStore::Value(std::string("yourOwn")));
  SharedSettings::defaults()->set(SharedSettings::IndexKey::detail, std::string("standard"));
  SharedSettings::defaults()->set("transcriptionEngine", std::string("whisper"));
  registerApplicationViews();
  KitView view(QString::fromUtf8(enginesScene), QSize(760, 700), QStringLiteral("rooms/settings"));
  auto* group = qobject_cast<ThisMacGroup*>(view.object(QStringLiteral("thisMacModel")));
  ASSERT_TRUE(group);
  // This machine's facts arrive from the worker.
  ASSERT_TRUE(view.runUntil([&] { return group->known(); }, {}, 20'000));
  EXPECT_EQ(view.get(QStringLiteral("factsRow"), "label").toString(), group->chip());

  group->setFacts(MacFacts::preview());
  view.run();
  EXPECT_EQ(view.get(QStringLiteral("recommendedRow"), "detail").toString().toStdString(),
            "Looking at footage: Best (Qwen3-VL 30B-A3B), instead of Standard\n"
            "Transcription: On-device, instead of Whisper");
  ASSERT_TRUE(view.get(QStringLiteral("useRecommended"), "visible").toBool());
  view.click(view.centre(QStringLiteral("useRecommended")));
  view.run();

  EXPECT_EQ(sharedText(SharedSettings::IndexKey::engine), "thisMac");
  EXPECT_EQ(sharedText(SharedSettings::IndexKey::detail), "best");
  EXPECT_EQ(sharedText("transcriptionEngine"), "apple");
  EXPECT_EQ(EditorSetup::runsOn(applicationEditorPrograms()), EditorRunsOn::yourOwn);
  EXPECT_FALSE(view.get(QStringLiteral("useRecommended"), "visible").toBool());
  EXPECT_TRUE(view.get(QStringLiteral("inUse"), "visible").toBool());
  EXPECT_EQ(view.get(QStringLiteral("recommendedRow"), "detail").toString().toStdString(),
            "Looking at footage: Best (Qwen3-VL 30B-A3B)\nTranscription: On-device");
  // The transcription group follows the shared file.
  EXPECT_EQ(view.get(QStringLiteral("transcriptionEngine"), "selection").toString(), QStringLiteral("apple"));
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt);
}

// The "This computer" group draws its rows from the start: what the look
// finds fills them in place, and the groups below stay where the pointer
// found them. A pane shown again has the facts at once.
TEST(EnginesPaneView, TheGroupStandsAtItsHeightBeforeTheLookEnds) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  OwnSharedSettings shared(folder.path());
  registerApplicationViews();
  KitView view(QString::fromUtf8(enginesScene), QSize(760, 700), QStringLiteral("rooms/settings"));
  auto* group = qobject_cast<ThisMacGroup*>(view.object(QStringLiteral("thisMacModel")));
  ASSERT_TRUE(group);
  view.run();
  const double before = view.centre(QStringLiteral("transcriptionEngine")).y();
  EXPECT_TRUE(view.get(QStringLiteral("factsRow"), "visible").toBool());
  EXPECT_TRUE(view.get(QStringLiteral("recommendedRow"), "visible").toBool());
  ASSERT_TRUE(view.runUntil([&] { return group->known(); }, {}, 20'000));
  // Facts with nothing to install, so no row is added for a program.
  group->setFacts(MacFacts::preview());
  view.run();
  EXPECT_EQ(view.centre(QStringLiteral("transcriptionEngine")).y(), before);
  EXPECT_FALSE(view.get(QStringLiteral("lookingSpinner"), "visible").toBool());

  KitView again(QString::fromUtf8(enginesScene), QSize(760, 700), QStringLiteral("rooms/settings"));
  auto* second = qobject_cast<ThisMacGroup*>(again.object(QStringLiteral("thisMacModel")));
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->known());
}

TEST(EnginesPaneView, AStillShowsTheSampleAdviceAndStoresNothing) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  OwnSharedSettings shared(folder.path());
  registerApplicationViews();
  KitView view(QString::fromUtf8(enginesScene), QSize(760, 700), QStringLiteral("rooms/settings"));
  view.set("still", true);
  auto* group = qobject_cast<ThisMacGroup*>(view.object(QStringLiteral("thisMacModel")));
  ASSERT_TRUE(group);
  group->appear();
  view.run();
  EXPECT_EQ(view.get(QStringLiteral("factsRow"), "label").toString(), QStringLiteral("16-core processor"));
  ASSERT_TRUE(view.get(QStringLiteral("useRecommended"), "visible").toBool());
  view.click(view.centre(QStringLiteral("useRecommended")));
  view.run();
  EXPECT_EQ(sharedText(SharedSettings::IndexKey::engine), std::nullopt);
  EXPECT_EQ(sharedText(SharedSettings::IndexKey::detail), std::nullopt);
  EXPECT_EQ(sharedText("transcriptionEngine"), std::nullopt);
  EXPECT_TRUE(view.get(QStringLiteral("useRecommended"), "visible").toBool());
}

TEST(EnginesPaneView, ChoosingWhisperShowsWhatItStillNeeds) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", (folder / "config").string());
  OwnSharedSettings shared(folder / "config");
  // Nowhere it looks holds mlx-whisper.
  ScopedEnv home("HOME", (folder / "home").string());
  ScopedEnv path("PATH", (folder / "bin").string());
  registerApplicationViews();
  KitView view(QString::fromUtf8(enginesScene), QSize(760, 900), QStringLiteral("rooms/settings"));
  auto* transcription = qobject_cast<TranscriptionGroup*>(view.object(QStringLiteral("transcriptionModel")));
  ASSERT_TRUE(transcription);
  ASSERT_TRUE(view.runUntil([&] { return transcription->setup() == TranscriptionGroup::Setup::missing; }));
  // On-device: the model row is off and nothing is to be set up.
  EXPECT_FALSE(view.get(QStringLiteral("whisperModelRow"), "enabled").toBool());
  EXPECT_FALSE(view.get(QStringLiteral("whisperSetupRow"), "visible").toBool());

  auto* segments = qobject_cast<QQuickItem*>(view.object(QStringLiteral("transcriptionEngine")));
  ASSERT_TRUE(segments);
  view.click(segments->mapToScene(QPointF(segments->width() * 0.8, segments->height() / 2)));
  view.run();
  EXPECT_EQ(sharedText("transcriptionEngine"), "whisper");
  EXPECT_TRUE(view.get(QStringLiteral("whisperModelRow"), "enabled").toBool());
  EXPECT_TRUE(view.get(QStringLiteral("whisperSetupRow"), "visible").toBool());
  EXPECT_EQ(view.get(QStringLiteral("whisperSetupRow"), "label").toString(),
            QStringLiteral("mlx-whisper isn’t installed"));
  EXPECT_TRUE(view.get(QStringLiteral("whisperCopyCommand"), "visible").toBool());
  EXPECT_FALSE(view.get(QStringLiteral("whisperSpinner"), "visible").toBool());
  EXPECT_FALSE(view.get(QStringLiteral("whisperReady"), "visible").toBool());
  EXPECT_EQ(view.get(QStringLiteral("whisperModelRow"), "detail").toString().toStdString(),
            "Slower than real time on the processor. Nearly as accurate as Large v3. Downloads 1.6 GB the first time "
            "it\u2019s used.");
}

}  // namespace
}  // namespace korvessan::testing
