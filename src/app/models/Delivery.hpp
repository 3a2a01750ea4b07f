#pragma once

// A film's delivery run as the film window follows it. Nothing delivers from
// the window yet, so a run never starts.

#include <string>
#include <vector>

namespace korvessan {

struct Delivery {
  bool isRunning = false;
  int doneCount = 0;
  std::vector<std::string> items;
};

}  // namespace korvessan
