#include "core/support/FreedMemory.hpp"

#include <malloc.h>

#include <atomic>
#include <thread>

namespace korvessan::FreedMemory {

void giveBackEvery(std::chrono::seconds period) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  // Never joined: the process ends without it.
  std::thread([period] {
    for (;;) {
      std::this_thread::sleep_for(period);
      ::malloc_trim(0);
    }
  }).detach();
}

}  // namespace korvessan::FreedMemory
