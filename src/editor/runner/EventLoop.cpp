#include "editor/runner/EventLoop.hpp"

#include <thread>

namespace korvessan {

void EventLoop::background(Task work) {
  std::thread(std::move(work)).detach();
}

}  // namespace korvessan
