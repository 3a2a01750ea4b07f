#include "media/render/gl/PlainPicture.hpp"

#include "core/support/ThreadRoom.hpp"
#include "media/threads/OwnThreads.hpp"
#include "media/threads/SpreadLoop.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

// The per-pixel loops are built twice, for SSE2 and for AVX2, and the
// processor picks at load: twice as many pixels to an instruction, the
// same IEEE arithmetic in every lane (no fused multiply-add: the file is
// built without contraction), so both give the same pictures bit for bit.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KORVESSAN_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define KORVESSAN_WIDE
#endif

namespace korvessan::PlainPicture {

namespace {

// Rec. 709's curves as the passes write them, read from tables fine enough
// that no 8-bit code comes out otherwise: from the coded value into light,
// and from light into 8-bit codes.
constexpr int fromSteps = 1 << 15;
constexpr int toSteps = 1 << 16;

// Rec. 709's curve from a coded value in [0, 1] into light.
double intoLight(double v) {
  return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
}

struct Curves {
  std::vector<float> from;
  std::vector<uint8_t> to;
  Curves() : from(fromSteps + 1), to(toSteps + 1) {
    for (int i = 0; i <= fromSteps; ++i) {
      from[i] = static_cast<float>(intoLight(static_cast<double>(i) / fromSteps));
    }
    for (int i = 0; i <= toSteps; ++i) {
      double l = static_cast<double>(i) / toSteps;
      double v = l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
      to[i] = static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
    }
  }
  // `v` in [0, 1]. Indices go through int: a float's conversion to an
  // unsigned 64-bit index is a branchy sequence on x86-64, to int one move.
  float linear(float v) const { return from[static_cast<int>(v * fromSteps + 0.5f)]; }
  uint8_t coded(float l) const {
    l = std::clamp(l, 0.0f, 1.0f);
    return to[static_cast<int>(l * toSteps + 0.5f)];
  }
};

const Curves& curves() {
  static const Curves c;
  return c;
}

// R', G' and B' to a 32nd of a code, from 0 to 255 codes.
constexpr int fixedTop = 255 * 32;

// The light of every such value, by the curve itself.
const std::vector<float>& fixedLight() {
  static const std::vector<float> table = [] {
    std::vector<float> t(fixedTop + 1);
    for (int i = 0; i <= fixedTop; ++i) t[i] = static_cast<float>(intoLight(static_cast<double>(i) / fixedTop));
    return t;
  }();
  return table;
}

// Threads for the rows of every frame: up to one fewer than the processors
// this process may use (the caller works too), and a twelfth of what a
// limit on the user's threads leaves. Kept while frames keep coming, since
// starting threads for each frame costs more than the rows of a small one
// and a worker draws dozens of frames a second; they end once idle.
class RowThreads {
public:
  static RowThreads& shared() {
    // Never destroyed: its idle threads end on their own.
    static RowThreads* pool = new RowThreads();
    return *pool;
  }
  // The threads a frame draws on now, the caller's among them: a twelfth of
  // the room the limits on threads leave, as they are now.
  int size() const { return static_cast<int>(ThreadRoom::share(cores_, 12)); }

  // part(k) for k in [0, parts), spread over the threads and the caller;
  // returns once all are done. A frame whose threads can't all start draws
  // with fewer.
  template <class Part>
  void run(int parts, const Part& part) {
    spreadLoop(threads_, size_t(size()) - 1, parts, [&](int, int k) { part(k); });
  }

private:
  RowThreads() : cores_(usable()), threads_("korvessan.rows", cores_ - 1, std::chrono::seconds(2)) {}
  static size_t usable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) cores = unsigned(CPU_COUNT(&set));
    return std::min(cores, 16u);
  }

  const size_t cores_;
  OwnThreads threads_;
};

// Rows split among the threads, in bands of at least 16 rows; a few
// more bands than threads, so one that starts late holds up less.
template <class Body>
void acrossRows(int rows, Body body) {
  RowThreads& pool = RowThreads::shared();
  const int parts = std::min(pool.size() * 2, std::max(rows / 16, 1));
  if (parts <= 1) {
    body(0, rows);
    return;
  }
  auto row = [&](int k) { return static_cast<int>(static_cast<int64_t>(rows) * k / parts); };
  pool.run(parts, [&](int k) { body(row(k), row(k + 1)); });
}

struct Texel {
  float r, g, b, a;
};

// The high half of a 16-bit product (its floor over 65536): one instruction
// for sixteen lanes.
inline int16_t productHigh(int16_t a, int16_t b) {
  return static_cast<int16_t>((static_cast<int32_t>(a) * b) >> 16);
}

// The encoders' planes from R', G' and B' codes in 16-bit fixed point with
// six bits below the code: within a twentieth of a code of the exact value,
// and sixteen pixels to an instruction. Every path to the planes takes them
// from here, so they agree bit for bit.
constexpr int16_t weightOf(double k) {
  return static_cast<int16_t>(k + 0.5);
}

// Y' of one pixel: each code `<< 7` through its weight gives 64ths of a code
// (the 1 makes up the three floors' mean).
inline uint8_t lumaOfCodes(int r, int g, int b) {
  constexpr double perCode = 219.0 / 255.0 * 32768.0;
  constexpr int16_t wr = weightOf(0.2126 * perCode), wg = weightOf(0.7152 * perCode), wb = weightOf(0.0722 * perCode);
  const int16_t sum = static_cast<int16_t>(productHigh(static_cast<int16_t>(r << 7), wr) +
                                           productHigh(static_cast<int16_t>(g << 7), wg) +
                                           productHigh(static_cast<int16_t>(b << 7), wb) + (16 * 64 + 32 + 1));
  return static_cast<uint8_t>(sum >> 6);
}

