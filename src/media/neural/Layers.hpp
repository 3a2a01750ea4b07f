#pragma once

// The few layers the on-device models share, on row-major activations
// (one row per step or token) and BLAS.

#include <cstddef>

namespace korvessan::nn {

// y[t] = x[t] W^T + b over `rows` rows of `in` values, `stride` apart; W is
// (out, in) as the weights files keep it. `b` may be null.
void linear(const float* x, size_t rows, size_t in, size_t stride, const float* w, const float* b, size_t out,
            float* y);

// Each row normalised to zero mean and unit variance, then scaled and shifted.
void layerNorm(float* x, size_t rows, size_t width, const float* gain, const float* bias, float epsilon = 1e-5f);

// GELU, 0.5·x·(1 + erf(x/√2)), within 3e-7 of the exact one.
void gelu(float* x, size_t count);

// Each row turned into its softmax, in place, within a few units in the last place.
void softmax(float* x, size_t rows, size_t width);

// The models run several inputs at once, one thread each: BLAS's own threads
// on top of them spin on a busy processor. Every model calls this before its
// first product; it sets BLAS to one thread once for the whole process.
void oneBlasThread();

}  // namespace korvessan::nn
