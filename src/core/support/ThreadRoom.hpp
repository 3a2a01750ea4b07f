#pragma once

// The threads a limit on the user's processes (RLIMIT_NPROC) still leaves,
// and each pool's share of them, so that no one part of the program takes
// every thread the limit allows and leaves the others none. Read once, when
// the first pool is sized: that is when the program's parts take their room.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvessan::ThreadRoom {

// Threads the user may still start, or none when no limit holds the
// process (no limit set, or a user the system exempts from it).
std::optional<size_t> left();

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
