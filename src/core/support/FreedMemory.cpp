#include "core/support/FreedMemory.hpp"

#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace korvessan::FreedMemory {

namespace {

void* giveBack(void* period) {
  const auto every = std::chrono::seconds(reinterpret_cast<std::intptr_t>(period));
  for (;;) {
    std::this_thread::sleep_for(every);
    ::malloc_trim(0);
  }
  return nullptr;
}

}  // namespace

void giveBackEvery(std::chrono::seconds period) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  // A small stack of its own: under a tight address space it takes next to
  // none. Never joined: the process ends without it. Where no thread is to
  // be had, the memory stays held and the process goes on.
  pthread_attr_t small;
  if (::pthread_attr_init(&small) != 0) return;
  ::pthread_attr_setstacksize(&small, 64 * 1024);
  ::pthread_attr_setdetachstate(&small, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (::pthread_create(&thread, &small, giveBack, reinterpret_cast<void*>(std::intptr_t(period.count()))) != 0)
    started = false;
  ::pthread_attr_destroy(&small);
}

}  // namespace korvessan::FreedMemory
