#pragma once

// Byte counts as the director reads them in settings: decimal units, KB to TB.

#include <cstdint>
#include <string>

namespace korvessan::ByteFormat {

// "Zero KB" for nothing; KB whole (a byte or more is at least "1 KB"), MB
// with one decimal, GB and TB with two, trailing zeros dropped: "12.8 GB".
std::string storage(std::int64_t bytes);

}  // namespace korvessan::ByteFormat
