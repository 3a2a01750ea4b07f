#pragma once

// The threads the limits on this process still leave, and each pool's share
// of them, so that no one part of the program takes every thread a limit
// allows and leaves the others none. The limits are the user's on its
// processes (RLIMIT_NPROC) and its control groups' on their tasks (a
// container's --pids-limit, a unit's TasksMax): the tightest holds. Read
// once, when the first pool is sized: that is when the program's parts take
// their room.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvessan::ThreadRoom {

// Threads the process may still start, or none when no limit holds it (no
// limit set, or a user the system exempts from RLIMIT_NPROC).
std::optional<size_t> left();

// Tasks the process's control groups still let it start: the least, over
// its pids group and each group above it (cgroup v1's pids hierarchy, and
// v2's wherever its pids controller is on), of pids.max less pids.current;
// none where no pids limit holds it. `system` is where /proc and /sys are
// read: the root, but a folder of a test's own.
std::optional<size_t> groupsLeft(const std::filesystem::path& system = "/");

// At most `wanted` threads, and at most one `parts`-th of what the limit
// left; never below one.
size_t share(size_t wanted, size_t parts);

// Thread starts the system has refused to the calling thread so far, as the
// executable's start of GLib's threads counts them (where nothing counts,
// always 0). A library that fails on another thread's words, which a third
// thread may clear first, is read by whether this moved over its call.
std::uint64_t refusedHere();
void countRefusedHere();

}  // namespace korvessan::ThreadRoom
