/*
 * Turns bytes into Base64 text and back, three bytes to four characters. Both decoders share one
 * path: `decodedLength` checks the text's size and counts its padding, the caller makes room for
 * that many bytes, and `decodeInto` fills them or reports a bad character.
 */
#include "core/text/Base64.hpp"

#include <array>

namespace korvessan::text {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its six-bit value, or to -1 outside the alphabet. "=" is -1 too, which is how
// padding in the wrong place is found.
constexpr std::array<int8_t, 256> decodeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kDecode = decodeTable();

}  // namespace

std::string base64Encoded(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits: a lone "M" (0x4D) gives 19 and 16, so "TQ==".
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (rest == 2) n |= uint32_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

// The decoded length of a text of whole groups, or none.
std::optional<size_t> decodedLength(std::string_view text, int& pad) {
  pad = 0;
  if (text.size() % 4 != 0) return std::nullopt;
  // A text that isn't empty has at least four characters here, so the one before the last exists.
  // "TQ==" has a pad of 2 and a length of 3 - 2 = 1.
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  return text.size() / 4 * 3 - static_cast<size_t>(pad);
}

// Decodes into `to`, which holds the decoded length; false on a bad character.
bool decodeInto(std::string_view text, int pad, uint8_t* to) {
  const size_t groups = text.size() / 4;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  // Every group but the last has no padding; a bad character anywhere shows
  // as a negative value in the OR of the four.
  const size_t whole = groups > 0 ? groups - 1 : 0;
  for (size_t g = 0; g < whole; ++g, in += 4, to += 3) {
    int a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]], d = kDecode[in[3]];
    if ((a | b | c | d) < 0) return false;
    uint32_t n = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    to[0] = static_cast<uint8_t>(n >> 16);
    to[1] = static_cast<uint8_t>(n >> 8);
    to[2] = static_cast<uint8_t>(n);
  }
  if (groups > 0) {
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      int v = 0;
      // Padding places are not looked up and add zero bits. At most two are skipped, so in "T==="
      // the second character is still looked up and refused.
      if (k < 4 - pad) {
        v = kDecode[in[k]];
        if (v < 0) return false;
      }
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    to[0] = static_cast<uint8_t>(n >> 16);
    // `to` has room for just 3 - pad bytes of this group, so writing the others would run past its
    // end.
    if (pad < 2) to[1] = static_cast<uint8_t>(n >> 8);
    if (pad < 1) to[2] = static_cast<uint8_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> base64Decoded(std::string_view text) {
  int pad = 0;
  auto length = decodedLength(text, pad);
  if (!length) return std::nullopt;
  std::vector<uint8_t> out(*length);
  if (!decodeInto(text, pad, out.data())) return std::nullopt;
  return out;
}

bool appendBase64Decoded(std::string_view text, std::string& out) {
  int pad = 0;
  auto length = decodedLength(text, pad);
  if (!length) return false;
  // The old length is where the new bytes begin and what a failure cuts back to. `text` must not
  // be a view into `out`, since the resize can move its storage.
  const size_t at = out.size();
  out.resize(at + *length);
  if (decodeInto(text, pad, reinterpret_cast<uint8_t*>(out.data() + at))) return true;
  out.resize(at);
  return false;
}

}  // namespace korvessan::text
