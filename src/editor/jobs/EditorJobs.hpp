#pragma once

// The texts every editor run starts with: the job prompt filled from its
// template, the continuation that resumes a session and the system prompt,
// plus where each job's skill sits in the film's Editor folder and where the
// companion executable is. Templates are read from the resources at every
// call; nothing is cached.

#include "core/store/EditorRun.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::EditorJobs {

// One row of the job table.
struct JobNames {
  std::string_view templateName;  // Editor/jobs/<templateName>.md
  std::string_view skill;         // Skills/<skill>/SKILL.md
  std::string_view phrase;        // "the turnover": how a continuation names the job
};
const JobNames& names(EditorJob job);

// Placeholder key (no braces) to its value.
using Values = std::map<std::string, std::string, std::less<>>;

// The template Editor/jobs/<name>.md, else <name>.md at the top of the
// resources; none when missing or not UTF-8.
std::optional<std::string> templateText(std::string_view name);

// Drops the "<!-- korvessan-job" note lines, replaces each "{{key}}" that has
// a value in one pass (a value's own text is never looked at again), trims,
// rewrites tool names into their script form and ends with one line feed.
std::string fill(std::string_view text, const Values& values);

// korvessan_<name> becomes korvessan.<name>; korvessan_run stays.
std::string scriptToolNames(std::string_view text);

// ".claude/skills/<skill>/SKILL.md", relative to the Editor folder.
std::string skillPath(EditorJob job);

// The prompt that continues a run's session, opening with `answer`.
std::string continuation(std::string_view answer, EditorJob job);

// The system prompt of a run for the program ("claudeCode", "codex",
// "gemini": the raw value a run records).
std::string role(EditorJob job, std::string_view program);

// The companion executable: an installed copy in ../libexec/korvessan, the
// one beside this executable, then ~/.local/bin/korvessan; none when no one
// of them is an executable file.
std::optional<std::filesystem::path> helperPath();
// The same search from a given executable folder and home folder.
std::optional<std::filesystem::path> helperPath(const std::optional<std::filesystem::path>& executableFolder,
                                                const std::filesystem::path& home);

}  // namespace korvessan::EditorJobs
