/*
 * Owns FFmpeg frames, fills them from pooled memory and redraws one picture into another. A
 * FramePool works out row and plane sizes once, and each frame it hands out takes one buffer per
 * plane; a buffer goes back for reuse when the last frame referring to it is freed. The renderer
 * addresses pixels as four 16-bit values, so its source and destination must both be rgba64. It
 * doesn't tag its destination, so a caller that needs the colour tags copies them itself.
 */
#include "media/made/MadePictures.hpp"

#include "core/KorvessanError.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace korvessan::MadeProcessing {

namespace {

// A value outside the enum gives AV_PIX_FMT_NONE, which has no descriptor, so building a pool from
// it throws.
AVPixelFormat avFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::rgba64:
      return AV_PIX_FMT_RGBA64LE;
    case PixelFormat::yuv420p10:
      return AV_PIX_FMT_YUV420P10LE;
    case PixelFormat::yuv420p:
      return AV_PIX_FMT_YUV420P;
  }
  return AV_PIX_FMT_NONE;
}

KorvessanError noFrames() {
  return KorvessanError("frame_allocation", "Couldn't set aside memory for the frames.");
}
KorvessanError noFrame() {
  return KorvessanError("frame_allocation", "Couldn't set aside memory for a frame.");
}

}  // namespace

Picture::Picture(AVFrame* frame) : frame_(frame) {}
Picture::~Picture() {
  av_frame_free(&frame_);
}
// The moved-from picture is left empty, so its destructor has nothing to free.
Picture::Picture(Picture&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
Picture& Picture::operator=(Picture&& other) noexcept {
  // Without this test, moving a picture onto itself would free its frame and leave it empty.
  if (this != &other) {
    av_frame_free(&frame_);
    frame_ = std::exchange(other.frame_, nullptr);
  }
  return *this;
}
int Picture::width() const {
  return frame_ ? frame_->width : 0;
}
int Picture::height() const {
  return frame_ ? frame_->height : 0;
}
// The row stride is in bytes, so the offset is added to the byte pointer before the cast. The
// picture must not be empty.
uint16_t* Picture::row(int y) const {
  return reinterpret_cast<uint16_t*>(frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0]);
}
// Clones the frame's references, not its pixels: drawing into either picture changes both, while
// their colour tags can differ.
Picture Picture::share() const {
  AVFrame* copy = av_frame_clone(frame_);
  if (!copy) throw noFrame();
  return Picture(copy);
}
void Picture::copyTagsFrom(const Picture& from) {
  frame_->color_primaries = from.frame_->color_primaries;
  frame_->color_trc = from.frame_->color_trc;
  frame_->colorspace = from.frame_->colorspace;
}

// Sizes that FFmpeg rejects, and sides below 1, fail here rather than at the first take.
FramePool::FramePool(const FrameAttributes& attributes) : attributes_(attributes) {
  const AVPixelFormat format = avFormat(attributes.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (!descriptor || attributes.width < 1 || attributes.height < 1 ||
      av_image_check_size(static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height), 0,
                          nullptr) < 0 ||
      av_image_fill_linesizes(linesize_, format, attributes.width) < 0)
    throw noFrames();
  planes_ = av_pix_fmt_count_planes(format);
  for (int p = 0; p < planes_; ++p) {
    // Rows padded to 64 bytes, as FFmpeg's own frames are, for its SIMD code.
    linesize_[p] = FFALIGN(linesize_[p], 64);
    // Chroma rows are halved rounding up for 4:2:0, so 1081 luma rows need 541 chroma rows.
    heights_[p] = p == 0 ? attributes.height : AV_CEIL_RSHIFT(attributes.height, descriptor->log2_chroma_h);
    // The 64 spare bytes leave room for SIMD code running past the last row. Zeroing happens when
    // a buffer is first allocated; a reused one still holds old pixels, so whoever takes a frame
    // must fill it all.
    pools_[p] = av_buffer_pool_init(static_cast<size_t>(linesize_[p]) * heights_[p] + 64, av_buffer_allocz);
    if (!pools_[p]) throw noFrames();
  }
}

FramePool::~FramePool() {
  // Buffers still in use keep their pool's memory alive until they are released, so pictures may
  // outlive the FramePool.
  for (AVBufferPool*& p : pools_)
    if (p) av_buffer_pool_uninit(&p);
}

// The frame is wrapped before its buffers are attached, so a failure on a later plane releases the
// earlier ones too.
Picture FramePool::take() {
  Picture picture(av_frame_alloc());
  AVFrame* f = picture.frame();
  if (!f) throw noFrame();
  f->format = avFormat(attributes_.format);
  f->width = attributes_.width;
  f->height = attributes_.height;
  for (int p = 0; p < planes_; ++p) {
    f->buf[p] = av_buffer_pool_get(pools_[p]);
    if (!f->buf[p]) throw noFrame();
    f->data[p] = f->buf[p]->data;
    f->linesize[p] = linesize_[p];
  }
  return picture;
}

FrameAttributes rgba(Size size) {
  return FrameAttributes{PixelFormat::rgba64, size.width, size.height};
}

std::shared_ptr<FramePool> pool(const FrameAttributes& attributes) {
  return std::make_shared<FramePool>(attributes);
}

Picture buffer(FramePool& from) {
  return from.take();
}

int64_t even(double x, int64_t bound) {
  // Checked before the cast, since converting NaN or an out-of-range double to an integer is
  // undefined.
  if (!std::isfinite(x) || std::fabs(x) > 9.0e18)
    throw KorvessanError("invalid_size", "That size is not a number of pixels.");
  // 607.5 rounds to 608; with a bound of 607 the limit is 606, which wins. The floor of 2 applies
  // last, even over a bound of 1.
  int64_t rounded = static_cast<int64_t>(std::round(x / 2)) * 2;
  int64_t limit = bound / 2 * 2;
  if (limit < rounded) rounded = limit;
  return rounded < 2 ? 2 : rounded;
}

