#pragma once

// ".cube" files as colour cubes ready for the GPU, kept per path and file
// stamp for the life of the process: a LUT is read and parsed once per
// version of its file, and a broken one is remembered with its error.

#include "core/KorvessanError.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace korvessan::LUTCache {

struct Prepared {
  int64_t dimension = 0;
  std::string data;  // dimension³ × (r, g, b, 1) little-endian floats
};

using Result = std::variant<Prepared, KorvessanError>;

// Never throws: a file that can't be used gives the error that says why.
// The file is never read while the cache's lock is held.
Result prepared(const std::string& path);

// "mtime:size", the time as the shortest decimal that reads back ("-1.0"
// and -1 for what can't be read).
std::string stamp(const std::string& path);

}  // namespace korvessan::LUTCache
