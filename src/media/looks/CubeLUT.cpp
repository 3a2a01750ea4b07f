#include "media/looks/CubeLUT.hpp"

#include "core/KorvessanError.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace korvessan {

namespace {

constexpr std::uintmax_t maximumBytes = 64 * 1024 * 1024;

KorvessanError invalid(const std::string& why) {
  return KorvessanError("lut_invalid", "The look’s LUT can’t be used: " + why + ".");
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    size_t b = line.find_first_not_of(" \t", i);
    if (b == std::string_view::npos) break;
    size_t e = line.find_first_of(" \t", b);
    if (e == std::string_view::npos) e = line.size();
    out.push_back(line.substr(b, e - b));
    i = e;
  }
  return out;
}

std::optional<float> numberOf(std::string_view w) {
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  float v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

CubeLUT::RGB triple(const std::vector<std::string_view>& w, size_t from, const char* what) {
  if (w.size() < from + 3) throw invalid(std::string(what) + " needs three numbers");
  CubeLUT::RGB out{};
  for (int i = 0; i < 3; ++i) {
    std::optional<float> v = numberOf(w[from + i]);
    if (!v) throw invalid(std::string(what) + " needs three numbers");
    out[i] = *v;
  }
  return out;
}

std::string number(float v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

CubeLUT CubeLUT::parse(std::string_view text) {
  CubeLUT lut;
  int size3D = 0, size1D = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string_view> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "TITLE") {
      size_t open = line.find('"'), close = line.rfind('"');
      lut.title = open != close ? std::string(line.substr(open + 1, close - open - 1)) : std::string();
    } else if (w[0] == "LUT_3D_SIZE" || w[0] == "LUT_1D_SIZE") {
      int size = 0;
      if (w.size() < 2) throw invalid("its size is missing");
      auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), size);
      if (ec != std::errc() || p != w[1].data() + w[1].size()) throw invalid("its size is not a number");
      (w[0] == "LUT_3D_SIZE" ? size3D : size1D) = size;
    } else if (w[0] == "DOMAIN_MIN") {
      lut.domainMin = triple(w, 1, "DOMAIN_MIN");
    } else if (w[0] == "DOMAIN_MAX") {
      lut.domainMax = triple(w, 1, "DOMAIN_MAX");
    } else if (numberOf(w[0])) {
      lut.values.push_back(triple(w, 0, "a table line"));
    }
    // Other keywords (LUT_3D_INPUT_RANGE and the like) are skipped.
  }
  if (size3D > 0) {
    if (size3D < 2 || size3D > 256) throw invalid("a 3D size must be 2 to 256");
    lut.kind = Kind::threeD;
    lut.size = size3D;
    if (lut.values.size() != size_t(size3D) * size3D * size3D) throw invalid("the table has the wrong number of lines");
  } else if (size1D > 0) {
    if (size1D < 2 || size1D > 65536) throw invalid("a 1D size must be 2 to 65536");
    lut.kind = Kind::oneD;
    lut.size = size1D;
    if (lut.values.size() != size_t(size1D)) throw invalid("the table has the wrong number of lines");
  } else {
    throw invalid("it names no size");
  }
  for (int i = 0; i < 3; ++i)
    if (!(lut.domainMax[i] > lut.domainMin[i])) throw invalid("its domain is empty");
  return lut;
}

CubeLUT CubeLUT::load(const std::filesystem::path& path) {
  std::error_code ec;
  std::uintmax_t bytes = std::filesystem::file_size(path, ec);
  if (ec) throw invalid("the file can’t be read");
  if (bytes > maximumBytes) throw invalid("the file is larger than 64 MB");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw invalid("the file can’t be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find('\0') != std::string::npos) throw invalid("the file is not text");
  return parse(text);
}

CubeLUT::RGB CubeLUT::sample(const RGB& rgb) const {
  if (size < 2) return rgb;
  const float last = float(size - 1);
  std::array<float, 3> p{};
  for (int i = 0; i < 3; ++i) {
    float v = std::isnan(rgb[i]) ? domainMin[i] : rgb[i];
    p[i] = std::clamp((v - domainMin[i]) / (domainMax[i] - domainMin[i]), 0.f, 1.f) * last;
  }
  if (kind == Kind::oneD) {
    RGB out{};
    for (int c = 0; c < 3; ++c) {
      int k = std::min(int(p[c]), size - 2);
      float f = p[c] - float(k);
      out[c] = (1 - f) * values[k][c] + f * values[k + 1][c];
    }
    return out;
  }
  int i0[3];
  float f[3];
  for (int i = 0; i < 3; ++i) {
    i0[i] = std::min(int(p[i]), size - 2);
    f[i] = p[i] - float(i0[i]);
  }
  auto at = [&](int r, int g, int b) -> const RGB& {
    return values[(size_t(i0[2] + b) * size + (i0[1] + g)) * size + (i0[0] + r)];
  };
  RGB out{};
  for (int c = 0; c < 3; ++c) {
    float c00 = at(0, 0, 0)[c] + (at(1, 0, 0)[c] - at(0, 0, 0)[c]) * f[0];
    float c10 = at(0, 1, 0)[c] + (at(1, 1, 0)[c] - at(0, 1, 0)[c]) * f[0];
    float c01 = at(0, 0, 1)[c] + (at(1, 0, 1)[c] - at(0, 0, 1)[c]) * f[0];
    float c11 = at(0, 1, 1)[c] + (at(1, 1, 1)[c] - at(0, 1, 1)[c]) * f[0];
    float c0 = c00 + (c10 - c00) * f[1], c1 = c01 + (c11 - c01) * f[1];
    out[c] = c0 + (c1 - c0) * f[2];
  }
  return out;
}

std::string CubeLUT::text() const {
  std::ostringstream out;
  if (title) out << "TITLE \"" << *title << "\"\n";
  out << (kind == Kind::threeD ? "LUT_3D_SIZE " : "LUT_1D_SIZE ") << size << "\n";
  if (domainMin != RGB{0, 0, 0})
    out << "DOMAIN_MIN " << number(domainMin[0]) << " " << number(domainMin[1]) << " " << number(domainMin[2]) << "\n";
  if (domainMax != RGB{1, 1, 1})
    out << "DOMAIN_MAX " << number(domainMax[0]) << " " << number(domainMax[1]) << " " << number(domainMax[2]) << "\n";
  for (const RGB& v : values) out << number(v[0]) << " " << number(v[1]) << " " << number(v[2]) << "\n";
  return out.str();
}

}  // namespace korvessan
