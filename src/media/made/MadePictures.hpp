#pragma once

// The pictures that made-media processing passes between its stages: frames
// in one of three layouts, taken from pools so a long pass reuses its memory,
// the even-size fitting rule, the colour tags a movie carries, and the
// renderer that turns and resamples one picture into another.

#include <cstdint>
#include <memory>

extern "C" {
struct AVFrame;
struct AVBufferPool;
}

namespace korvessan::MadeProcessing {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// rgba64: 16-bit RGBA, what drawing works in; yuv420p10: 10-bit 4:2:0, what
// the HEVC encoder takes; yuv420p: 8-bit 4:2:0, what the H.264 encoder takes.
enum class PixelFormat { rgba64, yuv420p10, yuv420p };

struct FrameAttributes {
  PixelFormat format = PixelFormat::rgba64;
  int width = 0;
  int height = 0;
};

// One picture and its colour tags; owns its frame.
class Picture {
public:
  Picture() = default;
  explicit Picture(AVFrame* frame);  // takes ownership
  ~Picture();
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  explicit operator bool() const { return frame_ != nullptr; }
  AVFrame* frame() const { return frame_; }
  int width() const;
  int height() const;
  // Row `y` of an rgba64 picture: four 16-bit values a pixel.
  uint16_t* row(int y) const;
  // Another picture over the same pixels.
  Picture share() const;
  // Copies the colour tags of `from` (what travels with a picture between stages).
  void copyTagsFrom(const Picture& from);

private:
  AVFrame* frame_ = nullptr;
};

class FramePool {
public:
  explicit FramePool(const FrameAttributes& attributes);
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;
  const FrameAttributes& attributes() const { return attributes_; }
  Picture take();

private:
  FrameAttributes attributes_;
  int planes_ = 0;
  int linesize_[4] = {};
  int heights_[4] = {};
  AVBufferPool* pools_[4] = {};
};

// The attributes of a 16-bit RGBA frame of `size`.
FrameAttributes rgba(Size size);
// Throws "frame_allocation" when the pool cannot be made.
std::shared_ptr<FramePool> pool(const FrameAttributes& attributes);
// A fresh picture from the pool; throws "frame_allocation".
Picture buffer(FramePool& pool);

// `x` rounded to the nearest even number, no larger than the largest even
// number within `bound`, and at least 2. Throws "invalid_size" for a length
// that is no finite number or lies beyond 64 bits.
int64_t even(double x, int64_t bound);
// A picture of `picture` fitted inside `box`, keeping its shape, in even sizes.
Size fit(Size picture, Size box);

// A movie's colour tags as FFmpeg names them; Rec. 709 where a frame names
// none or names one FFmpeg has no word for.
struct Colors {
  int primaries = 1;  // AVCOL_PRI_BT709
  int transfer = 1;   // AVCOL_TRC_BT709
  int matrix = 1;     // AVCOL_SPC_BT709
  static Colors of(const Picture& picture);
  void applyTo(Picture& picture) const;
  bool operator==(const Colors&) const = default;
};

// Draws one picture into another: turned upright by an image orientation
// (1 to 8, as stills name them) with our own pixel code, then resampled with
// Lanczos to fill the destination exactly. 16-bit RGBA in and out, with no
// colour conversion: values pass through as they are.
class Renderer {
public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void draw(const Picture& source, int orientation, Picture& destination);

private:
  struct Scaler;
  std::unique_ptr<Scaler> scaler_;
  Picture turned_;
};

// The stored size of a picture shown with `orientation`, and back.
Size turnedSize(Size stored, int orientation);

}  // namespace korvessan::MadeProcessing
