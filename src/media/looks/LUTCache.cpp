/*
 * Loads LUT files as GPU cubes and remembers each outcome, success or error, in one process-wide
 * map guarded by one mutex. A lookup compares the file's present stamp with the stored one; a
 * mismatch loads the file outside the lock and replaces the entry.
 */
#include "media/looks/LUTCache.hpp"

#include "media/looks/CubeLUT.hpp"

#include <sys/stat.h>
#include <charconv>
#include <map>
#include <mutex>

namespace korvessan {

namespace {

struct Entry {
  std::string stamp;
  LUTCache::Result result;
};

std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::map<std::string, Entry>& entries() {
  static std::map<std::string, Entry> table;
  return table;
}

std::string shortest(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string out(buffer, end);
  // A whole number such as 12 gains ".0"; the letters e and n leave exponents, inf and nan alone.
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

}  // namespace

std::string LUTCache::stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "-1.0:-1";
  double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  return shortest(modified) + ":" + std::to_string(static_cast<int64_t>(st.st_size));
}

LUTCache::Result LUTCache::prepared(const std::string& path) {
  // Stamped before reading, so a file changed in between is stored under its older stamp and
  // loaded again next time.
  const std::string now = stamp(path);
  {
    std::lock_guard guard(lock());
    auto found = entries().find(path);
    if (found != entries().end() && found->second.stamp == now) return found->second.result;
  }
  Result result = KorvessanError("lut_invalid", "Can't read this LUT.");
  try {
    CubeLUT::CubeData cube = CubeLUT::load(path).cubeData();
    result = Prepared{cube.dimension, std::move(cube.data)};
  } catch (const KorvessanError& error) {
    result = error;
  } catch (const std::exception& error) {
    result = KorvessanError("lut_invalid", std::string("Can't read this LUT: ") + error.what());
  }
  std::lock_guard guard(lock());
  entries()[path] = Entry{now, result};
  return result;
}

}  // namespace korvessan
