#pragma once

// A folder of one request under a film's Editor/Learn: named for the second
// it was asked ("2026-10-31T09-05-07Z" and a suffix), made by a mkdir that
// refuses a folder already there, so a failure never removes another
// request's files. A second already taken moves on to the next free one.

#include <filesystem>
#include <string>

namespace korvessan::LearnFolder {

// Throws "file_error" "Can’t make the folder <name>: <reason>." when no
// folder can be made.
std::filesystem::path claim(const std::filesystem::path& learn, const std::string& suffix = "");

}  // namespace korvessan::LearnFolder
