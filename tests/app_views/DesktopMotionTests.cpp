// Motions that follow the desktop's own reduce-motion setting and not the
// interface's preference: a lift, a running highlight, the welcome mark's
// rise or a toast's entry from the side goes only where the desktop asks for
// stillness.
#include "app/models/AppPreferences.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gio/gio.h>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// GNOME's animations switch in the test's own memory backend, put back afterwards.
class DesktopAnimations {
public:
  explicit DesktopAnimations(bool enabled) : settings_(g_settings_new("org.gnome.desktop.interface")) {
    g_settings_set_boolean(settings_, "enable-animations", enabled);
  }
  ~DesktopAnimations() {
    g_settings_reset(settings_, "enable-animations");
    g_object_unref(settings_);
  }
  DesktopAnimations(const DesktopAnimations&) = delete;
  DesktopAnimations& operator=(const DesktopAnimations&) = delete;

private:
  GSettings* settings_;
};

const char* motionScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    QuestionsTab {
        objectName: "tab"
        width: 400; height: 300
        questions: ({ "cards": [], "answered": [] })
    }
    LoggingBar { objectName: "bar"; y: 320; width: 300; value: 0.5 }
    FilmsWelcome { y: 400; width: 600; height: 700 }
}
)";

const char* toastScene = R"(
import QtQuick
import Korvessan
import Korvessan.Cut
Item {
    ScreeningMarkToast { title: "Mark 3"; time: "0:12" }
}
)";

TEST(DesktopMotion, TheCardsLiftTheLoggingHighlightTheWelcomeMarksRiseAndTheMarkToastFollowTheDesktopsSettingAlone) {
  registerApplicationViews();
  struct Case {
    const char* preference;  // the interface's "reduceMotion"
    bool desktopAnimates;
  };
  for (const Case& c : {Case{"on", true}, Case{"off", false}, Case{"off", true}}) {
    SCOPED_TRACE(std::string(c.preference) + (c.desktopAnimates ? ", desktop animates" : ", desktop reduces"));
    AppPreferences::set("reduceMotion", std::string(c.preference));
    DesktopAnimations desktop(c.desktopAnimates);
    KitView view(motionScene, QSize(600, 400), "rooms/notes");
    ASSERT_TRUE(view.root());
    EXPECT_EQ(view.get("questionCards", "lift").toDouble(), c.desktopAnimates ? -8 : 0);
    EXPECT_EQ(view.get("bar", "moving").toBool(), c.desktopAnimates);
    EXPECT_EQ(view.get("welcomeMark", "drop").toDouble(), c.desktopAnimates ? 8 : 0);
    // A screening's mark toast comes in from the side, or only fades.
    KitView screening(toastScene, QSize(400, 120), "rooms/cut");
    ASSERT_TRUE(screening.root());
    EXPECT_EQ(screening.get("markToast", "entry").toDouble(), c.desktopAnimates ? 8 : 0);
  }
  AppPreferences::remove("reduceMotion");
}

}  // namespace
}  // namespace korvessan::testing