// A thread's room for the rows it works on, kept from row to row.
struct RowSpace {
  std::vector<uint8_t> codes[2][3];             // two rows of R', G', B' codes
  std::vector<uint8_t> luma;                    // a row's Y' when no plane takes it
  std::vector<int16_t> between;                 // a chroma row between two, times 4
  std::array<std::vector<int16_t>, 2> centred;  // Cb and Cr at every column, times 16, centred
  std::vector<int16_t> fixed;                   // a row's R'G'B' in 32nds of a code
};

// The decoded picture read as the source pass reads it: one pixel's light.
class Reader {
public:
  Reader(const AVFrame* frame, const Coding& coding) : frame_(frame), coding_(coding), curves_(curves()) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    width_ = frame->width;
    height_ = frame->height;
    chromaWidth_ = AV_CEIL_RSHIFT(frame->width, d->log2_chroma_w);
    chromaHeight_ = AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h);
    for (int v = 0; v < 256; ++v) lumaOf_[v] = coding.fullRange ? v / 255.0f : (v - 16.0f) / 219.0f;
    fixed_ = FixedPoint::of(coding);
  }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel at column x of row `row` from the bottom; transparent outside.
  Texel at(int x, int row) const {
    if (x < 0 || row < 0 || x >= width_ || row >= height_) return {0, 0, 0, 0};
    const int top = height_ - 1 - row;
    float y = frame_->data[0][static_cast<size_t>(top) * frame_->linesize[0] + x] / 255.0f;
    // The chroma planes are read between their samples, as a linear texture is.
    float cx = (static_cast<float>(x) + 0.5f) * chromaWidth_ / width_ - 0.5f;
    float cy = (static_cast<float>(top) + 0.5f) * chromaHeight_ / height_ - 0.5f;
    float fx0 = std::floor(cx), fy0 = std::floor(cy);
    float fx = cx - fx0, fy = cy - fy0;
    int x0 = std::clamp(static_cast<int>(fx0), 0, chromaWidth_ - 1),
        x1 = std::clamp(static_cast<int>(fx0) + 1, 0, chromaWidth_ - 1);
    int y0 = std::clamp(static_cast<int>(fy0), 0, chromaHeight_ - 1),
        y1 = std::clamp(static_cast<int>(fy0) + 1, 0, chromaHeight_ - 1);
    auto sample = [&](int plane) {
      const uint8_t* base = frame_->data[plane];
      const size_t line = static_cast<size_t>(frame_->linesize[plane]);
      float a = base[y0 * line + x0], b = base[y0 * line + x1], c = base[y1 * line + x0], e = base[y1 * line + x1];
      float upper = a + (b - a) * fx, lower = c + (e - c) * fx;
      return (upper + (lower - upper) * fy) / 255.0f;
    };
    float cb = sample(1), cr = sample(2);
    if (!coding_.fullRange) {
      y = (y * 255.0f - 16.0f) / 219.0f;
      cb = (cb * 255.0f - 128.0f) / 224.0f;
      cr = (cr * 255.0f - 128.0f) / 224.0f;
    } else {
      cb -= 128.0f / 255.0f;
      cr -= 128.0f / 255.0f;
    }
    const float kr = coding_.kr, kb = coding_.kb;
    float r = y + 2.0f * (1.0f - kr) * cr;
    float b = y + 2.0f * (1.0f - kb) * cb;
    float g = (y - kr * r - kb * b) / (1.0f - kr - kb);
    return {curves_.linear(std::clamp(r, 0.0f, 1.0f)), curves_.linear(std::clamp(g, 0.0f, 1.0f)),
            curves_.linear(std::clamp(b, 0.0f, 1.0f)), 1.0f};
  }

  // Row `row` from the bottom, every pixel's light as at() gives it, into
  // `out` (3 floats a pixel); `column` holds the chroma reads of every column.
  struct Columns {
    std::vector<int> first, second;
    std::vector<float> weight;
    // The reads follow one of the two usual patterns, so a row is spread
    // without looking them up: chroma at every column (4:4:4, 4:4:0), or
    // at every other one of an even width (4:2:0, 4:2:2), read a quarter
    // and three quarters of the way between samples.
    enum class Spread { each, halves, looked } spread = Spread::looked;
  };
  Columns columns() const {
    Columns c;
    c.first.resize(width_);
    c.second.resize(width_);
    c.weight.resize(width_);
    for (int x = 0; x < width_; ++x) {
      float cx = (static_cast<float>(x) + 0.5f) * chromaWidth_ / width_ - 0.5f;
      float f0 = std::floor(cx);
      c.weight[x] = cx - f0;
      c.first[x] = std::clamp(static_cast<int>(f0), 0, chromaWidth_ - 1);
      c.second[x] = std::clamp(static_cast<int>(f0) + 1, 0, chromaWidth_ - 1);
    }
    auto follows = [&](auto first, auto second, auto weight) {
      for (int x = 0; x < width_; ++x)
        if (c.first[x] != first(x) || c.second[x] != second(x) || c.weight[x] != weight(x)) return false;
      return true;
    };
    const int last = chromaWidth_ - 1;
    if (chromaWidth_ == width_ &&
        follows([](int x) { return x; }, [last](int x) { return std::min(x + 1, last); }, [](int) { return 0.0f; }))
      c.spread = Columns::Spread::each;
    else if (2 * chromaWidth_ == width_ && follows([](int x) { return x % 2 ? x / 2 : std::max(x / 2 - 1, 0); },
                                                   [last](int x) { return x % 2 ? std::min(x / 2 + 1, last) : x / 2; },
                                                   [](int x) { return x % 2 ? 0.25f : 0.75f; }))
      c.spread = Columns::Spread::halves;
    return c;
  }
  void row(int row, const Columns& columns, std::vector<float>& chroma, float* out) const {
    const Curves& c = curves_;
    convert(row, columns, chroma, [out, &c](int x, float r, float g, float b) {
      out[3 * x] = c.linear(r);
      out[3 * x + 1] = c.linear(g);
      out[3 * x + 2] = c.linear(b);
    });
  }
  // Whether codes() takes this picture: the usual chroma layouts, read a
  // whole number of quarters of the way between rows, in a matrix whose
  // sums fit 16 bits (every one the compositor names). Any other goes
  // through the placing, which reads anything.
  bool codesTake(const Columns& columns) const {
    if (!fixed_.usable || columns.spread == Columns::Spread::looked) return false;
    for (int top = 0, y0, y1, quarters; top < height_; ++top)
      if (!quarterRows(top, y0, y1, quarters)) return false;
    return true;
  }
  // The same row written out as it would be placed at its own size, as
  // planes of R', G' and B' codes, and each pixel's Y' as the encoders'
  // planes hold it into `luma`. The curve into light and the one back are
  // each other's inverse, so the clipped value is rounded to its code
  // straight away: what the passes' arithmetic gives, without the tables'
  // steps (each of which misses by one code here and there). In 16-bit
  // fixed point (see FixedPoint): the chroma samples are integers read a
  // quarter or three quarters of the way between them, so times 16 each
  // read is an integer and the spreading is exact.
  KORVESSAN_WIDE void codes(int row, const Columns& columns, RowSpace& space, uint8_t* __restrict red,
                            uint8_t* __restrict green, uint8_t* __restrict blue, uint8_t* __restrict luma) const {
    const int top = height_ - 1 - row;
    spreadChroma(top, columns, space);
    const int width = width_;
    const uint8_t* __restrict source = frame_->data[0] + static_cast<size_t>(top) * frame_->linesize[0];
    const int16_t* __restrict cb = space.centred[0].data();
    const int16_t* __restrict cr = space.centred[1].data();
    const FixedPoint f = fixed_;
    for (int x = 0; x < width; ++x) {
      int16_t r, g, b;
      f.rgb(source[x], cb[x], cr[x], r, g, b);
      // Clipped to the RGB cube, as the passes clip.
      const int r8 = std::min(std::max(r >> 5, 0), 255), g8 = std::min(std::max(g >> 5, 0), 255),
                b8 = std::min(std::max(b >> 5, 0), 255);
      red[x] = static_cast<uint8_t>(r8);
      green[x] = static_cast<uint8_t>(g8);
      blue[x] = static_cast<uint8_t>(b8);
      luma[x] = lumaOfCodes(r8, g8, b8);
    }
  }
  // Cb and Cr of picture row `top` (from the top) at every column, times 16
  // and centred, into `space.centred`: read a whole number of quarters of
  // the way between chroma rows, and at every column (4:4:4, 4:4:0) or a
  // quarter and three quarters of the way between samples (4:2:0, 4:2:2),
  // so every read is an integer and the spreading exact.
  KORVESSAN_WIDE void spreadChroma(int top, const Columns& columns, RowSpace& space) const {
    int y0 = 0, y1 = 0, quarters = 0;
    quarterRows(top, y0, y1, quarters);
    const int n = chromaWidth_, width = width_;
    space.between.resize(static_cast<size_t>(n) + 2);
    for (auto& c : space.centred) c.resize(width);
    for (int plane = 1; plane <= 2; ++plane) {
      const uint8_t* __restrict a = frame_->data[plane] + static_cast<size_t>(y0) * frame_->linesize[plane];
      const uint8_t* __restrict b = frame_->data[plane] + static_cast<size_t>(y1) * frame_->linesize[plane];
      // Times 4 between the rows, the edge samples repeated one step out.
      int16_t* __restrict v = space.between.data();
      const int16_t wa = static_cast<int16_t>(4 - quarters), wb = static_cast<int16_t>(quarters);
      for (int i = 0; i < n; ++i) v[i + 1] = static_cast<int16_t>(wa * a[i] + wb * b[i]);
      v[0] = v[1];
      v[n + 1] = v[n];
      // Times 16 across, less 128 × 16.
      int16_t* __restrict c = space.centred[plane - 1].data();
      if (columns.spread == Columns::Spread::each) {
        for (int x = 0; x < n; ++x) c[x] = static_cast<int16_t>(4 * v[x + 1] - 2048);
      } else {
        for (int i = 0; i < n; ++i) {
          c[2 * i] = static_cast<int16_t>(v[i] + 3 * v[i + 1] - 2048);
          c[2 * i + 1] = static_cast<int16_t>(3 * v[i + 1] + v[i + 2] - 2048);
        }
      }
    }
  }
  // Whether fixedRow() takes picture row `top` (from the top).
  bool fixedTakes(int top, const Columns& columns) const {
    int y0, y1, quarters;
    return fixed_.usable && columns.spread != Columns::Spread::looked && quarterRows(top, y0, y1, quarters);
  }
  // Row `row` from the bottom in light, 3 floats a pixel, by the arithmetic
  // of codes(): R', G' and B' to a 32nd of a code (within a tenth of a code
  // of the exact value), clipped, and each into light from a table of every
  // such value, small enough to stay in the first-level cache.
  KORVESSAN_WIDE void fixedRow(int row, const Columns& columns, RowSpace& space, float* __restrict out) const {
    const int top = height_ - 1 - row;
    spreadChroma(top, columns, space);
    const uint8_t* __restrict source = frame_->data[0] + static_cast<size_t>(top) * frame_->linesize[0];
    const int16_t* __restrict cb = space.centred[0].data();
    const int16_t* __restrict cr = space.centred[1].data();
    const float* __restrict lightOf = fixedLight().data();
    const FixedPoint f = fixed_;
    const int width = width_;
    space.fixed.resize(static_cast<size_t>(width) * 3);
    int16_t* __restrict held = space.fixed.data();
    for (int x = 0; x < width; ++x) {
      int16_t r, g, b;
      f.rgb(source[x], cb[x], cr[x], r, g, b);
      // The half code the shift adds to round is taken off again.
      held[3 * x] = static_cast<int16_t>(std::min(std::max(r - 16, 0), fixedTop));
      held[3 * x + 1] = static_cast<int16_t>(std::min(std::max(g - 16, 0), fixedTop));
      held[3 * x + 2] = static_cast<int16_t>(std::min(std::max(b - 16, 0), fixedTop));
    }
    for (int i = 0; i < 3 * width; ++i) out[i] = lightOf[held[i]];
  }
  void codedRow(int row, const Columns& columns, RowSpace& space, int bands, uint8_t* out) const {
    for (auto& plane : space.codes[0]) plane.resize(width_);
    uint8_t* red = space.codes[0][0].data();
    uint8_t* green = space.codes[0][1].data();
    uint8_t* blue = space.codes[0][2].data();
    space.luma.resize(width_);
    codes(row, columns, space, red, green, blue, space.luma.data());
    if (bands == 4)
      for (int x = 0; x < width_; ++x) {
        uint8_t* o = out + static_cast<size_t>(x) * 4;
        o[0] = red[x];
        o[1] = green[x];
        o[2] = blue[x];
        o[3] = 255;
      }
    else
      for (int x = 0; x < width_; ++x) {
        uint8_t* o = out + static_cast<size_t>(x) * 3;
        o[0] = red[x];
        o[1] = green[x];
        o[2] = blue[x];
      }
  }

  // Both chroma planes read between their rows for picture row `top`
  // (from the top): `chromaWidth` samples of Cb, then of Cr.
  void chromaBetweenRows(int top, std::vector<float>& chroma) const {
    float cy = (static_cast<float>(top) + 0.5f) * chromaHeight_ / height_ - 0.5f;
    float fy0 = std::floor(cy), fy = cy - fy0;
    int y0 = std::clamp(static_cast<int>(fy0), 0, chromaHeight_ - 1);
    int y1 = std::clamp(static_cast<int>(fy0) + 1, 0, chromaHeight_ - 1);
    chroma.resize(static_cast<size_t>(chromaWidth_) * 2);
    for (int plane = 1; plane <= 2; ++plane) {
      const uint8_t* __restrict a = frame_->data[plane] + static_cast<size_t>(y0) * frame_->linesize[plane];
      const uint8_t* __restrict b = frame_->data[plane] + static_cast<size_t>(y1) * frame_->linesize[plane];
      float* __restrict into = chroma.data() + (plane - 1) * chromaWidth_;
      for (int x = 0; x < chromaWidth_; ++x)
        into[x] = static_cast<float>(a[x]) + (static_cast<float>(b[x]) - a[x]) * fy;
    }
  }

  // Every pixel of row `row` from the bottom as clipped R'G'B', to `write`.
  template <class Write>
  void convert(int row, const Columns& columns, std::vector<float>& chroma, Write write) const {
    const int top = height_ - 1 - row;
    chromaBetweenRows(top, chroma);
    const float* cbRow = chroma.data();
    const float* crRow = chroma.data() + chromaWidth_;
    const uint8_t* luma = frame_->data[0] + static_cast<size_t>(top) * frame_->linesize[0];
    const float kr = coding_.kr, kb = coding_.kb, kg = 1.0f - kr - kb;
    // The same arithmetic as at(), its divisions taken once.
    const float chromaScale = coding_.fullRange ? 1.0f / 255.0f : 1.0f / 224.0f;
    const float chromaShift = 128.0f * chromaScale;
    const float rFromCr = 2.0f * (1.0f - kr), bFromCb = 2.0f * (1.0f - kb), overG = 1.0f / kg;
    const float* lumaOf = lumaOf_;
    const int* firsts = columns.first.data();
    const int* seconds = columns.second.data();
    const float* weights = columns.weight.data();
    const int width = width_;
    for (int x = 0; x < width; ++x) {
      const int i = firsts[x], j = seconds[x];
      const float w = weights[x];
      const float y = lumaOf[luma[x]];
      const float cb = (cbRow[i] + (cbRow[j] - cbRow[i]) * w) * chromaScale - chromaShift;
      const float cr = (crRow[i] + (crRow[j] - crRow[i]) * w) * chromaScale - chromaShift;
      float r = y + rFromCr * cr;
      float b = y + bFromCb * cb;
      float g = (y - kr * r - kb * b) * overG;
      write(x, std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f));
    }
  }

