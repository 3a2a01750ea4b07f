#pragma once

// The film's Editor folder, made ready before every run: the working
// subfolders, outside agent configuration moved away, the stop file that keeps
// Gemini CLI from reading .env files above it, the editor's NOTES.md and the
// program's skills under .claude/skills. No link is followed: a link where a
// folder of ours belongs is moved away like any foreign item, and files are
// written through descriptors of real folders.

#include "core/store/EditorRun.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::EditorJobs {

// The 73 bytes of Editor/.gemini/.env.
const std::string& geminiStop();

// "# Notes between runs…": what a new NOTES.md holds.
const std::string& notesSeed();

// Prepares film/Editor and answers it; throws "editor_folder_unwritable"
// when a folder or file of ours cannot be made, or an item in the way can be
// neither trashed nor moved aside. The job changes nothing here.
std::filesystem::path prepareFolder(const std::filesystem::path& film, EditorJob job);

// Replaces the file at `relative` inside a prepared Editor folder whole,
// through real folders only (no link followed); throws
// "editor_folder_unwritable".
void writeFile(const std::filesystem::path& editor, const std::filesystem::path& relative, const std::string& bytes);

// The resources' Skills folder; none without one.
std::optional<std::filesystem::path> skillsFolder();

// A real folder holding exactly ".env" with the stop bytes.
bool isGeminiStop(const std::filesystem::path& folder);

// Moves an item out of the film: to the trash, else into
// $XDG_DATA_HOME/Korvessan/Moved aside/<film name>/<UTC time>/ (logged);
// answers where it went, throws "editor_folder_unwritable" when both fail.
// Nothing is ever deleted.
std::filesystem::path moveAway(const std::filesystem::path& item, const std::filesystem::path& film);

}  // namespace korvessan::EditorJobs
