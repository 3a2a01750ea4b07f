// Byte counts in the settings' words.

#include "core/support/ByteFormat.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

// Units step by 1,000 and the rounded figure decides which one is used: 999'600 bytes would round
// to 1,000 KB, so it reads 1 MB. Zero and negative counts share one text, and even a single byte
// shows as 1 KB.
TEST(ByteFormat, CountsReadInDecimalUnitsFromKilobytesToTerabytes) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},
      {-5, "Zero KB"},
      {1, "1 KB"},
      {999, "1 KB"},
      {1'499, "1 KB"},
      {999'499, "999 KB"},
      {999'600, "1 MB"},
      {1'234'567, "1.2 MB"},
      {12'800'000'000, "12.8 GB"},
      {5'780'000'000, "5.78 GB"},
      {6'600'000'000, "6.6 GB"},
      {521'000'000'000, "521 GB"},
      {999'996'000'000, "1 TB"},
      {1'500'000'000'000, "1.5 TB"},
      {2'345'000'000'000'000, "2,345 TB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ByteFormat::storage(c.bytes), c.text);
  }
}
