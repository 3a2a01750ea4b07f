#pragma once

#include <string>
#include <string_view>

// Unicode text rules through ICU. Texts are UTF-8; malformed bytes count as
// replacement characters rather than failing.
namespace korvessan::text {

// User-perceived characters (extended grapheme clusters).
size_t graphemeCount(std::string_view s);
// Whether `s` holds more than `most` of them; counts no further, reading the
// text in place.
bool moreGraphemesThan(std::string_view s, size_t most);
// The first `count` user-perceived characters of `s`.
std::string graphemePrefix(std::string_view s, size_t count);
// Canonical composition (NFC).
std::string nfc(std::string_view s);
// Canonically equivalent texts are equal ("é" precomposed or combined).
bool canonicallyEqual(std::string_view a, std::string_view b);
// Full case mapping in the root locale (so "ß" uppercases to "SS").
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
// Default case-insensitive, canonical-insensitive comparison key.
std::string folded(std::string_view s);
// Each white-space-parted word with its first character in upper case and
// the rest in lower case ("sound MIX" becomes "Sound Mix"); the white space
// stays as it is.
std::string capitalized(std::string_view s);
// Leading and trailing white space (Unicode) and new lines removed.
std::string trimmed(std::string_view s);
// Only spaces (any space separator) and tabs removed from both ends; line
// breaks stay.
std::string trimmedOfSpaces(std::string_view s);

}  // namespace korvessan::text
