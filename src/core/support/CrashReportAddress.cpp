#include "core/support/CrashReporting.hpp"

// The build sets the address (cmake -DKORVESSAN_CRASH_REPORT_DSN=...); only
// this file sees it, so changing it rebuilds one object.
#ifndef KORVESSAN_CRASH_REPORT_DSN
#define KORVESSAN_CRASH_REPORT_DSN ""
#endif

namespace korvessan::CrashReporting {
extern const char* const builtInAddress;
const char* const builtInAddress = KORVESSAN_CRASH_REPORT_DSN;
}  // namespace korvessan::CrashReporting
