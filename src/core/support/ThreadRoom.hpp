#pragma once

// The threads the limits on this process still leave, and each pool's share
// of them, so that no one part of the program takes every thread a limit
// allows and leaves the others none. The limits are the user's on its
// processes (RLIMIT_NPROC) and its control groups' on their tasks (a
// container's --pids-limit, a unit's TasksMax): the tightest holds. They are
// those the process is under now: read again once any of them changes (a
// limit set, raised or lowered, a move to another group) and once a thread
// is refused, and the pools take their share as they grow.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

// Tasks the limits of the process's control groups have refused so far, to
// it and to every other process in them (each pids group's count of its
// refusals, and each group's above it); 0 where none holds it. A child that
// ended without a word while this moved most likely met the limit too.
std::uint64_t groupRefusals(const std::filesystem::path& system = "/");

// The limits that hold the process now, as a text that changes whenever
// one of them does: a pool sized once for good (a child's) is begun again
// when it differs from the one it was begun under.
std::string limits();

// At most `wanted` threads, and at most one `parts`-th of the room the
// limits leave the process (what they leave, and the threads it runs
// itself); never below one.
size_t share(size_t wanted, size_t parts);

// A thread start the system refused, wherever it was seen: the next share
// reads the limits again.
void refused();

// Thread and task starts refused so far wherever they can be seen: to any
// thread of the process (as the executable's start of GLib's threads and
// ours count them), to the calling thread alone of those, and by the limits
// of its control groups (the kernel's count, which also holds those a
// library made out of sight, and its children's). A library that starts its
// threads from threads of its own, whose words go to a buffer every thread
// shares, failed for want of a thread when either of the first two moved
// over its call; one that starts them from the calling thread, only when
// `here` did, or the groups' count by more than the process saw.
struct Refusals {
  std::uint64_t process = 0;
  std::uint64_t here = 0;
  std::uint64_t groups = 0;
  bool operator==(const Refusals&) const = default;
};
// As a call starts, and as it ends: the process's count and the groups' are
// read in the order that leaves a refusal met between the two reads out of
// the groups' excess over the process's (it moves the groups' first).
Refusals refusalsSoFar();
Refusals refusalsAtTheEnd();

// A part that holds threads it could give back (a child begun under other
// limits than hold now, whose pools never shrink; a pool's idle threads)
// names how, once; giveBack asks every such part, where a thread was refused
// and no lock is held.
void addGiver(void (*giver)());
void giveBack();

}  // namespace korvessan::ThreadRoom
