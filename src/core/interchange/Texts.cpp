/*
 * Makes free text fit for XML, file URLs and file names. XML text and file names are read
 * character by character through one strict UTF-8 decoder, and differ in what they do with bytes
 * it refuses: the first drops them, the second puts a dash. URLs are built byte by byte and need
 * no decoding.
 */
#include "core/interchange/Texts.hpp"

#include <filesystem>

namespace korvessan::Interchange {

namespace {

// The length of the UTF-8 character at `i` and its code point; 0 for bytes
// that are not one.
size_t decode(std::string_view text, size_t i, char32_t& code) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = b(i);
  // For the lead byte 0xE2, shifting by 4 gives 14, so the character has three bytes. Continuation
  // bytes match no case and give 0.
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  code = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) >> 6) != 2) return 0;
    code = (code << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms and values past Unicode are no characters.
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table is indexed by length, so its first slot is filler. The bytes C0 AF would decode to
  // 0x2F, below the 0x80 that two bytes must reach, and are refused.
  if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

bool xmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::string xmlSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    size_t n = decode(text, i, code);
    if (n == 0) {
      // Skips just one byte, so a good character right after a bad byte is kept.
      ++i;
      continue;
    }
    // Characters such as "&" and "<" pass unchanged; escaping them is left to whoever writes the
    // XML.
    if (xmlChar(code)) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string fileURL(const std::string& path) {
  std::filesystem::path p(path);
  if (!p.is_absolute()) p = std::filesystem::path("/") / p;
  std::string normal = p.lexically_normal().string();
  std::string out = "file://";
  static const char* hex = "0123456789ABCDEF";
  // Read as unsigned so that the shift below gives 0 to 15 for bytes above 0x7F as well. A space
  // becomes "%20", and "é" in UTF-8 becomes "%C3%A9".
  for (unsigned char c : normal) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string fileName(std::string_view name, std::string_view extension) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    char32_t code = 0;
    size_t n = decode(name, i, code);
    if (n == 0) {
      out += '-';
      ++i;
      continue;
    }
    if (code == '/' || code == ':' || code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
      out += '-';
    } else {
      out.append(name.substr(i, n));
    }
    i += n;
  }
  // With ".xml" the name may take 251 bytes. An extension of 255 bytes or more leaves the name no
  // room at all.
  const size_t room = extension.size() >= 255 ? 0 : 255 - extension.size();
  if (out.size() > room) {
    size_t cut = room;
    // Back to the start of a character.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) >> 6) == 2) --cut;
    out.resize(cut);
  }
  // These two names mean directories. The test comes before the extension is added, so "." with
  // ".xml" gives "-.xml".
  if (out == "." || out == "..") out = "-";
  return out + std::string(extension);
}

}  // namespace korvessan::Interchange
