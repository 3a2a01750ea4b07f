// The pixels of a rectangle of a window, read straight from the test's X
// server as often as it answers: a run of these sees what the director sees
// frame by frame, where a screenshot program started each time sees one
// picture in many.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvessan::testing::desktop {

class WindowFrames {
public:
  struct Frame {
    int width = 0, height = 0;
    // Row by row, red, green and blue.
    std::vector<std::array<std::uint8_t, 3>> pixels;
  };

  WindowFrames(const std::string& display, const std::string& window);
  ~WindowFrames();
  WindowFrames(const WindowFrames&) = delete;
  WindowFrames& operator=(const WindowFrames&) = delete;

  bool open() const;
  // The rectangle as the window shows it now; empty when the server refused.
  Frame grab(int x, int y, int width, int height) const;

private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace korvessan::testing::desktop
