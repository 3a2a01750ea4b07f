// Whether the desktop lets Korvessan's notifications through: GNOME's switch
// for it, set with `gsettings` into a keyfile of the test's own, as the
// Notifications pane reads it on each check.
#include "app/pieces/SystemNotifications.hpp"
#include "app/rooms/settings/NotificationsPaneModel.hpp"
#include "support/NotificationSwitch.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

TEST(NotificationPermission, FollowsGnomesSwitchForKorvessanAndNeverAsks) {
  NotificationSwitch desktop;
  EXPECT_FALSE(SystemNotifications::deniedByDesktop()) << "never switched: allowed";
  NotificationsPaneModel pane;
  EXPECT_FALSE(pane.notAsked());
  NotificationsPaneModel still;
  still.setPreview(true);

  struct Step {
    bool enable;
    bool denied;
  };
  for (const Step& step : {Step{false, true}, Step{true, false}, Step{false, true}}) {
    SCOPED_TRACE(step.enable);
    desktop.set(step.enable);
    ASSERT_TRUE(NotificationSwitch::waitFor([&] { return SystemNotifications::deniedByDesktop() == step.denied; }));
    pane.check();
    still.check();
    EXPECT_EQ(pane.denied(), step.denied);
    EXPECT_EQ(pane.bannerShown(), step.denied);
    EXPECT_FALSE(pane.notAsked());
    EXPECT_FALSE(still.denied()) << "a still asks the desktop nothing";
  }
  EXPECT_EQ(pane.bannerText().toStdString(), "Notifications are off for Korvessan in Settings.");
  EXPECT_EQ(pane.bannerButton().toStdString(), "Open Settings");
  // A desktop without the schema refuses nothing, whatever is stored.
  EXPECT_FALSE(SystemNotifications::deniedByDesktop("org.example.no.such.schema"));
}
