#pragma once

// libvips, started once per process with the loaders that are not meant for
// untrusted files (ImageMagick, PDF, FITS, Matlab and the like) blocked:
// every image we open comes from outside.

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::vips {

// Starts libvips on first use; later calls do nothing. Throws "media_error"
// when it cannot start.
void start();

// Runs `step`, work of libvips that starts its threads from this thread (a
// decode whose pixels are asked for here, an encode, a write, a line of text
// drawn), and tells why it failed: true when it was done, false when it
// failed on its own (its bytes, its file), libvips's error text cleared.
// Thrown: the shortage, when threads this step started were refused (the
// calling thread's own refusals, never another thread's), or memory ran
// short for it: libvips or a loader said so, the step ran out of memory of
// its own (std::bad_alloc), or, under a limit on the address space, a
// thread libvips couldn't start was refused the room for its stack, said
// again when the step is run once more. A task the process's control
// groups refused that no thread start of the process saw may have been the
// step's: it is run once more to tell, and the shortage when refused again.
// A step that fails without a word failed on its own, whatever room is left:
// `need` (what the step works with) no longer decides it.
bool runHere(const std::function<bool()>& step, const size_t& need);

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
