#pragma once

#include <string>
#include <string_view>

namespace korvessan::json {

// Appends `s` as a JSON string the way the system's own serialiser writes it:
// `"`, `\` and `/` escaped by a backslash, \b \f \n \r \t, other controls
// \u00XX, the rest raw UTF-8. Files and hashes other programs wrote that way
// must read back byte for byte.
void appendSlashEscapedString(std::string& out, std::string_view s);

}  // namespace korvessan::json
