// A plain 1080p 4:2:0 frame at its own size drawn straight into the
// encoders' planes, as an export does for every frame of a plain cut,
// beside the same frame drawn as RGB and then made planes; and the frame
// placed at 1280×720 as the film window plays a cut at that bound.
#include "media/render/gl/Filters.hpp"
#include "media/render/gl/PlainPicture.hpp"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <vector>

namespace {

using namespace korvessan;

struct Frame {
  AVFrame* frame = av_frame_alloc();
  Frame(int width, int height) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    // Gradients with a little noise, a few codes past both ends of the range.
    uint32_t seed = 12345;
    auto noise = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>(seed >> 28);
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>((x * 255 / width + y / 8 + noise()) & 255);
    for (int plane = 1; plane <= 2; ++plane)
      for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x)
          frame->data[plane][y * frame->linesize[plane] + x] =
              static_cast<uint8_t>(plane == 1 ? 16 + (x * 224 / (width / 2)) : 16 + (y * 224 / (height / 2)) + noise());
  }
  ~Frame() { av_frame_free(&frame); }
};

PlainPicture::Placement ownSize(int width, int height) {
  return {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, double(width), double(height)}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

void BM_PlanesAtOwnSize1080p(benchmark::State& state) {
  const int W = 1920, H = 1080;
  Frame source(W, H);
  std::vector<uint8_t> out(Filters::planesSize(W, H));
  for (auto _ : state) {
    bool done =
        PlainPicture::planesAtOwnSize(source.frame, {}, ownSize(W, H), W, H, Filters::planesLineSize(W), out.data());
    if (!done) state.SkipWithError("not at its own size");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlanesAtOwnSize1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawThenPlanes1080p(benchmark::State& state) {
  const int W = 1920, H = 1080;
  Frame source(W, H);
  std::vector<uint8_t> rgb(size_t(W) * H * 3), out(Filters::planesSize(W, H));
  for (auto _ : state) {
    PlainPicture::draw(source.frame, {}, ownSize(W, H), W, H, 3, rgb.data(), size_t(W) * 3);
    PlainPicture::planes(rgb.data(), W, H, Filters::planesLineSize(W), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DrawThenPlanes1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// One core's drawing of the frame fitted to 1280×720, as RGBA.
void BM_Draw1080pAt720(benchmark::State& state) {
  const int W = 1920, H = 1080, w = 1280, h = 720;
  Frame source(W, H);
  const PlainPicture::Placement fitted{
      {1.5, 0, 0, 0, 1.5, 0, 0, 0, 1}, {0, 0, double(W), double(H)}, {1, 0, 0, 0, -1, double(H), 0, 0, 1}};
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (auto _ : state) {
    PlainPicture::draw(source.frame, {}, fitted, w, h, 4, rgba.data(), size_t(w) * 4);
    benchmark::DoNotOptimize(rgba.data());
  }
}
BENCHMARK(BM_Draw1080pAt720)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
