// The network monitor where NetworkManager is not on the bus: the kernel's
// default routes decide, read from the route tables as a table of cases, and
// live in a network namespace of the test's own (no traffic leaves it) while
// a default route is added, removed and added again, with "Try again" in
// between.

#include "app/AppTestSupport.hpp"
#include "app/rooms/system/NetworkMonitor.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const std::string v4Heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const std::string v6Unreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
    "ffffffff 00000001 00000000 00200200       lo\n";

}  // namespace

TEST(NetworkRoutes, ADefaultRouteOffLoopbackIsOnline) {
  struct Case {
    const char* what;
    std::string v4, v6;
    bool online;
  } cases[] = {
      {"nothing at all", "", "", false},
      {"loopback only", v4Heading, v6Unreachable, false},
      {"a local network without a way out", v4Heading + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       v6Unreachable, false},
      {"a default route over eth0", v4Heading + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       v6Unreachable, true},
      {"a default route that is down", v4Heading + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "",
       false},
      {"a rejecting default route", v4Heading + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", "",
       false},
      {"an IPv6 default route alone", v4Heading,
       v6Unreachable + "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                       "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(defaultRouteIn(c.v4, c.v6), c.online);
  }
}

TEST(NetworkRoutes, TheMonitorFollowsTheRoutesBothWaysWithoutNetworkManager) {
  if (!std::getenv("KORVESSAN_NETWORK_NAMESPACE")) {
    // Again in a network namespace of its own, where routes can come and go.
    ChildLaunch how;
    how.program = "unshare";
    how.arguments = {"--net", std::filesystem::read_symlink("/proc/self/exe").string(),
                     "--gtest_filter=NetworkRoutes.TheMonitorFollowsTheRoutesBothWaysWithoutNetworkManager"};
    for (char** e = environ; e && *e; ++e) {
      std::string entry = *e;
      auto eq = entry.find('=');
      if (eq != std::string::npos) how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    how.environment["KORVESSAN_NETWORK_NAMESPACE"] = "1";
    how.exactEnvironment = true;
    ChildRun inner = ChildProcesses::run(how);
    EXPECT_EQ(inner.termination.status, 0) << inner.output << inner.errors;
    EXPECT_NE(inner.output.find("[  PASSED  ] 1 test"), std::string::npos) << inner.output;
    return;
  }
  auto ip = [](std::vector<std::string> arguments) {
    ChildLaunch how;
    how.program = "ip";
    how.arguments = std::move(arguments);
    ChildRun r = ChildProcesses::run(how);
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  };
  // No NetworkManager: no system bus at all.
  ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket"};
  ip({"link", "set", "lo", "up"});
  NetworkMonitor monitor(systemNetworkSource, ShellClock::system(), [] { return 1'800'000'000.0; });
  ASSERT_TRUE(spinUntil([&] { return !monitor.online(); }, 30'000)) << "loopback alone counted as a network";
  EXPECT_TRUE(monitor.hasLastConnected());

  // A link of the namespace's own, with a default route through an address
  // of the documentation range: nothing is ever sent over it.
  ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"});
  ip({"link", "set", "v0", "up"});
  ip({"link", "set", "v1", "up"});
  ip({"addr", "add", "192.0.2.2/24", "dev", "v0"});
  ip({"route", "add", "default", "via", "192.0.2.1", "dev", "v0"});
  ASSERT_TRUE(spinUntil([&] { return monitor.online(); }, 30'000)) << "the default route's return went unseen";
  EXPECT_FALSE(monitor.hasLastConnected());

  ip({"route", "del", "default"});
  ASSERT_TRUE(spinUntil([&] { return !monitor.online(); }, 30'000)) << "the lost route went unseen";

  // "Try again" reads the routes afresh: still none, and the retry ends.
  monitor.retry();
  EXPECT_TRUE(monitor.reconnecting());
  ASSERT_TRUE(spinUntil([&] { return !monitor.reconnecting(); }, 30'000));
  EXPECT_FALSE(monitor.online());
  ip({"route", "add", "default", "via", "192.0.2.1", "dev", "v0"});
  ASSERT_TRUE(spinUntil([&] { return monitor.online(); }, 30'000));
}
