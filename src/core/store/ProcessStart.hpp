#pragma once

// When a process started, as a mark that tells a process apart from a later
// one that was given the same id. The mark is the boot id and the start time
// in clock ticks since boot, read from /proc.

#include <cstdint>
#include <optional>
#include <string>

namespace korvessan::ProcessStart {

// The mark of the process that holds `pid` now; nothing when it cannot be read.
std::optional<std::string> mark(int32_t pid);

// Whether the process behind `current` is not the one behind `recorded`: the
// machine was restarted since, or the process now holding the id started later.
bool isLaterProcess(const std::string& current, const std::string& recorded);

}  // namespace korvessan::ProcessStart
