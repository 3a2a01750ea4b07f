/*
 * Turns a text colour table into a cube of RGBA floats that the GPU filters can sample, and keeps
 * parsed cubes for the life of the process. A load builds a key from path and modification time
 * and looks it up in the shared map. On a miss it reads the bytes, checks them as UTF-8, parses
 * them and stores the result. The lock is held for the lookup and for the store but not for the
 * reading between, so two threads missing the same key may both parse the file, and the later
 * store replaces the earlier.
 */
#include "media/render/CameraLUTFile.hpp"

#include "media/render/gl/Filters.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

namespace korvessan {

namespace {

// Every newline kind: LF, VT, FF, CR, CR LF, NEL, LS, PS.
std::vector<std::string_view> lutLines(std::string_view text) {
  // The pieces are views into `text`, which must outlive them. Empty pieces are dropped, so blank
  // lines never reach the parser.
  std::vector<std::string_view> out;
  size_t start = 0, i = 0;
  auto cut = [&](size_t end, size_t next) {
    if (end > start) out.push_back(text.substr(start, end - start));
    start = i = next;
  };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\v' || c == '\f') {
      cut(i, i + 1);
    } else if (c == '\r') {
      cut(i, i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      // The length is tested before the following bytes are read, so a lone lead byte at the end
      // of the text counts as ordinary content.
      cut(i, i + 2);
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      cut(i, i + 3);
    } else {
      ++i;
    }
  }
  // The last line may have no newline after it.
  cut(text.size(), text.size());
  return out;
}

std::string_view trimmedText(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    size_t next = line.find(' ', i);
    if (next == std::string_view::npos) next = line.size();
    if (next > i) out.push_back(line.substr(i, next - i));
    i = next + 1;
  }
  return out;
}

// from_chars takes no leading plus, so one is stripped first. The whole word must be used up: "33"
// gives 33, "33x" gives none.
std::optional<long long> integerOf(std::string_view w) {
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  if (w.empty() || w[0] == '+') return std::nullopt;
  long long v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
  return v;
}

std::optional<float> numberOf(std::string_view w) {
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  if (w.empty() || w[0] == '+' || w[0] == ' ' || w[0] == '\t') return std::nullopt;
  float v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // Out of range reads as the infinity or zero it tends to, then clamps.
  if (ec == std::errc::result_out_of_range && end == w.data() + w.size()) {
    // from_chars leaves `v` untouched when out of range, so the text decides: "1e-50" gives 0,
    // "1e50" infinity and "-1e50" minus infinity, which `unit` turns into 0, 1 and 0.
    bool negative = w[0] == '-';
    std::string_view digits = w.substr(negative ? 1 : 0);
    size_t e = digits.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
    return tiny ? 0.f : (negative ? -INFINITY : INFINITY);
  }
  if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
  return v;
}

float unit(float v) {
  // NaN is tested first because clamp would pass it through.
  return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
}

