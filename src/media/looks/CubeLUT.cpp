/*
 * Reads, builds, samples and writes colour tables in the cube text format. load() brings a file to
 * UTF-8 for parse(), which checks it and fills the table; make() fills one from a function
 * instead. Both clamp the values to 0 to 1 and keep a 3D table with red changing fastest, the
 * order that sample(), cubeData() and text() depend on. cubeData() goes through sample() unless
 * the table can be copied as it is.
 */
#include "media/looks/CubeLUT.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace korvessan {

namespace {

constexpr size_t mostBytes = 64 * 1024 * 1024;

// Every complaint about the content ends here under one error code. Being noreturn, it lets the
// callers use an optional right after checking it.
[[noreturn]] void refuse(const std::string& why) {
  throw KorvessanError("lut_invalid", "Can't read this LUT: " + why);
}

bool validUTF8(std::string_view bytes) {
  // ICU counts in 32 bits; the size limit in load() keeps the length well inside that.
  int32_t i = 0, n = static_cast<int32_t>(bytes.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(bytes.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string latin1ToUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      // Latin-1 bytes are the code points themselves, so two bytes hold each of the upper half:
      // 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

// One code point of UTF-8 text at `i` and its length in bytes.
UChar32 at(std::string_view s, size_t i, int32_t& length) {
  // An ill-formed sequence gives a negative code point but still a length of at least 1, so loops
  // that step by it always move on.
  int32_t j = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(s.data(), j, static_cast<int32_t>(s.size()), c);
  length = j - static_cast<int32_t>(i);
  return c;
}

// A tab or any Unicode space separator, the no-break space included, but no line ends.
bool isSpace(UChar32 c) {
  return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isWhite(UChar32 c) {
  return isSpace(c) || u_isUWhiteSpace(c);
}

std::string_view trimmed(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    int32_t n;
    UChar32 c = at(s, begin, n);
    if (!isSpace(c)) break;
    begin += static_cast<size_t>(n);
  }
  size_t end = s.size();
  while (end > begin) {
    // Going backwards, continuation bytes are stepped over to reach the first byte of the last
    // character. A no-break space, C2 A0, is thus read from C2 and removed whole.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    int32_t n;
    UChar32 c = at(s, start, n);
    if (!isSpace(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> tokens(std::string_view s) {
  std::vector<std::string_view> out;
  // npos means that no word is open. The words are views into the given text and live only as long
  // as it does.
  size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    int32_t n;
    UChar32 c = at(s, i, n);
    if (isWhite(c)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<size_t>(n);
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

// The text's lines at every kind of line end, CR LF counting once.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The length of the line end found here, 0 for none.
    size_t end = 0;
    if (b == '\n' || b == 0x0B || b == 0x0C) {
      end = 1;
    } else if (b == '\r') {
      end = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      end = 2;
    } else if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      end = 3;
    }
    if (end) {
      out.push_back(text.substr(start, i - start));
      i += end;
      start = i;
    } else {
      ++i;
    }
  }
  // The rest after the last line end is a line too, even when empty; parse() skips it like any
  // blank line.
  out.push_back(text.substr(start));
  return out;
}

std::optional<float> number(std::string_view token) {
  bool negative = false;
  // from_chars takes no plus sign, so the sign is removed by hand. A second one is then refused,
  // or "+-1" would pass.
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (token.empty() || token[0] == '+' || token[0] == '-') return std::nullopt;
  auto format = std::chars_format::general;
  // from_chars wants hexadecimal digits without their prefix: 0x1p-1 is read as 1p-1 and gives
  // 0.5.
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    token.remove_prefix(2);
    format = std::chars_format::hex;
    if (token.empty() || token[0] == '+' || token[0] == '-') return std::nullopt;
  }
  float v = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v, format);
  // The whole token must be used up, so "0.5x" is no number. Infinity and NaN, which from_chars
  // does read, are refused as well.
  if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

std::optional<int64_t> wholeNumber(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (token.empty() || !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // The sign goes back in front before the conversion, so the lowest 64-bit value can be read too.
  // A number too large for 64 bits gives none.
  std::string digits = (negative ? "-" : "") + std::string(token);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

std::optional<CubeLUT::RGB> triple(const std::vector<std::string_view>& words, size_t from) {
  // The count must fit exactly: from is 0 for a table row and 1 after a keyword, and a fourth
  // number is refused.
  if (words.size() != from + 3) return std::nullopt;
  CubeLUT::RGB out{};
  for (size_t i = 0; i < 3; ++i) {
    std::optional<float> v = number(words[from + i]);
    if (!v) return std::nullopt;
    out[i] = *v;
  }
  return out;
}

// Tells keywords from table rows. A digit, a sign or a decimal point is no letter, so such a line
// is read as numbers.
bool startsWithLetter(std::string_view token) {
  int32_t n;
  UChar32 c = at(token, 0, n);
  return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

float clamped(float v) {
  // std::clamp would let NaN through, so it is turned into 0 first.
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// The shortest text that reads back as the same float, with a decimal point.
std::string shortest(float v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string out(buffer, end);
  // A whole value is written without a point, so 1 becomes "1.0". Text with an exponent such as
  // "1e-05" and the names inf and nan are left alone.
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

// Six decimals and a point in every locale: 0.5 is written as 0.500000.
void fixed6(std::string& out, float v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v), std::chars_format::fixed, 6);
  out.append(buffer, end);
}

}  // namespace

std::optional<CubeLUT::Kind> CubeLUT::kindNamed(std::string_view stored) {
  if (stored == "1D") return Kind::oneD;
  if (stored == "3D") return Kind::threeD;
  return std::nullopt;
}

CubeLUT CubeLUT::load(const std::filesystem::path& file) {
  // One byte past the limit tells a file that is too large without reading
  // all of it; a FIFO or a device is no file here.
  std::optional<std::string> bytes = AssetFiles::read(file, mostBytes + 1);
  if (!bytes) throw KorvessanError("lut_not_found", "There's no LUT at " + file.string() + ".");
  if (bytes->size() > mostBytes) refuse("the file is larger than 64 MB.");
  // Text that isn't UTF-8 is taken as Latin-1, in which every byte is a character, so parse() gets
  // valid text either way.
  if (validUTF8(*bytes)) return parse(*bytes);
  return parse(latin1ToUTF8(*bytes));
}

CubeLUT CubeLUT::parse(std::string_view text) {
  CubeLUT lut;
  std::optional<Kind> kind;
  std::optional<int64_t> size;
  int64_t lineNumber = 0;
  for (std::string_view raw : lines(text)) {
    // Counted before blank and comment lines are skipped, so that messages name the line an editor
    // shows.
    ++lineNumber;
    const std::string line = "line " + std::to_string(lineNumber);
    // Everything from a # on is a comment. Without one, find() gives npos and the whole line is
    // kept.
    std::string_view content = raw.substr(0, raw.find('#'));
    content = trimmed(content);
    if (content.empty()) continue;
    std::vector<std::string_view> words = tokens(content);
    if (!startsWithLetter(words[0])) {
      std::optional<RGB> row = triple(words, 0);
      if (!row) refuse(line + " isn't three numbers.");
      // Values a rounding error outside the range are let in and clamped below: 1.00005 becomes 1,
      // while 1.01 is refused.
      for (float v : *row)
        if (!(v >= -0.0001f && v <= 1.0001f)) refuse(line + " has a value outside 0\u20131.");
      lut.values.push_back({clamped((*row)[0]), clamped((*row)[1]), clamped((*row)[2])});
      continue;
    }
    const std::string keyword(words[0]);
    // The first row closes the header. Any keyword after it is refused, an unknown one too, while
    // unknown keywords before the table are passed over.
    if (!lut.values.empty()) refuse(line + ": " + keyword + " comes after the table.");
    if (keyword == "TITLE") {
      // The content is trimmed and starts with the keyword, so its 5 letters can be cut off
      // directly. Quotes around the title are optional.
      std::string_view title = trimmed(content.substr(5));
      while (!title.empty() && title.front() == '"') title.remove_prefix(1);
      while (!title.empty() && title.back() == '"') title.remove_suffix(1);
      lut.title = std::string(title);
    } else if (keyword == "LUT_1D_SIZE" || keyword == "LUT_3D_SIZE") {
      // One size line is allowed in all, so a repeated one of the same kind is refused here as
      // well.
      if (size) refuse("it declares both a 1D and a 3D size.");
      std::optional<int64_t> given = words.size() == 2 ? wholeNumber(words[1]) : std::nullopt;
      if (!given) refuse(line + ": " + keyword + " needs one whole number.");
      size = *given;
      kind = keyword == "LUT_1D_SIZE" ? Kind::oneD : Kind::threeD;
    } else if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
      std::optional<RGB> domain = triple(words, 1);
      if (!domain) refuse(line + " isn't three numbers.");
      (keyword == "DOMAIN_MIN" ? lut.domainMin : lut.domainMax) = *domain;
    } else if (keyword == "LUT_1D_INPUT_RANGE" || keyword == "LUT_3D_INPUT_RANGE") {
      // This form gives one range for all three channels. It fills the same fields as the DOMAIN
      // lines, so the later line wins.
      std::optional<float> low = words.size() == 3 ? number(words[1]) : std::nullopt;
      std::optional<float> high = words.size() == 3 ? number(words[2]) : std::nullopt;
      if (!low || !high) refuse(line + ": " + keyword + " needs two numbers.");
      lut.domainMin = {*low, *low, *low};
      lut.domainMax = {*high, *high, *high};
    }
  }
  if (!size) refuse("it has no LUT_3D_SIZE or LUT_1D_SIZE.");
  // Checked before the size is cubed, so the product below can't overflow; the largest, 65, gives
  // 274625 values.
  if (*size < smallestSize || *size > largestSize) refuse("size " + std::to_string(*size) + " is outside 17\u201365.");
  const int64_t expected = *kind == Kind::oneD ? *size : *size * *size * *size;
  if (static_cast<int64_t>(lut.values.size()) != expected)
    refuse("a " + std::to_string(*size) + "-point " + std::string(stored(*kind)) + " LUT has " +
           std::to_string(expected) + " values; this one has " + std::to_string(lut.values.size()) + ".");
  // sample() divides by this difference, so every channel needs a range above zero. The check
  // waits until here because the two ends come on separate lines in either order.
  for (int c = 0; c < 3; ++c)
    if (!(lut.domainMax[c] > lut.domainMin[c])) refuse("DOMAIN_MIN must be below DOMAIN_MAX.");
  lut.kind = *kind;
  lut.size = *size;
  return lut;
}

CubeLUT CubeLUT::make(int64_t size, Kind kind, std::optional<std::string> title,
                      const std::function<RGB(const RGB&)>& transform) {
  CubeLUT lut;
  lut.title = std::move(title);
  lut.kind = kind;
  lut.size = size;
  // The distance between grid points, 0.0625 for a size of 17. The size must be at least 2, or
  // this divides by zero; it isn't checked here.
  const float step = 1.0f / static_cast<float>(size - 1);
  auto add = [&](const RGB& in) {
    RGB out = transform(in);
    lut.values.push_back({clamped(out[0]), clamped(out[1]), clamped(out[2])});
  };
  if (kind == Kind::threeD) {
    lut.values.reserve(static_cast<size_t>(size * size * size));
    // Blue is the outer loop and red the inner one, which gives the same order as the rows of a
    // parsed table.
    for (int64_t b = 0; b < size; ++b)
      for (int64_t g = 0; g < size; ++g)
        for (int64_t r = 0; r < size; ++r)
          add({step * static_cast<float>(r), step * static_cast<float>(g), step * static_cast<float>(b)});
  } else {
    lut.values.reserve(static_cast<size_t>(size));
    for (int64_t i = 0; i < size; ++i) {
      // A 1D table is asked for greys only, so each channel's curve is what the function answers
      // when all three inputs are equal.
      float x = step * static_cast<float>(i);
      add({x, x, x});
    }
  }
  return lut;
}

CubeLUT CubeLUT::identity(int64_t size, Kind kind) {
  return make(size, kind, std::nullopt, [](const RGB& c) { return c; });
}

CubeLUT::RGB CubeLUT::sample(const RGB& rgb) const {
  const float last = static_cast<float>(size - 1);
  int64_t i0[3], i1[3];
  float f[3];
  for (int c = 0; c < 3; ++c) {
    // The input's place in its channel's domain. Colours outside it take the value at the nearer
    // edge.
    float t = clamped((rgb[c] - domainMin[c]) / (domainMax[c] - domainMin[c]));
    float p = t * last;
    // The grid point below and the way left to the next: with 17 points, 0.3 lies at 4.8, between
    // points 4 and 5, with a fraction of 0.8.
    i0[c] = static_cast<int64_t>(p);
    // At the very top there is no next point, so the last one is used twice, with a fraction of 0.
    i1[c] = std::min(i0[c] + 1, size - 1);
    f[c] = p - static_cast<float>(i0[c]);
  }
  RGB out{};
  if (kind == Kind::oneD) {
    // Each channel looks up its own column at its own place, so channels don't affect each other
    // in a 1D table.
    for (int c = 0; c < 3; ++c) {
      float a = values[static_cast<size_t>(i0[c])][c], b = values[static_cast<size_t>(i1[c])][c];
      float d = b - a;
      float m = f[c] * d;
      out[c] = a + m;
    }
    return out;
  }
  auto entry = [&](int64_t r, int64_t g, int64_t b) -> const RGB& {
    // With a size of 17, red 1, green 2 and blue 3 lead to (3 * 17 + 2) * 17 + 1 = 902.
    return values[static_cast<size_t>((b * size + g) * size + r)];
  };
  auto mix = [](const RGB& a, const RGB& b, float t) {
    // fma rounds once instead of twice, so changing it to a plain product and sum can change the
    // last digits of a result.
    return RGB{std::fma(b[0] - a[0], t, a[0]), std::fma(b[1] - a[1], t, a[1]), std::fma(b[2] - a[2], t, a[2])};
  };
  // Trilinear: the eight corners around the colour are mixed along red into four, then along green
  // into two, then along blue. In the names the first digit is the green side and the second the
  // blue side.
  RGB c00 = mix(entry(i0[0], i0[1], i0[2]), entry(i1[0], i0[1], i0[2]), f[0]);
  RGB c10 = mix(entry(i0[0], i1[1], i0[2]), entry(i1[0], i1[1], i0[2]), f[0]);
  RGB c01 = mix(entry(i0[0], i0[1], i1[2]), entry(i1[0], i0[1], i1[2]), f[0]);
  RGB c11 = mix(entry(i0[0], i1[1], i1[2]), entry(i1[0], i1[1], i1[2]), f[0]);
  return mix(mix(c00, c10, f[1]), mix(c01, c11, f[1]), f[2]);
}

CubeLUT::CubeData CubeLUT::cubeData() const {
  // The table can be copied only if its grid points lie evenly from 0 to 1. A 1D table or another
  // domain is sampled at those points instead.
  const bool copy = kind == Kind::threeD && domainMin == RGB{0, 0, 0} && domainMax == RGB{1, 1, 1};
  // The result is a full cube for a 1D table too, so 33 points grow to 35937 entries of 16 bytes.
  const size_t count = static_cast<size_t>(size * size * size);
  std::vector<float> floats;
  floats.reserve(count * 4);
  const float step = 1.0f / static_cast<float>(size - 1);
  for (int64_t b = 0; b < size; ++b)
    for (int64_t g = 0; g < size; ++g)
      for (int64_t r = 0; r < size; ++r) {
        RGB c =
            copy ? values[static_cast<size_t>((b * size + g) * size + r)]
                 : sample({step * static_cast<float>(r), step * static_cast<float>(g), step * static_cast<float>(b)});
        // The fourth float is alpha, opaque throughout.
        floats.insert(floats.end(), {c[0], c[1], c[2], 1.0f});
      }
  static_assert(std::endian::native == std::endian::little, "cube data is little-endian floats");
  CubeData out;
  out.dimension = size;
  // The floats are handed over as raw bytes, which is why the byte order is asserted above.
  out.data.assign(reinterpret_cast<const char*>(floats.data()), floats.size() * sizeof(float));
  return out;
}

std::string CubeLUT::text() const {
  std::string out;
  // A row takes 27 bytes: three numbers of 8 characters, two spaces and the line end. The other 64
  // are for the header.
  out.reserve(values.size() * 27 + 64);
  if (title) {
    std::string t = *title;
    // The title is written between double quotes, so those inside it become single ones.
    std::replace(t.begin(), t.end(), '"', '\'');
    out += "TITLE \"" + t + "\"\n";
  }
  out += std::string(kind == Kind::threeD ? "LUT_3D_SIZE " : "LUT_1D_SIZE ") + std::to_string(size) + "\n";
  // A domain of 0 to 1 is left out. Any other is written in the shortest form that reads back
  // exactly.
  if (domainMin != RGB{0, 0, 0} || domainMax != RGB{1, 1, 1}) {
    out += "DOMAIN_MIN " + shortest(domainMin[0]) + " " + shortest(domainMin[1]) + " " + shortest(domainMin[2]) + "\n";
    out += "DOMAIN_MAX " + shortest(domainMax[0]) + " " + shortest(domainMax[1]) + " " + shortest(domainMax[2]) + "\n";
  }
  // The rows go out in stored order after the header, since parse() accepts no keyword behind
  // them. Six decimals mean that a value may come back slightly rounded.
  for (const RGB& v : values) {
    fixed6(out, v[0]);
    out += ' ';
    fixed6(out, v[1]);
    out += ' ';
    fixed6(out, v[2]);
    out += '\n';
  }
  return out;
}

}  // namespace korvessan
