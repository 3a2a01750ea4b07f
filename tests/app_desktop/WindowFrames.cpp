// Compiled apart from the other test files: Xlib's macros (Success, None…)
// would rename what they declare.
#include "WindowFrames.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace korvessan::testing::desktop {

namespace {

// Counts the zero bits below a channel mask's lowest set bit, so 0xff00 gives 8. An empty mask
// ends the loop at once and gives 0.
int shiftOf(unsigned long mask) {
  int n = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

struct WindowFrames::Connection {
  Display* display = nullptr;
  Window window = 0;
};

WindowFrames::WindowFrames(const std::string& display, const std::string& window)
    : connection_(std::make_unique<Connection>()) {
  connection_->display = XOpenDisplay(display.c_str());
  // The window id arrives as decimal text; text that starts with no number throws.
  connection_->window = Window(std::stoul(window));
}

WindowFrames::~WindowFrames() {
  if (connection_->display) XCloseDisplay(connection_->display);
}

bool WindowFrames::open() const {
  return connection_->display != nullptr;
}

WindowFrames::Frame WindowFrames::grab(int x, int y, int width, int height) const {
  Frame frame;
  // Sizes of zero or less must leave here: cast to unsigned below, -1 would ask for a huge width.
  if (!connection_->display || width <= 0 || height <= 0) return frame;
  XImage* image =
      XGetImage(connection_->display, connection_->window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.reserve(std::size_t(width) * std::size_t(height));
  const int red = shiftOf(image->red_mask), green = shiftOf(image->green_mask), blue = shiftOf(image->blue_mask);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const unsigned long p = XGetPixel(image, column, row);
      // Masking, then shifting, brings a channel down to the low bits: with a green mask of
      // 0xff00, pixel 0x123456 gives 0x34.
      frame.pixels.push_back({std::uint8_t((p & image->red_mask) >> red),
                              std::uint8_t((p & image->green_mask) >> green),
                              std::uint8_t((p & image->blue_mask) >> blue)});
    }
  // The image belongs to the caller of XGetImage, so it is freed once the last pixel and mask have
  // been read.
  XDestroyImage(image);
  return frame;
}

}  // namespace korvessan::testing::desktop
