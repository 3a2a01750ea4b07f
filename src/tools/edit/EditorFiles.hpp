#pragma once

// The text of the agent's shader files and a style's files, read so that
// nothing outside their folder is ever read: not through a link in the
// file's place, nor through a folder that leads out.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::EditorFiles {

// The text of `file` when it is a regular file, not a link, whose real path
// lies inside the real path of `root`; none otherwise. At most `limit` bytes
// are read; a longer file gives its first `limit` bytes.
std::optional<std::string> readInside(const std::filesystem::path& file, const std::filesystem::path& root,
                                      size_t limit);
bool isUTF8(const std::string& text);
// Whether `file` is such a file, without reading it.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& root);

}  // namespace korvessan::EditorFiles
