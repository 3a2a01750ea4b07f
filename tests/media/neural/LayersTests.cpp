// The shared layers' own arithmetic for GELU and softmax against the exact
// functions in double precision, over the whole range of floats the models
// give them: masked scores far below the rest, values past where e^x
// overflows a float, and the infinities.

#include "media/neural/Layers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvessan {
namespace layersTests {

double exactGelu(double x) {
  return 0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0)));
}

TEST(Layers, GeluIsWithinAFewTenMillionthsOfTheExactOne) {
  std::vector<float> x;
  for (int i = -40000; i <= 40000; ++i) x.push_back(float(i) * 5e-4f);
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {-1e30f, -100.0f, -9.0f, 9.0f, 100.0f, 1e30f, 3e38f}) x.push_back(v);
  std::vector<float> y = x;
  nn::gelu(y.data(), y.size());
  for (size_t i = 0; i < x.size(); ++i) {
    SCOPED_TRACE(x[i]);
    EXPECT_NEAR(y[i], exactGelu(x[i]), 5e-7 * std::max(1.0, std::abs(double(x[i]))));
  }
  std::vector<float> edges{inf, std::numeric_limits<float>::quiet_NaN()};
  nn::gelu(edges.data(), edges.size());
  EXPECT_EQ(edges[0], inf);
  EXPECT_TRUE(std::isnan(edges[1]));
}

TEST(Layers, SoftmaxIsTheExactOneRowByRow) {
  // Two places apart by v: 1 / (1 + e^v) and e^v / (1 + e^v), across the
  // range where e^v is a normal float and past it on both sides.
  std::vector<float> rows;
  std::vector<double> gaps;
  for (int i = -2000; i <= 2000; ++i) gaps.push_back(double(i) * 0.05);
  for (double v : {-1e30, -1000.0, -90.0, 90.0, 1000.0, 1e30}) gaps.push_back(v);
  for (double v : gaps) {
    rows.push_back(0.0f);
    rows.push_back(float(v));
  }
  nn::softmax(rows.data(), gaps.size(), 2);
  for (size_t r = 0; r < gaps.size(); ++r) {
    const double v = double(float(gaps[r]));
    SCOPED_TRACE(v);
    const double second = v > 0 ? 1.0 / (1.0 + std::exp(-v)) : std::exp(v) / (1.0 + std::exp(v));
    const double first = v > 0 ? std::exp(-v) / (1.0 + std::exp(-v)) : 1.0 / (1.0 + std::exp(v));
    EXPECT_NEAR(rows[2 * r], first, 2e-7 * first + 1e-37);
    EXPECT_NEAR(rows[2 * r + 1], second, 2e-7 * second + 1e-37);
  }
  // A row of windows' scores with some masked far below the rest, as the
  // models mask them, and a row of one.
  std::vector<float> masked{1.0f, -3.4e38f, 2.0f, -std::numeric_limits<float>::infinity(), 3.0f}, one{42.0f};
  nn::softmax(masked.data(), 1, masked.size());
  nn::softmax(one.data(), 1, 1);
  const double sum = std::exp(-2.0) + std::exp(-1.0) + 1.0;
  EXPECT_NEAR(masked[0], std::exp(-2.0) / sum, 1e-7);
  EXPECT_NEAR(masked[2], std::exp(-1.0) / sum, 1e-7);
  EXPECT_NEAR(masked[4], 1.0 / sum, 1e-7);
  EXPECT_LT(masked[1], 1e-30f);
  EXPECT_LT(masked[3], 1e-30f);
  EXPECT_EQ(one[0], 1.0f);
}

}  // namespace layersTests
}  // namespace korvessan
