#pragma once

// libvips, started once per process with the loaders that are not meant for
// untrusted files (ImageMagick, PDF, FITS, Matlab and the like) blocked:
// every image we open comes from outside.

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::vips {

// Starts libvips on first use; later calls do nothing. Throws "media_error"
// when it cannot start.
void start();

// After a call of libvips failed: the shortage it failed for, memory or a
// thread (in its own words, or no room left in the process), if any.
// Clears libvips's error buffer. With `before`, the refusals taken before the
// call: a start refused since is a thread shortage whatever the buffer, which
// every thread shares, still says by then.
std::optional<KorvessanError> shortage();
std::optional<KorvessanError> shortage(const ThreadRoom::Refusals& before);
// The same of memory alone: the buffer's words of a thread can be another
// thread's, which only the refusals' counts tell apart.
std::optional<KorvessanError> shortageOfMemory();

// 8-bit RGBA pixels, rows packed top to bottom.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// The first image of a still file, in sRGB with 8 bits a band. Whether it
// is see-through comes from its bands: an alpha band after the colours.
class Image {
public:
  // Throws "image_unreadable" ("<file name> can’t be read as an image.").
  static Image open(const std::filesystem::path& file);

  int width() const;
  int height() const;
  bool hasAlpha() const;
  // The image stretched into width × height, its alpha kept (opaque
  // without one). Throws "image_unreadable".
  Pixels scaled(int width, int height) const;
  // The image at full size laid over one opaque colour. Throws "image_unreadable".
  Pixels over(uint8_t red, uint8_t green, uint8_t blue) const;

private:
  struct Handle;
  std::shared_ptr<Handle> handle_;
  std::string name_;
};

}  // namespace korvessan::vips
