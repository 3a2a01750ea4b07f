// What a pane reads each time it comes on screen: the settings window is
// hidden on close and kept, so showing it again must read again what the
// pane shows of the machine (the sound outputs, the disk).
#include "app/models/AppPreferences.hpp"
#include "app/rooms/settings/GeneralPaneModel.hpp"
#include "app/rooms/settings/StorageUsage.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/support/ByteFormat.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <fstream>

namespace korvessan::testing {
namespace {

QString appearingPane(const char* tab) {
  return QString::fromUtf8(R"(
import QtQuick
import Korvessan
import Korvessan.Settings
Item {
    SettingsView { width: 940; height: 760; tab: "%1"; panes: SettingsPanes {} }
}
)")
      .arg(QLatin1String(tab));
}

// The window closed and opened again, as the settings window's close and
// the menu's Settings… do.
void closeAndOpen(KitView& view) {
  view.window().hide();
  view.run();
  view.window().show();
  view.run();
}

// The select's choices as they read, one after another.
std::string optionTitles(const QVariant& options) {
  QStringList out;
  for (const QVariant& option : options.toList()) out << option.toMap().value("title").toString();
  return out.join(QStringLiteral(" | ")).toStdString();
}

struct ListedOutputs {
  std::vector<AudioOutputDevice> devices;
  int reads = 0;
  ListedOutputs() {
    AudioOutputDevice::source() = [this] {
      ++reads;
      return devices;
    };
  }
  ~ListedOutputs() { AudioOutputDevice::source() = nullptr; }
};

TEST(SettingsPanesAppear, TheGeneralPaneListsTheAudioOutputsAgainEachTimeItComesOnScreen) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  ListedOutputs outputs;
  outputs.devices = {{"alsa_output.pci", "Built-in Audio"}};
  registerApplicationViews();
  KitView view(appearingPane("general"), QSize(940, 760), QStringLiteral("rooms/settings"));
  const auto shown = [&] { return optionTitles(view.get(QStringLiteral("audioOutputSelect"), "options")); };
  EXPECT_EQ(shown(), "System default | Built-in Audio");
  EXPECT_EQ(outputs.reads, 1);

  // Headphones plugged in while the window was closed.
  outputs.devices.push_back({"bluez_output.headset", "Headphones"});
  view.run();
  EXPECT_EQ(shown(), "System default | Built-in Audio") << "not refreshed while it stays on screen";
  closeAndOpen(view);
  EXPECT_EQ(shown(), "System default | Built-in Audio | Headphones");
  EXPECT_EQ(outputs.reads, 2);

  // An audio system that lists nothing leaves the system's default alone.
  outputs.devices.clear();
  closeAndOpen(view);
  EXPECT_EQ(shown(), "System default");
}

TEST(SettingsPanesAppear, TheStoragePaneMeasuresAgainEachTimeItComesOnScreen) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  const std::filesystem::path library = folder.path() / "Library";
  std::filesystem::create_directories(library);
  AppPreferences::set(AppPreferences::Key::libraryFolder, library.string());
  registerApplicationViews();
  KitView view(appearingPane("storage"), QSize(940, 760), QStringLiteral("rooms/settings"));
  const auto title = [&] { return view.get(QStringLiteral("usageGroup"), "label").toString().toStdString(); };
  const auto measured = [&] {
    std::int64_t total = 0;
    for (const auto& slice : StorageUsage::measure(library).slices) total += slice.bytes;
    return "Using " + ByteFormat::storage(total) + " on " + StorageUsage::measure(library).volume;
  };
  const std::string empty = measured();
  ASSERT_TRUE(view.runUntil([&] { return title() == empty; })) << title();

  // A file brought into the library while the window was closed.
  std::ofstream(library / "Copied.mov", std::ios::binary) << std::string(3'000'000, 'x');
  const std::string grown = measured();
  ASSERT_NE(grown, empty);
  closeAndOpen(view);
  EXPECT_TRUE(view.runUntil([&] { return title() == grown; })) << title();
}

}  // namespace
}  // namespace korvessan::testing
