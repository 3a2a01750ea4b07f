// Under the sanitizers (KORVESSAN_SANITIZE): the options each test program
// runs with, set in its environment too, so that the programs it starts,
// sanitized as well, stop at the first fault and read the same leak
// suppressions. A value already in the environment is kept.
#include "support/TestPaths.hpp"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// Undefined behaviour fails the test like a memory fault, with its stack.
// The thread-local blocks of libraries loaded later (the spelling engine's)
// are left to the C library's own bookkeeping: the runtime's copy of it
// reads this C library's as ranges no thread has, and its leak check at exit
// then faults.
constexpr const char* kAddressOptions = "halt_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0";
constexpr const char* kUndefinedOptions = "halt_on_error=1:print_stacktrace=1";

// Plain storage, written by hand and unchecked: the runtime reads it while
// it starts, before its checks or the C library's functions it stands in
// front of can run.
char testsLeakOptions[4096] = {};

__attribute__((no_sanitize("address", "undefined"))) const char* leakOptions() {
  if (testsLeakOptions[0]) return testsLeakOptions;
  char* at = testsLeakOptions;
  char* const end = testsLeakOptions + sizeof testsLeakOptions - 1;
  const char* parts[] = {"suppressions=", KORVESSAN_SOURCE_DIR,
                         "/tests/support/LeakSuppressions.txt:print_suppressions=0"};
  for (const char* part : parts)
    for (; *part && at < end; ++part) *at++ = *part;
  *at = 0;
  return testsLeakOptions;
}

__attribute__((constructor(101))) void passSanitizerOptionsOn() {
  ::setenv("ASAN_OPTIONS", kAddressOptions, 0);
  ::setenv("UBSAN_OPTIONS", kUndefinedOptions, 0);
  ::setenv("LSAN_OPTIONS", leakOptions(), 0);
}

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) const char* __asan_default_options() {
  return kAddressOptions;
}
extern "C" __attribute__((no_sanitize("address", "undefined"))) const char* __ubsan_default_options() {
  return kUndefinedOptions;
}
extern "C" __attribute__((no_sanitize("address", "undefined"))) const char* __lsan_default_options() {
  return leakOptions();
}

// The GL driver is loaded with each display and unloaded with it, and keeps
// blocks of its own from every load: unloaded, the leak check at exit could
// only place them in an unknown module, and an unknown module might as well
// be ours. Kept loaded, they are named by the driver's own file and
// suppressed by it (LeakSuppressions.txt).
extern "C" int dlclose(void*) noexcept {
  return 0;
}