private:
  // The row's arithmetic in 16-bit fixed point, with five bits below the
  // code: Y' scaled from `source << 7`, each chroma term from the sample
  // times 16 (centred, `<< 4`), both through productHigh(). Within a tenth
  // of a code of the exact arithmetic, so within one code of the passes as
  // it is; a matrix whose sums would overflow 16 bits is not usable.
  struct FixedPoint {
    bool usable = false;
    int16_t lumaScale = 0, lumaShift = 0, redFromCr = 0, blueFromCb = 0, greenFromCr = 0, greenFromCb = 0;
    // R', G' and B' in 32nds of a code, and half a code more, from a pixel's
    // Y' code and its chroma times 16, centred.
    void rgb(uint8_t luma, int16_t cb, int16_t cr, int16_t& r, int16_t& g, int16_t& b) const {
      const int16_t y = static_cast<int16_t>(productHigh(static_cast<int16_t>(luma << 7), lumaScale) + lumaShift);
      const int16_t b4 = static_cast<int16_t>(cb << 4), r4 = static_cast<int16_t>(cr << 4);
      r = static_cast<int16_t>(y + productHigh(r4, redFromCr));
      g = static_cast<int16_t>(y - productHigh(r4, greenFromCr) - productHigh(b4, greenFromCb));
      b = static_cast<int16_t>(y + productHigh(b4, blueFromCb));
    }
    static FixedPoint of(const Coding& coding) {
      FixedPoint f;
      const double kr = coding.kr, kb = coding.kb, kg = 1.0 - kr - kb;
      if (!(kg > 0.05) || !(kr > 0) || !(kb > 0)) return f;
      const double lumaSpan = coding.fullRange ? 255.0 : 219.0, lumaFrom = coding.fullRange ? 0.0 : 16.0;
      const double chromaSpan = coding.fullRange ? 255.0 : 224.0;
      // Codes times 32 per unit of the sample times 16, over 4096 (the product's
      // 65536 less the 16 of `<< 4`).
      const double perSample = 255.0 * 32.0 / (16.0 * chromaSpan) * 4096.0;
      const double scale[] = {255.0 / lumaSpan * 32.0 * 512.0, 2.0 * (1.0 - kr) * perSample,
                              2.0 * (1.0 - kb) * perSample, kr * 2.0 * (1.0 - kr) / kg * perSample,
                              kb * 2.0 * (1.0 - kb) / kg * perSample};
      for (double v : scale)
        if (!(v > 0 && v < 32767)) return f;
      const double shift = -lumaFrom * 255.0 / lumaSpan * 32.0 + 16.0;  // and a half code, to round
      // The largest sums a row reaches: Y' at 255 with the largest chroma
      // term, and at 0 with the smallest.
      const double highest = 255.0 * scale[0] / 512.0 + shift + 2048.0 * std::max(scale[1], scale[2]) / 4096.0;
      const double lowest = shift - 2048.0 * std::max({scale[1], scale[2], scale[3] + scale[4]}) / 4096.0 - 4;
      if (!(highest < 32000 && lowest > -32000)) return f;
      auto held = [](double v) { return static_cast<int16_t>(std::lround(v)); };
      f = {true, held(scale[0]), held(shift), held(scale[1]), held(scale[2]), held(scale[3]), held(scale[4])};
      return f;
    }
  };

  // Where chroma row `top` reads between chroma rows, when it reads a whole
  // number of quarters of the way (the usual 4:2:0 and every full-height
  // chroma): the two rows and the quarters.
  bool quarterRows(int top, int& y0, int& y1, int& quarters) const {
    float cy = (static_cast<float>(top) + 0.5f) * chromaHeight_ / height_ - 0.5f;
    float fy0 = std::floor(cy), fy = cy - fy0;
    const float q = fy * 4.0f;
    if (q != std::floor(q)) return false;
    quarters = static_cast<int>(q);
    y0 = std::clamp(static_cast<int>(fy0), 0, chromaHeight_ - 1);
    y1 = std::clamp(static_cast<int>(fy0) + 1, 0, chromaHeight_ - 1);
    return true;
  }

  const AVFrame* frame_;
  FixedPoint fixed_;
  Coding coding_;
  const Curves& curves_;
  int width_ = 0, height_ = 0, chromaWidth_ = 0, chromaHeight_ = 0;
  float lumaOf_[256];
};

