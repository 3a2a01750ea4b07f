#pragma once

// Whole-file reads and writes for the film's assets: a reader never sees a
// half-written file, and a file that must not replace another never does.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::AssetFiles {

// The file's bytes; none when it can't be read or isn't a regular file.
// `limit` bytes at most are read: a longer file gives `limit` bytes.
std::optional<std::string> read(const std::filesystem::path& file, size_t limit = SIZE_MAX);

// Writes into a hidden temporary sibling, then renames over `file` in one
// step. Throws "file_error" with the old file left as it was.
void writeAtomically(const std::filesystem::path& file, const std::string& bytes);

// Removes the hidden temporaries of `file` whose writing process has ended
// (killed half way), leaving a write under way and another user's be; how
// many went.
size_t removeEndedWrites(const std::filesystem::path& file);

// The same, but the rename refuses to replace an existing file: returns false
// (and removes the temporary) when `file` exists.
bool writeNew(const std::filesystem::path& file, const std::string& bytes);

}  // namespace korvessan::AssetFiles