Size fit(Size picture, Size box) {
  // The tighter side sets the scale: 1920 × 1080 in a 1280 × 1280 box gives 2/3, so 1280 × 720.
  // The scale isn't capped at 1, so small pictures grow to the box.
  double s = std::min(static_cast<double>(box.width) / picture.width, static_cast<double>(box.height) / picture.height);
  return Size{static_cast<int>(even(s * picture.width, box.width)),
              static_cast<int>(even(s * picture.height, box.height))};
}

Colors Colors::of(const Picture& picture) {
  Colors colors;
  if (!picture) return colors;
  const AVFrame* f = picture.frame();
  if (f->color_primaries != AVCOL_PRI_UNSPECIFIED && av_color_primaries_name(f->color_primaries))
    colors.primaries = f->color_primaries;
  if (f->color_trc != AVCOL_TRC_UNSPECIFIED && av_color_transfer_name(f->color_trc)) colors.transfer = f->color_trc;
  // An RGB matrix tag describes the drawing layout and would be wrong on the YUV movie written
  // later, so it falls back to Rec. 709.
  if (f->colorspace != AVCOL_SPC_UNSPECIFIED && f->colorspace != AVCOL_SPC_RGB && av_color_space_name(f->colorspace))
    colors.matrix = f->colorspace;
  // The reserved values have names too, but no meaning a movie could carry.
  if (colors.primaries == AVCOL_PRI_RESERVED0 || colors.primaries == AVCOL_PRI_RESERVED) colors.primaries = 1;
  if (colors.transfer == AVCOL_TRC_RESERVED0 || colors.transfer == AVCOL_TRC_RESERVED) colors.transfer = 1;
  if (colors.matrix == AVCOL_SPC_RESERVED) colors.matrix = 1;
  return colors;
}

void Colors::applyTo(Picture& picture) const {
  AVFrame* f = picture.frame();
  f->color_primaries = static_cast<AVColorPrimaries>(primaries);
  f->color_trc = static_cast<AVColorTransferCharacteristic>(transfer);
  f->colorspace = static_cast<AVColorSpace>(matrix);
}

Size turnedSize(Size stored, int orientation) {
  return orientation >= 5 && orientation <= 8 ? Size{stored.height, stored.width} : stored;
}

struct Renderer::Scaler {
  SwsContext* context = nullptr;
  ~Scaler() { sws_freeContext(context); }
};

Renderer::Renderer() : scaler_(std::make_unique<Scaler>()) {}
// Defined here, where Scaler is complete, because the unique_ptr must be able to delete it.
Renderer::~Renderer() = default;

// The turned picture and the scaling context are kept between calls, so one renderer must not draw
// on two threads at once. Orientation 1, or a value outside 1 to 8, is drawn as stored.
void Renderer::draw(const Picture& source, int orientation, Picture& destination) {
  const Picture* from = &source;
  if (orientation >= 2 && orientation <= 8) {
    const int w = source.width(), h = source.height();
    const Size shown = turnedSize(Size{w, h}, orientation);
    if (!turned_ || turned_.width() != shown.width || turned_.height() != shown.height) {
      // The pool goes away at the end of this block, but the picture's buffer lives on. Reusing it
      // is sound because the mapping below is one to one and overwrites the whole picture.
      FramePool scratch(rgba(shown));
      turned_ = scratch.take();
    }
    // Where the stored pixel (x, y) is shown, for each of the seven turns and mirrors.
    for (int y = 0; y < h; ++y) {
      const uint16_t* in = source.row(y);
      for (int x = 0; x < w; ++x) {
        int X = x, Y = y;
        switch (orientation) {
          case 2:
            X = w - 1 - x;
            break;
          case 3:
            X = w - 1 - x;
            Y = h - 1 - y;
            break;
          case 4:
            Y = h - 1 - y;
            break;
          case 5:
            X = y;
            Y = x;
            break;
          // A quarter turn clockwise: in a picture 4 wide and 3 high, the stored top-left pixel
          // lands at (2, 0), the top right of the 3 × 4 result.
          case 6:
            X = h - 1 - y;
            Y = x;
            break;
          case 7:
            X = h - 1 - y;
            Y = w - 1 - x;
            break;
          case 8:
            X = y;
            Y = w - 1 - x;
            break;
          default:
            break;
        }
        // Four 16-bit values make the 8 bytes of a pixel.
        std::memcpy(turned_.row(Y) + 4 * X, in + 4 * x, 8);
      }
    }
    turned_.copyTagsFrom(source);
    from = &turned_;
  }
  const int w = destination.width(), h = destination.height();
  // Equal sizes skip the filter and keep values exact. Rows are copied one at a time because the
  // two strides may differ.
  if (from->width() == w && from->height() == h) {
    for (int y = 0; y < h; ++y) std::memcpy(destination.row(y), from->row(y), static_cast<size_t>(w) * 8);
    return;
  }
  // The context is reused while sizes stay the same and replaced when they change. Storing the
  // result even when it is null keeps the old, already freed context from being freed again.
  scaler_->context =
      sws_getCachedContext(scaler_->context, from->width(), from->height(), AV_PIX_FMT_RGBA64LE, w, h,
                           AV_PIX_FMT_RGBA64LE, SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!scaler_->context) throw KorvessanError("frame_conversion", "Couldn't prepare frames for the encoder.");
  sws_scale(scaler_->context, from->frame()->data, from->frame()->linesize, 0, from->height(),
            destination.frame()->data, destination.frame()->linesize);
}

}  // namespace korvessan::MadeProcessing
