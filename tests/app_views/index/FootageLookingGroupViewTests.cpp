// The "Looking at footage" group on screen: the preview's fixed rows, and on
// this machine (no interpreter with mlx-vlm) the install row whose button
// copies the command through the desktop.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/index/VisionHelper.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* groupScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property bool preview: false
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: FootageLookingGroup { film: root.film; preview: root.preview }
    }
}
)";

QStringList texts(QQuickItem* root) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (QVariant t = item->property("text"); t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
      out << t.toString();
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return out;
}

class FootageLookingGroupView : public ::testing::Test {
protected:
  AppPlaces places;
  ScopedEnv uv{"UV_TOOL_DIR", (places.root / "uv").string()};
  std::shared_ptr<SettingsStore> settingsBefore;
  FakePlatform platform;
  FilmModel film;
  void SetUp() override {
    Shell::registerTypes();
    registerApplicationViews();
    settingsBefore = SharedSettings::defaults();
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(places.root / "shared.json"));
    VisionHelper::forget();
    film.platform = &platform;
  }
  void TearDown() override {
    VisionHelper::forget();
    SharedSettings::setDefaults(settingsBefore);
  }
};

}  // namespace

TEST_F(FootageLookingGroupView, ThePreviewShowsTheStandardTierDownloaded) {
  KitView view(groupScene, QSize(600, 400), QStringLiteral("rooms/index"));
  view.set("preview", true);
  view.set("film", QVariant::fromValue<QObject*>(&film));
  const QStringList all = texts(view.root());
  for (const char* t :
       {"Looking at footage", "Look with", "Private and free. Footage never leaves this computer.", "This computer",
        "OpenRouter", "Detail", "Qwen3-VL 8B. Downloaded.", "Look at new footage automatically",
        "The editor reads what\u2019s found here to log takes, and you can search it in Dailies with "
        "Ctrl+F."}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << all.join(" | ").toStdString();
  }
  EXPECT_FALSE(all.contains("Download"));
  EXPECT_FALSE(all.contains("Copy Command"));
}

TEST_F(FootageLookingGroupView, WithoutMlxVlmTheInstallRowCopiesTheCommand) {
  KitView view(groupScene, QSize(600, 400), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.runUntil([&] { return view.get("installRow", "visible").toBool(); }));
  EXPECT_FALSE(view.get("localDetailRow", "visible").toBool());
  auto* button = qobject_cast<QQuickItem*>(view.object("copyCommand"));
  ASSERT_TRUE(button);
  view.click(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
  EXPECT_EQ(platform.clipboard, std::vector<std::string>{"uv tool install mlx-vlm"});
}
