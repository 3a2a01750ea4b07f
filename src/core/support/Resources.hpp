#pragma once

// Where the program's resources (job templates, skills, helper scripts) are
// found: the KORVESSAN_RESOURCES folder (alone, when set), else
// <exe dir>/../share/korvessan, else the source tree's resources/ that the
// build recorded. Worked out afresh at every call, so a test or an installed
// copy can move them.

#include <filesystem>
#include <optional>
#include <vector>

namespace korvessan::Resources {

// The first of the three that is a folder; none when none is.
std::optional<std::filesystem::path> folder();
// Every one of them that is a folder, in that order.
std::vector<std::filesystem::path> folders();

// The folder of the running executable; none when it cannot be read.
std::optional<std::filesystem::path> executableFolder();

}  // namespace korvessan::Resources