struct Axis {
  int index = 0;
  float weight = 0;
  bool inside = false;
};

// Where output pixel centre `p` reads along one axis of an upright placing.
Axis axisOf(double p, double scale, double shift, double cropFrom, double cropLength, double tScale, double tShift) {
  Axis a;
  double sp = scale * p + shift;
  a.inside = sp >= cropFrom && sp < cropFrom + cropLength;
  double u = tScale * sp + tShift - 0.5;
  double base = std::floor(u);
  a.index = static_cast<int>(base);
  a.weight = static_cast<float>(u - base);
  return a;
}

bool isUpright(const Placement& placement) {
  const auto& S = placement.toSource;
  const auto& T = placement.toTexture;
  return S[1] == 0 && S[3] == 0 && S[6] == 0 && S[7] == 0 && S[8] == 1 && T[1] == 0 && T[3] == 0 && T[6] == 0 &&
         T[7] == 0 && T[8] == 1;
}

// Each output pixel on its own source pixel's centre: nothing between
// pixels to read, so each row is converted and coded in one go.
bool atOwnSize(const Reader& reader, const Placement& placement, int width, int height) {
  if (!isUpright(placement) || width != reader.width() || height != reader.height()) return false;
  const auto& S = placement.toSource;
  const auto& T = placement.toTexture;
  const auto& crop = placement.crop;
  for (int x = 0; x < width; ++x) {
    Axis a = axisOf(x + 0.5, S[0], S[2], crop[0], crop[2], T[0], T[2]);
    if (!(a.inside && a.weight == 0 && a.index == x)) return false;
  }
  for (int row = 0; row < height; ++row) {
    Axis down = axisOf(row + 0.5, S[4], S[5], crop[1], crop[3], T[4], T[5]);
    if (!(down.inside && down.weight == 0 && down.index == row)) return false;
  }
  return true;
}

