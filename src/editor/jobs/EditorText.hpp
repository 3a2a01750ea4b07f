#pragma once

// Small text helpers the job prompts share: strict UTF-8 reading and the
// rewrite of tool names into the form scripts call them by.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan::EditorText {

// The file's bytes when they are valid UTF-8; none when unreadable or not.
std::optional<std::string> readUTF8(const std::filesystem::path& file);
bool isUTF8(std::string_view bytes);
// Invalid bytes become U+FFFD.
std::string repairedUTF8(std::string_view bytes);

// The catalog's rewrite of tool names into script calls: korvessan_edit
// reads korvessan.edit, korvessan_run stays.
std::string scriptToolNames(std::string_view text);

// "1 take", "3 takes".
std::string counted(int64_t count, std::string_view one, std::string_view many);

}  // namespace korvessan::EditorText
