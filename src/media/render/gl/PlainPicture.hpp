#pragma once

// A frame of one plain clip (no effect, grade, LUT, look or transition)
// drawn without the GPU: the decoder's 8-bit Y'CbCr planes read, carried
// into linear light, placed and resampled, and written out in Rec. 709 with
// the very arithmetic of the compositor's passes, on threads of its own.
// llvmpipe spends most of a frame's time on those passes; here a frame costs
// a few milliseconds, and it equals the compositor's within one code value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

struct AVFrame;

namespace korvessan::PlainPicture {

// Whether the frame's pixels are planar 8-bit Y'CbCr, the only ones taken.
bool takes(const AVFrame* frame);

// Where an output pixel reads (as the compositor's placing pass): output
// pixel centres, counted from the bottom left, go through `toSource` into
// the clip's picture, are kept inside `crop`, and go through `toTexture` to
// the decoded picture's pixels (rows from the bottom).
struct Placement {
  std::array<double, 9> toSource;   // row-major, on (x, y, 1)
  std::array<double, 4> crop;       // x, y, width, height
  std::array<double, 9> toTexture;  // row-major, on (x, y, 1)
};

struct Coding {
  float kr = 0.2126f;
  float kb = 0.0722f;
  bool fullRange = false;
};

// `width`×`height` pixels of Rec. 709 RGB (3 bands) or RGBA (4, alpha 255),
// rows from the top, `stride` bytes apart; black where nothing is placed.
void draw(const AVFrame* frame, const Coding& coding, const Placement& placement, int width, int height, int bands,
          uint8_t* out, size_t stride);

// The same picture before it is written out: each pixel's linear light,
// 3 floats, rows from the top, 0 where nothing is placed; for the frames
// that mix plain pictures or grade them on the CPU.
void light(const AVFrame* frame, const Coding& coding, const Placement& placement, int width, int height, float* out);
// `pixels` × (r, g, b) of light written out as draw() writes it: clipped,
// into 8-bit Rec. 709 codes, 3 or 4 bands (alpha 255).
void coded(const float* light, size_t pixels, int bands, uint8_t* out);
// `count` rows split among the same threads: body(from, to) for each band.
void rows(int count, const std::function<void(int, int)>& body);

// The same picture as the encoders take it (see Filters::encode709Planes):
// Y' rows, then rows of Cb and Cr halves, `lineSize` bytes each.
void planes(const uint8_t* rgb, int width, int height, int lineSize, uint8_t* out);

// The frame drawn straight into those planes, bit for bit as draw() and then
// planes() make them, when it is placed at its own size (an export's usual
// frame): no RGB picture between them. False, with nothing written, for any
// other placing, and for a chroma layout only the placing reads.
bool planesAtOwnSize(const AVFrame* frame, const Coding& coding, const Placement& placement, int width, int height,
                     int lineSize, uint8_t* out);

}  // namespace korvessan::PlainPicture
