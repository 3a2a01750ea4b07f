#pragma once

// The pictures of the editor programs: "AgentClaudeCode.png" and
// "AgentCodex.png" at the top of the resources or in their "Agents" folder.
// Gemini CLI has none. Looked up once per process; a missing or unreadable
// file leaves the program without a picture.

#include "editor/programs/EditorProgram.hpp"

#include <QString>

#include <filesystem>
#include <optional>

namespace korvessan::AgentIcons {

// The picture's file in `resources`, when one is there and reads as an image.
std::optional<std::filesystem::path> find(EditorProgram program, const std::filesystem::path& resources);

// A file URL for the program's picture (its raw name), empty for none.
QString source(const QString& program);

}  // namespace korvessan::AgentIcons
