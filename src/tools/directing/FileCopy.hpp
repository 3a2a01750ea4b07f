#pragma once

// The rules of bringing one file into the editor's working folder: where it
// may land, where it may come from, and the copy itself. The destination is
// walked folder by folder through open descriptors that never follow a link,
// and the file appears in one rename within its own folder, so swapping a
// folder for a link while a copy runs leads nowhere.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::FileCopy {

// The image extensions between which a copy converts.
const std::vector<std::string>& images();

// The destination for `to` inside `workingFolder`, refused with
// "copy_not_here" when it is absolute, a folder path, hidden, reserved for
// the agents' instructions or outside the folder. Touches nothing on disk.
std::filesystem::path target(const std::string& to, const std::filesystem::path& workingFolder);

// The file of the installed font whose full, PostScript or display name is
// `name` (case aside), from the system's and the user's font folders; else
// "font_not_found".
std::filesystem::path font(const std::string& name);

// The file of a library item or song part by its name; else
// "library_item_not_found".
std::filesystem::path library(const std::string& name);

// The font folders a font file may come from, as configured (not resolved).
std::vector<std::filesystem::path> fontFolders();

// The folders a file given by path may come from (not resolved).
std::vector<std::filesystem::path> trustedFolders(const std::filesystem::path& film,
                                                  const std::filesystem::path& cache);

// `from` with "~" expanded, made absolute against the current folder and its
// links resolved, when it is one of `takes` or lies in a trusted folder with
// no hidden name below that folder. "file_not_found", "copy_not_a_file" or
// "copy_not_from_here" otherwise.
std::filesystem::path allowed(const std::string& from, const std::filesystem::path& film,
                              const std::filesystem::path& cache, const std::vector<std::string>& takes);

// Copies (or, between two image kinds, converts) `source` to `destination`
// inside `workingFolder`, replacing a file already there; answers the bytes
// written. `source` must be a path without links: any link met on its way
// now is refused.
uint64_t copy(const std::filesystem::path& source, const std::filesystem::path& destination,
              const std::filesystem::path& workingFolder);

}  // namespace korvessan::FileCopy
