// The room a control group's pids limit leaves, and the tasks its limits
// refused, read from layouts of
// /proc/self and /sys/fs/cgroup laid out as the kernel lays them out (v1's
// pids hierarchy, v2's unified one, a container's mount of part of one).

#include "core/support/ThreadRoom.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

using namespace korvessan;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

// In each mountinfo line the fourth field is the part of the hierarchy that is mounted and the
// fifth is where. After the " - " come the filesystem type, the source and the options. The pids
// hierarchy is told by its "pids" option, so the tmpfs and memory lines are there to be passed
// over.
const std::string v1Mounts =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "44 36 0:40 / /sys/fs/cgroup/pids rw,relatime - cgroup cgroup rw,pids\n";
// The optional "shared:4" field stands before the " - ", so the type can't be found by counting
// fields from the left. A cgroup2 line names no controller.
const std::string v2Mounts =
    "30 25 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n";

TEST(ThreadRoom, AControlGroupsPidsLimitLeavesWhatItsTasksDontTake) {
  struct Case {
    const char* name;
    std::string mounts, groups;
    // A group folder under the layout's root and what it holds.
    std::map<std::string, std::map<std::string, std::string>> files;
    // Empty when no limit was found at all, which is different from 0, a limit with no room left
    // under it.
    std::optional<size_t> left;
  };
  // Each group with a limit leaves pids.max less pids.current, and the smallest remainder on the
  // way up wins: 60−25=35 and 30−25=5 give 5. A pids.max of "max" sets no limit, so the first case
  // takes 60−21=39 from the parent. 20−24 must stop at 0 rather than wrap round in a size_t. For
  // the container mount, /docker/abc is taken off the group's path, leaving the mount point
  // itself. The "\040" is mountinfo's octal escape for a space in a path.
  const Case cases[] = {
      {"v1: a container's limit, on the group above the process's",
       v1Mounts,
       "9:memory:/box/inner\n8:pids:/box/inner\n0::/\n",
       {{"sys/fs/cgroup/pids/box", {{"pids.max", "60\n"}, {"pids.current", "21\n"}}},
        {"sys/fs/cgroup/pids/box/inner", {{"pids.max", "max\n"}, {"pids.current", "21\n"}}}},
       39},
      {"v1: the tightest of the groups on the way up",
       v1Mounts,
       "8:pids:/box/inner\n",
       {{"sys/fs/cgroup/pids/box", {{"pids.max", "60\n"}, {"pids.current", "25\n"}}},
        {"sys/fs/cgroup/pids/box/inner", {{"pids.max", "30\n"}, {"pids.current", "25\n"}}}},
       5},
      {"v1: more running than the limit leaves none",
       v1Mounts,
       "8:pids:/box\n",
       {{"sys/fs/cgroup/pids/box", {{"pids.max", "20\n"}, {"pids.current", "24\n"}}}},
       0},
      {"v1: a container's own mount of its part of the hierarchy",
       "44 36 0:40 /docker/abc /sys/fs/cgroup/pids ro,nosuid - cgroup cgroup rw,pids\n",
       "8:pids:/docker/abc\n",
       {{"sys/fs/cgroup/pids", {{"pids.max", "50\n"}, {"pids.current", "10\n"}}}},
       40},
      {"v2: a unit's TasksMax",
       v2Mounts,
       "0::/system.slice/korvessan.service\n",
       {{"sys/fs/cgroup/system.slice", {{"pids.current", "80\n"}}},
        {"sys/fs/cgroup/system.slice/korvessan.service", {{"pids.max", "40\n"}, {"pids.current", "12\n"}}}},
       28},
      {"v2 mounted beside v1, each with a limit",
       v1Mounts + "46 36 0:42 / /sys/fs/cgroup/unified\\040tree rw,relatime - cgroup2 cgroup2 rw\n",
       "8:pids:/a\n0::/b\n",
       {{"sys/fs/cgroup/pids/a", {{"pids.max", "100\n"}, {"pids.current", "10\n"}}},
        {"sys/fs/cgroup/unified tree/b", {{"pids.max", "40\n"}, {"pids.current", "5\n"}}}},
       35},
      {"v2 without its pids controller",
       v2Mounts,
       "0::/user.slice\n",
       {{"sys/fs/cgroup/user.slice", {}}},
       std::nullopt},
      {"no limit anywhere",
       v1Mounts,
       "8:pids:/\n",
       {{"sys/fs/cgroup/pids", {{"pids.current", "300\n"}}}},
       std::nullopt},
      {"no control groups", "", "", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh root for each case, so no group folder from an earlier case can add a limit to this
    // one.
    TestFolder system;
    fs::create_directories(system / "proc/self");
    std::ofstream(system / "proc/self/mountinfo") << c.mounts;
    std::ofstream(system / "proc/self/cgroup") << c.groups;
    for (const auto& [folder, inside] : c.files) {
      // Made even when the case lists no files for it: the v2 group without a pids controller
      // exists but has no pids.max.
      fs::create_directories(system / folder);
      // Each stream is a temporary closed at once, so the counts are on disk before ThreadRoom
      // reads them.
      for (const auto& [name, text] : inside) std::ofstream(system / folder / name) << text;
    }
    EXPECT_EQ(ThreadRoom::groupsLeft(system.path()), c.left);
  }
}

// The tasks the limits of the process's groups refused so far: each group's
// own count, on the way up from every pids group, v1's and v2's alike.
TEST(ThreadRoom, TheTasksAGroupsLimitsRefusedAreCountedOnTheWayUp) {
  struct Case {
    const char* name;
    std::string mounts, groups;
    std::map<std::string, std::map<std::string, std::string>> files;
    // A plain sum, unlike the room above: with no control groups the answer is 0 and not an empty
    // optional.
    std::uint64_t refused;
  };
  // The counts add up over all groups instead of the tightest one deciding: 5+2=7 for a group and
  // its parent, 4+1=5 across v1 and v2. Only the line whose key is exactly "max" counts. Matching
  // by prefix would add max.imposed and give 12 for the unit instead of 3.
  const Case cases[] = {
      {"v1: the process's group and the one above it",
       v1Mounts,
       "8:pids:/box/inner\n",
       {{"sys/fs/cgroup/pids/box", {{"pids.events", "max 5\n"}}},
        {"sys/fs/cgroup/pids/box/inner", {{"pids.events", "max 2\n"}}}},
       7},
      {"v2: a unit's group, its other counts left out",
       v2Mounts,
       "0::/system.slice/korvessan.service\n",
       {{"sys/fs/cgroup/system.slice/korvessan.service", {{"pids.events", "max 3\nmax.imposed 9\n"}}}},
       3},
      {"v1 and v2 side by side",
       v1Mounts + "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
       "8:pids:/a\n0::/b\n",
       {{"sys/fs/cgroup/pids/a", {{"pids.events", "max 4\n"}}},
        {"sys/fs/cgroup/unified/b", {{"pids.events", "max 1\n"}}}},
       5},
      {"a group that never refused",
       v1Mounts,
       "8:pids:/box\n",
       {{"sys/fs/cgroup/pids/box", {{"pids.events", "max 0\n"}}}},
       0},
      {"no control groups", "", "", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder system;
    fs::create_directories(system / "proc/self");
    std::ofstream(system / "proc/self/mountinfo") << c.mounts;
    std::ofstream(system / "proc/self/cgroup") << c.groups;
    for (const auto& [folder, inside] : c.files) {
      fs::create_directories(system / folder);
      for (const auto& [name, text] : inside) std::ofstream(system / folder / name) << text;
    }
    // The layout's root is passed in, so the absolute mount points in mountinfo, such as
    // /sys/fs/cgroup/pids, have to be looked up beneath it.
    EXPECT_EQ(ThreadRoom::groupRefusals(system.path()), c.refused);
  }
}

}  // namespace
