#pragma once

// swscale's converters write whole blocks of pixels: a row whose width is no
// multiple of the block runs past its end, and the last row of a tight buffer
// past the buffer (a frame 108 pixels wide overwrote the heap after it). The
// picture is converted into rows padded as swscale's own frames are, then
// copied out tight.

#include <cstdint>

struct SwsContext;

namespace korvessan {

// Converts the source's rows into `out`, `height` rows of `width` pixels of
// `bytesPerPixel` bytes each, nothing between rows. Returns swscale's count of
// rows written, 0 or less when it failed.
int scalePacked(SwsContext* sws, const uint8_t* const source[], const int sourceStride[], int sourceHeight,
                uint8_t* out, int width, int height, int bytesPerPixel);

}  // namespace korvessan