// The encoders' planes, as planes() writes them: Y' of one row of codes,
// and one row of Cb and Cr halves from two rows. Each row of codes reaches
// as far as the line (columns past the picture repeat its last one), so
// every loop below reads contiguous codes and does the same IEEE arithmetic
// for every pixel.

using Codes = std::vector<uint8_t>[3];

// R', G' and B' codes of `width` columns carried on to the line's end.
void reachLine(Codes& codes, int width, int lineSize) {
  for (auto& plane : codes) {
    plane.resize(static_cast<size_t>(std::max(width, lineSize)));
    std::fill(plane.begin() + width, plane.end(), plane[width - 1]);
  }
}

KORVESSAN_WIDE void lumaRow(const Codes& codes, int lineSize, uint8_t* __restrict line) {
  const uint8_t* __restrict r = codes[0].data();
  const uint8_t* __restrict g = codes[1].data();
  const uint8_t* __restrict b = codes[2].data();
  for (int x = 0; x < lineSize; ++x) line[x] = lumaOfCodes(r[x], g[x], b[x]);
}

// Cb and Cr of a 2×2 block, from the sums of its four codes (at most 1020):
// each sum `<< 5` through its weight gives 64ths of a code, and
// 128 + 224 (B' − Y') / 1.8556 is 128 + 224/1020 (B/2 − kr/1.8556 R −
// kg/1.8556 G) of the sums (and the same for Cr with 1.5748).
KORVESSAN_WIDE void chromaRow(const Codes& upper, const Codes& lower, int lineSize, uint8_t* __restrict line) {
  constexpr double perSum = 224.0 / 1020.0 * 64.0 * 2048.0;
  constexpr double cbOf = 1.8556, crOf = 1.5748;
  constexpr int16_t half709 = weightOf(0.5 * perSum);
  constexpr int16_t cbRed = weightOf(0.2126 / cbOf * perSum), cbGreen = weightOf(0.7152 / cbOf * perSum);
  constexpr int16_t crGreen = weightOf(0.7152 / crOf * perSum), crBlue = weightOf(0.0722 / crOf * perSum);
  constexpr int16_t centre = 128 * 64 + 32;
  const int half = lineSize / 2;
  const uint8_t* __restrict ur = upper[0].data(), * __restrict ug = upper[1].data(), * __restrict ub = upper[2].data();
  const uint8_t* __restrict lr = lower[0].data(), * __restrict lg = lower[1].data(), * __restrict lb = lower[2].data();
  uint8_t* __restrict cbLine = line;
  uint8_t* __restrict crLine = line + half;
  for (int x = 0; x < half; ++x) {
    const int a = 2 * x, e = 2 * x + 1;
    const int16_t r = static_cast<int16_t>((ur[a] + ur[e] + lr[a] + lr[e]) << 5);
    const int16_t g = static_cast<int16_t>((ug[a] + ug[e] + lg[a] + lg[e]) << 5);
    const int16_t b = static_cast<int16_t>((ub[a] + ub[e] + lb[a] + lb[e]) << 5);
    const int16_t cb =
        static_cast<int16_t>(centre + productHigh(b, half709) - productHigh(r, cbRed) - productHigh(g, cbGreen));
    const int16_t cr =
        static_cast<int16_t>(centre + productHigh(r, half709) - productHigh(g, crGreen) - productHigh(b, crBlue));
    cbLine[x] = static_cast<uint8_t>(std::min(std::max(cb >> 6, 0), 255));
    crLine[x] = static_cast<uint8_t>(std::min(std::max(cr >> 6, 0), 255));
  }
}

}  // namespace

