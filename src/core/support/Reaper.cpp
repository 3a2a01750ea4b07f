#include "core/support/Reaper.hpp"

#include "core/support/KorvessanLog.hpp"

#include <errno.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korvessan::Reaper {

std::optional<Message> parseLine(std::string_view line) {
  if (line.size() < 2) return std::nullopt;
  char sign = line[0];
  if (sign != '+' && sign != '-') return std::nullopt;
  std::string_view number = line.substr(1);
  bool negative = false;
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  if (number.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > int64_t(INT32_MAX) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value <= 0 || value > INT32_MAX) return std::nullopt;
  return Message{sign, int32_t(value)};
}

void serve(int input, const StopSteps& steps) {
  // Group → a pidfd of its leader taken when the group was announced (-1 when
  // it had already gone), so a reused id is told apart at the end.
  std::map<int32_t, int> groups;
  std::string buffer;
  std::array<char, 4096> chunk;
  const pid_t ownGroup = ::getpgrp();
  for (;;) {
    ssize_t n = ::read(input, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk.data(), size_t(n));
    size_t start = 0;
    for (size_t nl; (nl = buffer.find('\n', start)) != std::string::npos; start = nl + 1) {
      auto message = parseLine(std::string_view(buffer).substr(start, nl - start));
      // Never init and never our own group, whatever the application says.
      if (!message || message->group <= 1 || message->group == ownGroup) continue;
      auto it = groups.find(message->group);
      if (message->sign == '+') {
        if (it == groups.end()) groups[message->group] = ProcessGroups::openPidfd(message->group);
      } else if (it != groups.end()) {
        if (it->second >= 0) ::close(it->second);
        groups.erase(it);
      }
    }
    buffer.erase(0, start);
  }

  std::vector<std::pair<int32_t, int>> left;
  for (const auto& [group, pidfd] : groups)
    if (ProcessGroups::mayDeliver(group, pidfd) && ProcessGroups::isAlive(group)) left.emplace_back(group, pidfd);
  if (!left.empty()) {
    // The place that held the application's log can be gone with it (the
    // folder of a test that ended): the log is not made again there.
    std::error_code gone;
    if (std::filesystem::exists(KorvessanLog::directory().parent_path(), gone))
      KorvessanLog::warning(fmt::format("Korvessan went away with {} program{} still running; stopping them.",
                                        left.size(), left.size() == 1 ? "" : "s"),
                            "processes");
    ProcessGroups::stopAll(left, steps);
  }
  for (const auto& [group, pidfd] : groups)
    if (pidfd >= 0) ::close(pidfd);
}

}  // namespace korvessan::Reaper
