#pragma once

#include "core/support/ProcessGroups.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// The watchdog half of the child-process registry: run by `korvessan reap`,
// it reads "+<group>" and "-<group>" lines from the application and, once its
// input ends because the application is gone, stops the groups it still knows.
namespace korvessan::Reaper {

struct Message {
  char sign;  // '+' or '-'
  int32_t group;
  bool operator==(const Message&) const = default;
};

// One line without its line feed; none for anything but a start or end of a
// group id above 0.
std::optional<Message> parseLine(std::string_view line);

// Reads the protocol from `input` until it ends, then stops what is left.
void serve(int input, const StopSteps& steps);

}  // namespace korvessan::Reaper