// The lead byte sets how many bytes follow and narrows the range of the second. That refuses
// overlong forms such as E0 80 80, and code points past U+10FFFF such as F4 90 80 80.
bool isValidUTF8(std::string_view s) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (n - i <= extra) return false;
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    if (d < lo || d > hi) return false;
    for (size_t k = 2; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// The file's bytes when it is a regular file of at most `mostBytes`: a
// FIFO would block the frame, a link to a device would read without end.
std::optional<std::string> readTable(const std::filesystem::path& path) {
  // O_NONBLOCK lets the open of a FIFO return without waiting for a writer, so that the type check
  // below can turn it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> text;
  // The check is made on the open descriptor, so it describes the file that is read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(CameraLUTFile::mostBytes)) {
    text.emplace();
    char chunk[65536];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      // The limit is checked again here because the file can grow after fstat. A failed or
      // oversized read gives none, not a partial table.
      if (n < 0 || text->size() + static_cast<size_t>(n) > CameraLUTFile::mostBytes) {
        text.reset();
        break;
      }
      if (n == 0) break;
      text->append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

// Guards the map below: hold it for every use of `cache()`.
std::mutex cacheLock;
std::map<std::string, CameraLUTFile>& cache() {
  static std::map<std::string, CameraLUTFile> entries;
  return entries;
}

}  // namespace

// Size lines and rows may come in any order, and the last of a repeated size line counts. Lines
// whose first word is not a number, such as TITLE, are passed over.
std::optional<CameraLUTFile> CameraLUTFile::parse(std::string_view text) {
  std::vector<std::string_view> all = lutLines(text);
  if (all.empty()) return std::nullopt;
  long long size3D = 0, size1D = 0;
  std::vector<float> values;
  for (std::string_view raw : all) {
    std::string_view line = trimmedText(raw);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "LUT_3D_SIZE" && w.size() >= 2) {
      // An unreadable size becomes 0, which counts as no size given.
      size3D = integerOf(w[1]).value_or(0);
      continue;
    }
    if (w[0] == "LUT_1D_SIZE" && w.size() >= 2) {
      size1D = integerOf(w[1]).value_or(0);
      continue;
    }
    std::optional<float> first = numberOf(w[0]);
    if (!first) continue;
    // Once a line starts with a number it must hold three, or the whole table is refused. Words
    // after the third are ignored.
    if (w.size() < 3) return std::nullopt;
    std::optional<float> second = numberOf(w[1]), third = numberOf(w[2]);
    if (!second || !third) return std::nullopt;
    values.insert(values.end(), {unit(*first), unit(*second), unit(*third)});
  }
  const size_t triples = values.size() / 3;
  CameraLUTFile lut;
  if (size3D >= 1) {
    // The range is tested before the product, which therefore can't overflow. A size of 33 needs
    // 35937 rows.
    if (size3D < 2 || size3D > 65 || triples != size_t(size3D * size3D * size3D)) return std::nullopt;
    lut.dimension = static_cast<int>(size3D);
    lut.data.reserve(triples * 4);
    for (size_t i = 0; i < triples; ++i)
      lut.data.insert(lut.data.end(), {values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 1.f});
    return lut;
  }
  if (size1D < 2 || triples != size_t(size1D)) return std::nullopt;
  // A 1D table becomes a 33-point cube in which each channel follows its own column, so drawing
  // handles one kind of table.
  const int n = 33;
  auto column = [&](int index, int channel) {
    // With 5 rows, index 12 gives p = 12 / 32 · 4 = 1.5, halfway between rows 1 and 2.
    float p = float(index) / 32.f * float(size1D - 1);
    // At index 32, p is the last row; holding k one row back makes f = 1 and keeps k + 1 inside
    // the table.
    int k = std::min(static_cast<int>(std::floor(p)), static_cast<int>(size1D - 2));
    float f = p - float(k);
    return (1 - f) * values[size_t(k) * 3 + channel] + f * values[size_t(k + 1) * 3 + channel];
  };
  lut.dimension = n;
  lut.data.reserve(size_t(n) * n * n * 4);
  for (int bi = 0; bi < n; ++bi)
    for (int gi = 0; gi < n; ++gi)
      for (int ri = 0; ri < n; ++ri)
        lut.data.insert(lut.data.end(), {column(ri, 0), column(gi, 1), column(bi, 2), 1.f});
  return lut;
}

std::string CameraLUTFile::cacheKey(const std::filesystem::path& path) {
  double m = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) m = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, m);
  std::string number(buffer, ec == std::errc() ? end : buffer);
  // A whole number of seconds is written without a point, so 12 becomes "12.0".
  if (number.find_first_of(".eEn") == std::string::npos) number += ".0";
  return path.string() + "|" + number;
}

std::optional<CameraLUTFile> CameraLUTFile::load(const std::filesystem::path& path) {
  // The key is taken before the file is read. If the file's time changes in between, the next load
  // makes a new key and reads it again.
  std::string key = cacheKey(path);
  {
    std::lock_guard lock(cacheLock);
    auto found = cache().find(key);
    // Returned as a copy, so nothing refers into the map once the lock is released.
    if (found != cache().end()) return found->second;
  }
  std::optional<std::string> text = readTable(path);
  if (!text || !isValidUTF8(*text)) return std::nullopt;
  std::optional<CameraLUTFile> lut = parse(*text);
  if (!lut) return std::nullopt;
  std::lock_guard lock(cacheLock);
  cache()[key] = *lut;
  return lut;
}

GLImage CameraLUTFile::apply(Filters& filters, const GLImage& picture) const {
  return filters.colorCube(picture, dimension, data);
}

}  // namespace korvessan
