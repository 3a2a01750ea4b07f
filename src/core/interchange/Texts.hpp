#pragma once

// Texts from the film made safe for the hand-off: XML attribute values,
// file URLs and file names.

#include <string>
#include <string_view>

namespace korvessan::Interchange {

// The text without what XML 1.0 cannot hold: bytes that are not UTF-8 and
// characters outside its Char production.
std::string xmlSafe(std::string_view text);

// "file://" and the lexically normal absolute path, every byte but the
// unreserved ones and "/" percent-encoded.
std::string fileURL(const std::string& path);

// A file name made from a name: "/", ":" and control characters become "-",
// and the name is cut at a character boundary so that it and `extension`
// fit in 255 bytes.
std::string fileName(std::string_view name, std::string_view extension = "");

}  // namespace korvessan::Interchange
