#pragma once

// Failures for which the machine, not the call, was short: of memory
// ("busy") or of a thread ("threads_unavailable"), or the program ending
// under the call. They pass as they are through the layers that would
// otherwise name them after what those were doing (a frame that couldn't be
// read, a picture that couldn't be written), so the caller learns to call
// again rather than that its footage is at fault.

#include "core/KorvessanError.hpp"
#include "core/support/ProcessEnding.hpp"
#include "core/support/ThreadRoom.hpp"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <system_error>

namespace korvessan::Shortage {

inline KorvessanError ofMemory() {
  return KorvessanError("busy",
                        "There wasn’t memory enough for this just now. Try again once other work has finished.");
}

// Each of these is said of a thread the system refused: the pools' shares
// are read again from the limits as they are now.
inline KorvessanError ofThreads() {
  ThreadRoom::refused();
  return KorvessanError("threads_unavailable", "No thread could be started for this now. Try again in a moment.");
}

// A thread for `what` ("the export's sound") that couldn't start, in the
// program's words rather than the system's alone.
inline KorvessanError ofThreadsFor(const std::string& what, const std::error_code& why) {
  ThreadRoom::refused();
  return KorvessanError("threads_unavailable", "Korvessan couldn’t start a thread for " + what + ": " + why.message() +
                                                   ". Try again in a moment.");
}

// A thread that `doing` ("Couldn't open the footage's decoder") wanted and
// couldn't start, where the library says no more than that.
inline KorvessanError ofThreadsIn(const std::string& doing) {
  ThreadRoom::refused();
  return KorvessanError("threads_unavailable",
                        doing + ": Korvessan couldn’t start a thread for it. Try again in a moment.");
}

// Whether `error` is the system's refusal of a thread: past a limit on the
// user's threads, or no memory for one's stack.
inline bool isNoThread(const std::system_error& error) {
  return error.code() == std::errc::resource_unavailable_try_again || error.code() == std::errc::not_enough_memory;
}

// After a library failed without saying why: whether the process has no
// room left for a modest allocation (a limit on its address space), which
// is then the likeliest why. Reserves and frees address space only.
inline bool memoryTight(size_t probe = size_t(64) << 20) {
  void* room = ::mmap(nullptr, probe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return true;
  ::munmap(room, probe);
  return false;
}

// Whether the process (and every child it starts) is held to a limit on its
// address space, under which a library's reservations fail long before memory
// runs out.
inline bool addressSpaceLimited() {
  rlimit limit{};
  return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// Whether `error` is one of these, to be passed on unchanged.
inline bool is(const KorvessanError& error) {
  const std::string& code = error.code();
  return code == "busy" || code == "threads_unavailable" || code == ProcessEnding::refusedCode;
}

}  // namespace korvessan::Shortage