bool takes(const AVFrame* frame) {
  if (!frame || frame->width <= 0 || frame->height <= 0) return false;
  switch (frame->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUV440P:
    case AV_PIX_FMT_YUVJ440P:
      return true;
    default:
      return false;
  }
}

namespace {

// `lower` and `upper` mixed by `weight`, `count` values.
KORVESSAN_WIDE void blendRows(const float* __restrict lower, const float* __restrict upper, float weight, int count,
                              float* __restrict out) {
  for (int i = 0; i < count; ++i) out[i] = lower[i] + (upper[i] - lower[i]) * weight;
}

// Every output pixel's light as the placing pass reads it, handed to
// `store(rowFromTop, x, light)`; `ownSize` (when it returns true) takes a
// picture placed at its own size whole instead.
template <class Store, class OwnSize>
void place(const Reader& reader, const Placement& placement, int width, int height, Store store, OwnSize ownSize) {
  const auto& S = placement.toSource;
  const auto& T = placement.toTexture;
  const auto& crop = placement.crop;
  // Placed without turning (the usual framing): each output row reads two
  // source rows and each column two columns, and every source row is
  // converted once.
  if (isUpright(placement)) {
    std::vector<Axis> across(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) across[x] = axisOf(x + 0.5, S[0], S[2], crop[0], crop[2], T[0], T[2]);
    auto axis = axisOf;
    const Reader::Columns columns = reader.columns();
    const int sourceWidth = reader.width(), sourceHeight = reader.height();
    if (atOwnSize(reader, placement, width, height) && ownSize(columns)) return;
    acrossRows(height, [&](int from, int to) {
      std::vector<float> chroma, rows[2], blended;
      RowSpace space;
      int held[2] = {INT32_MIN, INT32_MIN};
      // A source row's light, transparent outside the picture.
      auto sourceRow = [&](int row) -> const float* {
        if (row < 0 || row >= sourceHeight) return nullptr;
        for (int k = 0; k < 2; ++k)
          if (held[k] == row) return rows[k].data();
        int k = held[0] == row - 1 ? 1 : 0;
        rows[k].resize(static_cast<size_t>(sourceWidth) * 3);
        if (reader.fixedTakes(sourceHeight - 1 - row, columns))
          reader.fixedRow(row, columns, space, rows[k].data());
        else
          reader.row(row, columns, chroma, rows[k].data());
        held[k] = row;
        return rows[k].data();
      };
      for (int rowFromTop = from; rowFromTop < to; ++rowFromTop) {
        Axis down = axis(height - 1 - rowFromTop + 0.5, S[4], S[5], crop[1], crop[3], T[4], T[5]);
        const float* lower = down.inside ? sourceRow(down.index) : nullptr;
        const float* upper = down.inside && down.weight != 0 ? sourceRow(down.index + 1) : nullptr;
        if (!down.inside) {
          const float none[3] = {0, 0, 0};
          for (int x = 0; x < width; ++x) store(rowFromTop, x, none);
          continue;
        }
        // Between the two source rows first, every column at once: then each
        // pixel inside the picture on all four sides (nearly every one) reads
        // two neighbours of that row.
        const float* between = nullptr;
        if (lower && (upper || down.weight == 0)) {
          if (!upper) {
            between = lower;
          } else {
            blended.resize(static_cast<size_t>(sourceWidth) * 3);
            blendRows(lower, upper, down.weight, sourceWidth * 3, blended.data());
            between = blended.data();
          }
        }
        for (int x = 0; x < width; ++x) {
          float light[3] = {0, 0, 0};
          const Axis& a = across[x];
          if (between && a.inside && a.index >= 0 && a.index + 1 < sourceWidth) {
            const float* p = between + 3 * a.index;
            for (int ch = 0; ch < 3; ++ch) light[ch] = p[ch] + (p[ch + 3] - p[ch]) * a.weight;
          } else if (a.inside && a.weight == 0 && down.weight == 0 && lower && a.index >= 0 && a.index < sourceWidth) {
            // On a source pixel's centre (a picture at its own size).
            const float* p = lower + 3 * a.index;
            light[0] = p[0];
            light[1] = p[1];
            light[2] = p[2];
          } else if (a.inside) {
            const int i = a.index;
            const bool left = i >= 0 && i < sourceWidth, right = i + 1 >= 0 && i + 1 < sourceWidth;
            for (int ch = 0; ch < 3; ++ch) {
              auto at = [&](const float* r, bool in, int column) { return r && in ? r[3 * column + ch] : 0.0f; };
              float bottom = at(lower, left, i) + (at(lower, right, i + 1) - at(lower, left, i)) * a.weight;
              float top = at(upper, left, i) + (at(upper, right, i + 1) - at(upper, left, i)) * a.weight;
              light[ch] = bottom + (top - bottom) * down.weight;
            }
          }
          store(rowFromTop, x, light);
        }
      }
    });
    return;
  }
  acrossRows(height, [&](int from, int to) {
    for (int rowFromTop = from; rowFromTop < to; ++rowFromTop) {
      const double py = height - 1 - rowFromTop + 0.5;
      for (int x = 0; x < width; ++x) {
        const double px = x + 0.5;
        Texel light{0, 0, 0, 0};
        double qx = S[0] * px + S[1] * py + S[2], qy = S[3] * px + S[4] * py + S[5], qz = S[6] * px + S[7] * py + S[8];
        if (qz > 0) {
          double sx = qx / qz, sy = qy / qz;
          if (sx >= crop[0] && sy >= crop[1] && sx < crop[0] + crop[2] && sy < crop[1] + crop[3]) {
            // Between the four nearest pixels, as the placing pass reads.
            double ux = T[0] * sx + T[1] * sy + T[2] - 0.5, uy = T[3] * sx + T[4] * sy + T[5] - 0.5;
            double bx = std::floor(ux), by = std::floor(uy);
            float fx = static_cast<float>(ux - bx), fy = static_cast<float>(uy - by);
            int ix = static_cast<int>(bx), iy = static_cast<int>(by);
            auto mix = [](const Texel& p, const Texel& q, float f) {
              return Texel{p.r + (q.r - p.r) * f, p.g + (q.g - p.g) * f, p.b + (q.b - p.b) * f, p.a + (q.a - p.a) * f};
            };
            Texel p00 = reader.at(ix, iy);
            Texel bottom = fx == 0 ? p00 : mix(p00, reader.at(ix + 1, iy), fx);
            if (fy == 0) {
              light = bottom;
            } else {
              Texel p01 = reader.at(ix, iy + 1);
              Texel top = fx == 0 ? p01 : mix(p01, reader.at(ix + 1, iy + 1), fx);
              light = mix(bottom, top, fy);
            }
          }
        }
        const float rgb[3] = {light.r, light.g, light.b};
        store(rowFromTop, x, rgb);
      }
    }
  });
}

}  // namespace

