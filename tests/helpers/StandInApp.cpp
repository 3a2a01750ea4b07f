// Stand-in for the application in the cli tests.
//   stand_in_app log <count> <tag>   logs <count> numbered lines, then exits
#include "core/support/KorvessanLog.hpp"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

using namespace korvessan;

namespace {

int logLines(std::string_view countText, std::string_view tag) {
  int count = 0;
  std::from_chars(countText.data(), countText.data() + countText.size(), count);
  for (int i = 0; i < count; ++i) KorvessanLog::info(std::string(tag) + " line " + std::to_string(i), "test");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "log" && argc == 4) return logLines(argv[2], argv[3]);
  std::fputs("usage: stand_in_app log <count> <tag>\n", stderr);
  return 2;
}
