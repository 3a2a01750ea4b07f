#include "media/neural/Layers.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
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

void gelu(float* x, size_t count) {
  for (size_t i = 0; i < count; ++i) x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * float(M_SQRT1_2)));
}

void softmax(float* x, size_t rows, size_t width) {
  for (size_t t = 0; t < rows; ++t) {
    float* row = x + t * width;
    const float top = *std::max_element(row, row + width);
    double sum = 0;
    for (size_t u = 0; u < width; ++u) sum += (row[u] = std::exp(row[u] - top));
    const float inv = float(1.0 / sum);
    for (size_t u = 0; u < width; ++u) row[u] *= inv;
  }
}

void oneBlasThread() {
  static std::once_flag once;
  std::call_once(once, [] { openblas_set_num_threads(1); });
}

}  // namespace korvessan::nn