void draw(const AVFrame* frame, const Coding& coding, const Placement& placement, int width, int height, int bands,
          uint8_t* out, size_t stride) {
  const Reader reader(frame, coding);
  const Curves& c = curves();
  place(
      reader, placement, width, height,
      [&](int rowFromTop, int x, const float* light) {
        // Over black: the light as it is, clipped.
        uint8_t* o = out + static_cast<size_t>(rowFromTop) * stride + static_cast<size_t>(x) * bands;
        o[0] = c.coded(light[0]);
        o[1] = c.coded(light[1]);
        o[2] = c.coded(light[2]);
        if (bands == 4) o[3] = 255;
      },
      [&](const Reader::Columns& columns) {
        if (!reader.codesTake(columns)) return false;
        acrossRows(height, [&](int from, int to) {
          RowSpace space;
          for (int rowFromTop = from; rowFromTop < to; ++rowFromTop)
            reader.codedRow(height - 1 - rowFromTop, columns, space, bands,
                            out + static_cast<size_t>(rowFromTop) * stride);
        });
        return true;
      });
}

void light(const AVFrame* frame, const Coding& coding, const Placement& placement, int width, int height, float* out) {
  const Reader reader(frame, coding);
  place(
      reader, placement, width, height,
      [&](int rowFromTop, int x, const float* light) {
        float* o = out + (static_cast<size_t>(rowFromTop) * width + x) * 3;
        o[0] = light[0];
        o[1] = light[1];
        o[2] = light[2];
      },
      [](const Reader::Columns&) { return false; });
}

