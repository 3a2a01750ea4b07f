/*
 * Runs swscale into a padded scratch buffer and copies the rows out without their padding.
 */
#include "media/ffmpeg/PackedPicture.hpp"

#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace korvessan {

int scalePacked(SwsContext* sws, const uint8_t* const source[], const int sourceStride[], int sourceHeight,
                uint8_t* out, int width, int height, int bytesPerPixel) {
  if (!sws || !out || width <= 0 || height <= 0) return 0;
  // At 108 pixels of 3 bytes, row is 324 and stride 384, so a block written past the pixels lands
  // in 60 bytes of padding.
  const size_t row = static_cast<size_t>(width) * bytesPerPixel;
  // Rows of whole 64-byte blocks, and a spare row, as av_frame_get_buffer lays them.
  const size_t stride = (row + 63) / 64 * 64;
  std::unique_ptr<uint8_t, void (*)(void*)> padded(static_cast<uint8_t*>(av_malloc(stride * (height + 1))), av_free);
  if (!padded) return 0;
  uint8_t* planes[4] = {padded.get(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  const int rows = sws_scale(sws, source, sourceStride, 0, sourceHeight, planes, strides);
  if (rows <= 0) return rows;
  // The offsets differ on purpose: out advances by row, the scratch buffer by stride.
  for (int y = 0; y < height; ++y) std::memcpy(out + y * row, padded.get() + y * stride, row);
  return rows;
}

}  // namespace korvessan
