#pragma once

// Crash-report start-up: whether reports may run here, starting the client
// once, turning the log into breadcrumbs and gated error reports, scrubbing
// everything before it leaves the computer, sending crash files, reporting
// work that goes on too long, and stopping again.

#include "core/support/CrashReporting.hpp"
#include "reports/ReportClient.hpp"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::Reports {

// The release this build was made as (the build's KORVESSAN_RELEASE), or
// nothing for a build from source.
std::optional<std::string> release();

// Never in a test run; in a release build; else only with KORVESSAN_REPORTS "1".
bool allowedHere();

// Starts when the director allowed reports and they are allowed here.
void startIfAllowed(const std::string& process);
// Starts unless running. Reports run only with the director's consent (the
// shared switch) and a report address, whatever the caller asks; returns once
// started (or refused).
void start(const std::string& process);
bool isRunning();
void flush(double seconds);
// Stops feeding the client at once and closes it soon after.
void stop();
// Each crash file as a fatal report with the file attached, scrubbed.
void send(const std::vector<CrashReporting::CrashFile>& files);
void stuck(const std::string& what, std::int64_t minutes, const std::map<std::string, std::string>& tags);
// The application's main loop says it is alive (hang reports).
void heartbeat();

// The hook before an event is sent: personal details taken out.
ReportEvent scrub(ReportEvent event);
// A text scrubbed with this user's home folder and names.
std::string scrubText(std::string_view text);

}  // namespace korvessan::Reports
