/*
 * Joins two readings from /proc with a colon into one mark, and takes two such marks apart again
 * to compare them. A reading that fails or does not parse gives no mark at all, not a partial one.
 * Building and splitting must keep to the same layout.
 */
#include "core/store/ProcessStart.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>

namespace korvessan::ProcessStart {

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  // A file that can't be opened and an empty one look alike to the callers, which take empty text
  // as a failed reading.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> bootID() {
  std::string id = readAll("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  if (id.empty()) return std::nullopt;
  return id;
}

// Field 22 of /proc/<pid>/stat. The command name (field 2) is in parentheses
// and may hold spaces or parentheses itself, so counting starts after the last ')'.
std::optional<uint64_t> startTicks(int32_t pid) {
  std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest(stat);
  rest.remove_prefix(close + 1);
  // The name was field 2, so in "7 (a) b) S 1" the S counts as field 3 and the 1 as field 4.
  int field = 2;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    size_t end = rest.find(' ');
    std::string_view token = rest.substr(0, end);
    if (++field == 22) {
      uint64_t ticks = 0;
      auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), ticks);
      if (ec != std::errc() || p != token.data() + token.size()) return std::nullopt;
      return ticks;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

// The boot view points into mark, which must outlive it; "abc:500" gives "abc" and 500, while
// "abc:500x" fails.
bool split(const std::string& mark, std::string_view& boot, uint64_t& ticks) {
  size_t colon = mark.rfind(':');
  if (colon == std::string::npos) return false;
  boot = std::string_view(mark).substr(0, colon);
  auto [p, ec] = std::from_chars(mark.data() + colon + 1, mark.data() + mark.size(), ticks);
  return ec == std::errc() && p == mark.data() + mark.size();
}

}  // namespace

std::optional<std::string> mark(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  auto boot = bootID();
  auto ticks = startTicks(pid);
  if (!boot || !ticks) return std::nullopt;
  return *boot + ":" + std::to_string(*ticks);
}

bool isLaterProcess(const std::string& current, const std::string& recorded) {
  std::string_view bootNow, bootThen;
  uint64_t ticksNow = 0, ticksThen = 0;
  // A mark that cannot be read proves nothing.
  if (!split(current, bootNow, ticksNow) || !split(recorded, bootThen, ticksThen)) return false;
  // Ticks start over at each boot, so they decide only within one: 500 against a recorded 300 is
  // later, 300 against 300 is not.
  return bootNow != bootThen || ticksNow > ticksThen;
}

}  // namespace korvessan::ProcessStart
