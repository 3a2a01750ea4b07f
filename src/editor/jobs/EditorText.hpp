#pragma once

// Small text helpers the job prompts share: strict UTF-8 reading and the
// rewrite of tool names into the form scripts call them by.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan::EditorText {

// The most a text file read for a prompt may hold.
inline constexpr size_t readLimit = size_t(4) << 20;

// The bytes of a regular file inside `root` when they are valid UTF-8 and no
// more than `limit`; none otherwise. The files come from the film, where an
// agent may leave anything: a link at the file is not followed, no folder on
// the way may lead out of `root`, and a FIFO or device is never read.
std::optional<std::string> readUTF8(const std::filesystem::path& file, const std::filesystem::path& root,
                                    size_t limit = readLimit);
bool isUTF8(std::string_view bytes);
// Invalid bytes become U+FFFD.
std::string repairedUTF8(std::string_view bytes);

// The catalog's rewrite of tool names into script calls: korvessan_edit
// reads korvessan.edit, korvessan_run stays.
std::string scriptToolNames(std::string_view text);

// "1 take", "3 takes".
std::string counted(int64_t count, std::string_view one, std::string_view many);

}  // namespace korvessan::EditorText
