#pragma once

// GNOME's per-application notification switch for Korvessan, kept in a
// settings keyfile of the test's own (GSETTINGS_BACKEND=keyfile under a
// private XDG_CONFIG_HOME) over a compiled copy of the schema, and changed
// the way a director's desktop changes it: with `gsettings set`. Built before
// anything in the process reads GSettings.

#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <fstream>
#include <functional>
#include <string>

namespace korvessan::testing {

class NotificationSwitch {
public:
  NotificationSwitch()
      : backend_("GSETTINGS_BACKEND", "keyfile"),
        config_("XDG_CONFIG_HOME", (folder_ / "config").string()),
        schemas_("GSETTINGS_SCHEMA_DIR", (folder_ / "schemas").string()) {
    std::filesystem::create_directories(folder_ / "config");
    std::filesystem::create_directories(folder_ / "schemas");
    std::ofstream(folder_ / "schemas" / "org.gnome.desktop.notifications.application.gschema.xml") << R"(<schemalist>
  <schema id="org.gnome.desktop.notifications.application">
    <key name="enable" type="b"><default>true</default></key>
  </schema>
</schemalist>
)";
    const auto compiled = tool("glib-compile-schemas", {(folder_ / "schemas").string()});
    EXPECT_EQ(compiled.termination.status, 0) << compiled.errors;
  }

  // `gsettings set …:/org/gnome/desktop/notifications/application/korvessan/ enable <on>`.
  void set(bool on) {
    const auto r = tool("gsettings", {"set",
                                      "org.gnome.desktop.notifications.application:/org/gnome/desktop/"
                                      "notifications/application/korvessan/",
                                      "enable", on ? "true" : "false"});
    ASSERT_EQ(r.termination.status, 0) << r.errors;
  }

  // The keyfile reaches this process through a file monitor on the event
  // loop: runs it until `done` holds, or gives up after a long while.
  static bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(5);
    }
    return true;
  }

private:
  ChildRun tool(const std::string& program, std::vector<std::string> arguments) {
    ChildLaunch how;
    how.program = program;
    how.arguments = std::move(arguments);
    how.environment = {{"GSETTINGS_BACKEND", "keyfile"},
                       {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                       {"GSETTINGS_SCHEMA_DIR", (folder_ / "schemas").string()}};
    return ChildProcesses::run(how);
  }

  TestFolder folder_;
  ScopedEnv backend_;
  ScopedEnv config_;
  ScopedEnv schemas_;
};

}  // namespace korvessan::testing
