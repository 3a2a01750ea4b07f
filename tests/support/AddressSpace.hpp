#pragma once

// An address-space limit that leaves the process what it maps now and a
// given room more, as if other work held the rest of the machine.

#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace korvessan::testing {

inline rlimit addressSpaceLeaving(rlim_t roomMegabytes) {
  // What the allocator holds free goes back first, so the room is room.
  ::malloc_trim(0);
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) limit.rlim_cur = (std::stoull(line.substr(7)) << 10) + (roomMegabytes << 20);
  return limit;
}

}  // namespace korvessan::testing
