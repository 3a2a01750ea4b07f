#include "media/neural/Layers.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace korvessan::nn {

void linear(const float* x, size_t rows, size_t in, size_t stride, const float* w, const float* b, size_t out,
            float* y) {
  if (b)
    for (size_t t = 0; t < rows; ++t) std::memcpy(y + t * out, b, out * sizeof(float));
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(rows), int(out), int(in), 1.0f, x, int(stride), w, int(in),
              b ? 1.0f : 0.0f, y, int(out));
}

void layerNorm(float* x, size_t rows, size_t width, const float* gain, const float* bias, float epsilon) {
  for (size_t t = 0; t < rows; ++t) {
    float* row = x + t * width;
    double mean = 0, square = 0;
    for (size_t c = 0; c < width; ++c) mean += row[c];
    mean /= double(width);
    for (size_t c = 0; c < width; ++c) square += (row[c] - mean) * (row[c] - mean);
    const float scale = float(1.0 / std::sqrt(square / double(width) + double(epsilon)));
    for (size_t c = 0; c < width; ++c) row[c] = float(row[c] - mean) * scale * gain[c] + bias[c];
  }
}

namespace {

// e^x within a unit or so in the last place (Cephes' polynomial on the
// remainder after whole powers of two), written so that the compiler makes
// vector instructions of the loops calling it, where libm's is one call a value.
inline float expOf(float x) {
  // Kept to −87…88, where the result is a normal number, by the order of
  // the values' bits: a comparison of floats, which may trap, would keep
  // the compiler from vector instructions.
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  u = u > 0xC2AE0000u ? 0xC2AE0000u : u;                   // below −87
  u = int32_t(u) > int32_t(0x42B00000) ? 0x42B00000u : u;  // above 88
  std::memcpy(&x, &u, sizeof x);
  constexpr float shifter = 12582912.0f;  // 1.5 · 2^23: adding it rounds to a whole number
  const float n = (x * 1.44269504088896341f + shifter) - shifter;
  const float r = x - n * 0.693359375f - n * -2.12194440e-4f;
  const float p = (((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r +
                    1.6666665459e-1f) *
                       r +
                   5.0000001201e-1f) *
                      r * r +
                  r + 1.0f;
  const int32_t bits = (int32_t(n) + 127) << 23;
  float power;
  std::memcpy(&power, &bits, sizeof power);
  return p * power;
}

// erf within 1.5e-7 (Abramowitz and Stegun 7.1.26), vectorisable likewise.
inline float erfOf(float x) {
  const float a = std::abs(x);
  const float t = 1.0f / (1.0f + 0.3275911f * a);
  const float y =
      1.0f - ((((1.061405429f * t - 1.453152027f) * t + 1.421413741f) * t - 0.284496736f) * t + 0.254829592f) * t *
                 expOf(-a * a);
  return std::copysign(y, x);
}

}  // namespace

void gelu(float* x, size_t count) {
#pragma omp simd
  for (size_t i = 0; i < count; ++i) x[i] = 0.5f * x[i] * (1.0f + erfOf(x[i] * float(M_SQRT1_2)));
}

void softmax(float* x, size_t rows, size_t width) {
  for (size_t t = 0; t < rows; ++t) {
    float* row = x + t * width;
    float top = row[0];
#pragma omp simd reduction(max : top)
    for (size_t u = 0; u < width; ++u) top = top > row[u] ? top : row[u];
    float sum = 0;
#pragma omp simd reduction(+ : sum)
    for (size_t u = 0; u < width; ++u) sum += (row[u] = expOf(row[u] - top));
    const float inv = 1.0f / sum;
#pragma omp simd
    for (size_t u = 0; u < width; ++u) row[u] *= inv;
  }
}

void oneBlasThread() {
  static std::once_flag once;
  std::call_once(once, [] { openblas_set_num_threads(1); });
}

}  // namespace korvessan::nn
