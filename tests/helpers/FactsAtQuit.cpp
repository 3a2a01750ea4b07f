// The Engines pane's look at this computer under way as the application
// quits: the application object goes, then the process ends as a program
// does, its statics torn down after main.
//   facts_at_quit <asked>   starts a look, waits until the file <asked>
//       is there (the look's Python was started), lets the application
//       object go, prints "gone" and returns
#include "app/rooms/settings/EnginesPane.hpp"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: facts_at_quit <asked>\n", stderr);
    return 2;
  }
  const std::filesystem::path asked = argv[1];
  {
    QCoreApplication application(argc, argv);
    korvessan::ThisMacGroup group;
    group.appear();
    for (int i = 0; i < 600 && !std::filesystem::exists(asked); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!std::filesystem::exists(asked)) return 3;
  }
  std::puts("gone");
  std::fflush(stdout);
  return 0;
}