void coded(const float* light, size_t pixels, int bands, uint8_t* out) {
  const Curves& c = curves();
  for (size_t p = 0; p < pixels; ++p) {
    uint8_t* o = out + p * bands;
    o[0] = c.coded(light[p * 3]);
    o[1] = c.coded(light[p * 3 + 1]);
    o[2] = c.coded(light[p * 3 + 2]);
    if (bands == 4) o[3] = 255;
  }
}

void rows(int count, const std::function<void(int, int)>& body) {
  acrossRows(count, body);
}

void planes(const uint8_t* rgb, int width, int height, int lineSize, uint8_t* out) {
  const int chromaRows = (height + 1) / 2;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // A row's codes apart, as the drawing makes them.
  auto codesOfRow = [&](int row, Codes& codes) {
    const uint8_t* p = rgb + static_cast<size_t>(std::min(row, height - 1)) * rowBytes;
    for (auto& plane : codes) plane.resize(static_cast<size_t>(std::max(width, lineSize)));
    for (int x = 0; x < width; ++x) {
      codes[0][x] = p[3 * x];
      codes[1][x] = p[3 * x + 1];
      codes[2][x] = p[3 * x + 2];
    }
    reachLine(codes, width, lineSize);
  };
  acrossRows(chromaRows, [&](int from, int to) {
    RowSpace space;
    for (int c = from; c < to; ++c) {
      const int upper = 2 * c;
      codesOfRow(upper, space.codes[0]);
      codesOfRow(upper + 1, space.codes[1]);
      lumaRow(space.codes[0], lineSize, out + static_cast<size_t>(upper) * lineSize);
      if (upper + 1 < height) lumaRow(space.codes[1], lineSize, out + static_cast<size_t>(upper + 1) * lineSize);
      chromaRow(space.codes[0], space.codes[1], lineSize, out + static_cast<size_t>(height + c) * lineSize);
    }
  });
}

bool planesAtOwnSize(const AVFrame* frame, const Coding& coding, const Placement& placement, int width, int height,
                     int lineSize, uint8_t* out) {
  const Reader reader(frame, coding);
  if (!atOwnSize(reader, placement, width, height)) return false;
  const Reader::Columns columns = reader.columns();
  if (!reader.codesTake(columns)) return false;
  const int chromaRows = (height + 1) / 2;
  // Two rows at a time: their codes stay in the cache between the coding
  // and the planes, and never make a whole picture.
  acrossRows(chromaRows, [&](int from, int to) {
    RowSpace space;
    for (auto& row : space.codes)
      for (auto& plane : row) plane.resize(static_cast<size_t>(std::max(width, lineSize)));
    // A row's codes and its line of Y', which past the picture repeats its
    // last column as the codes do.
    auto coded = [&](int rowFromTop, int k) {
      Codes& codes = space.codes[k];
      uint8_t* line = out + static_cast<size_t>(rowFromTop) * lineSize;
      reader.codes(height - 1 - rowFromTop, columns, space, codes[0].data(), codes[1].data(), codes[2].data(), line);
      std::fill(line + width, line + lineSize, line[width - 1]);
      reachLine(codes, width, lineSize);
    };
    for (int c = from; c < to; ++c) {
      const int upper = 2 * c;
      coded(upper, 0);
      // The last row of an odd picture is its own pair.
      const int other = upper + 1 < height ? 1 : 0;
      if (other == 1) coded(upper + 1, 1);
      chromaRow(space.codes[0], space.codes[other], lineSize, out + static_cast<size_t>(height + c) * lineSize);
    }
  });
  return true;
}

}  // namespace korvessan::PlainPicture
